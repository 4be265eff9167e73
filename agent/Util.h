#pragma once

// What the subsystems share: the operator's messages, and checks on MLAG and on the controller's
// ports. Nothing here keeps state or knows a state machine.

#include "models/Mlag.h"
#include "models/Vxlan.h"

// The messages' arguments are those of their formats, in order.
extern Mdl::LogHandle const VXLAN_DYNA_INVALID_PORT_NAME;
extern Mdl::LogHandle const VXLAN_DYNA_VLANVNI_INVALID_CONFIG;
extern Mdl::LogHandle const VXLAN_DYNA_VLANVNI_INVALID_CONFIG_INTERNAL;
extern Mdl::LogHandle const VXLAN_DYNA_VLANVNI_INVALID_CONFIG_PEERLINK;
extern Mdl::LogHandle const VXLAN_DYNA_VLANVNI_CONFLICT_CLI_VLAN;
extern Mdl::LogHandle const VXLAN_DYNA_VLANVNI_CONFLICT_CLI_VNI;
extern Mdl::LogHandle const VXLAN_DYNA_VLANVNI_CONFLICT_PEER;
extern Mdl::LogHandle const VXLAN_DYNA_VNI_CONFLICT_SOURCE;
extern Mdl::LogHandle const VXLAN_DYNA_VNI_CONFLICT_REMOVED;
extern Mdl::LogHandle const VXLAN_STATIC_VLANVNI_INVALID_CONFIG_INTERNAL;
extern Mdl::LogHandle const VXLAN_STATIC_VLANVNI_INVALID_CONFIG_PEERLINK;
extern Mdl::LogHandle const VXLAN_INVALID_ANYGW_VTEP_ADDRESS;

bool mlagSecondary(Mdl::Ptr<Mlag::Status const> const&);

/// True also in the states between the roles.
bool mlagEnabled(Mdl::Ptr<Mlag::Status const> const&);

/// The sources that ask for dynamic VLANs.
std::array<Mdl::String8, 3> const& sviSources();

/// Whether a binding from this source is one of the agent's own dynamic VLANs.
bool isSviSource(Mdl::String8 const& source);

/// Identifies the internal VLAN that a source asks for a VNI: the VNI in decimal, and the source.
Bridging::InternalVlanKeySourcePair vlanRequest(Vxlan::Vni, Mdl::String8 const& source);

/// The VNI that a request for an internal VLAN is for; nothing when its key is a number that no VNI has.
std::optional<Vxlan::Vni> vniOf(Bridging::InternalVlanKeySourcePair const&);

/// The controller's FDB status of a VNI; null when it has none.
Mdl::Ptr<VxlanController::VniFdbStatusV2 const> fdbStatusFromDir(Mdl::Ptr<Mdl::Dir const> const&, Vxlan::Vni);

/// The local port-channel of an MLAG interface; the empty id when there is none.
Wirekit::IntfId mlagMember(Wirekit::IntfId mlagIntf, Mdl::Ptr<Mlag::Status const> const&,
                           Mdl::Ptr<Mlag::Config const> const&);

/// The port itself, or for an MLAG interface its `mlagMember`.
Wirekit::IntfId localPort(Wirekit::IntfId port, Mdl::Ptr<Mlag::Status const> const&,
                          Mdl::Ptr<Mlag::Config const> const&);

void vxlanCounterIncrement(Mdl::Ptr<Vxlan::OverlayAgentCounter> const&, Vxlan::VxlanCounterId, std::uint32_t amount);

/// Resolves a port name from `source` into the local interface to watch. On false the reason has
/// been reported and `*intf` is untouched.
bool monitorSwitchIntf(Mdl::String8 const& name, Wirekit::IntfId* intf, Mdl::Ptr<Mlag::Status const> const&,
                       Mdl::Ptr<Mlag::Config const> const&, Mdl::String8 const& source);

/// Whether a pair from `source` may be used. On false the reason has been reported.
bool validMapping(Mdl::Ptr<Bridging::Config const> const&, Mdl::Ptr<Mlag::Status const> const&,
                  Mdl::Ptr<Mlag::Config const> const&, VxlanController::PortVlanPairV2 const&,
                  Mdl::String8 const& source);

/// None while the port has no switchport configuration, or no VLAN in it.
Bridging::VlanIdOrNone nativeVlanOf(Bridging::Config const&, Wirekit::IntfId port);

/// Whether the VLAN has been allocated internally, for instance to a routed port.
bool isInternalVlan(Bridging::Config const&, Bridging::VlanId);
