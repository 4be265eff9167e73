/*
 * Declares the agent as one list of attributes, from which its accessors come. For an attribute
 * `x` the implementation reads `x()`, sets or creates it with `xIs(...)`, deletes it with `xDel()`
 * and can reach the field as `x_`. The first word of an entry tells its role: `local` holds a
 * value or a pointer to an entity, `owned` an entity that the agent creates for itself, and
 * `machine` a state machine. Pointers to `const` entities are inputs that the agent cannot change
 * through them. The private methods fill the list step by step during the start.
 */
#pragma once

#include "models/Acl.h"
#include "models/Arp.h"
#include "models/Bfd.h"
#include "models/Ip.h"
#include "models/L2Rib.h"
#include "models/Mlag.h"
#include "models/Routing.h"
#include "models/Roux.h"
#include "models/Stp.h"
#include "models/Vxlan.h"
#include "platform/daemonkit/CAgent.h"

namespace Bridging {
// The declaration is enough here, as the header only names the machine in the attribute list. The
// implementation includes the full definition, which it needs to create and delete the machine.
class ReaderFdbStatusSm;
}

namespace MdlRamtab {
// Used only by reference, in the private methods below.
class Mount;
}

namespace Vxlan {

// These too are only named in this header. A new machine takes a declaration here, a `machine`
// entry in the list, an include and a creation in the implementation, and a deletion in the
// destructor.
class DynSviSm;
class DynSviVtiSm;
class LogicalRouterSm;
class VniAclSm;
class VniStatusSm;
class VtepStatusV2Sm;
class VtiSm;
// Listed as a machine although others use it as a helper: the agent passes it on to `DynSviVtiSm`,
// and so has to create it earlier.
class VtiSmUtils;
class VtiStatusDirSm;
class VxlanClientDirSm;

namespace OvAgent {

/// The agent. It mounts what the subsystems read and write, owns the local entities through which
/// they meet, and creates their state machines. From then on those do all the work.
class OvAgent : public Daemonkit::CAgent {
    // clang-format off
    MDL_ENTITY(OvAgent, Daemonkit::CAgent,
        (local, vtiConfigDir, Mdl::Ptr<VtiConfigDir const>),
        (local, dynVtepConfigDir, Mdl::Ptr<Mdl::Dir const>),
        (local, logicalRouterDir, Mdl::Ptr<Mdl::Dir const>),
        (local, controllerVniBaseDir, Mdl::Ptr<Mdl::Dir const>),
        (local, aclIntfConfig, Mdl::Ptr<Acl::IntfConfig>),
        (local, routeInputDir, Mdl::Ptr<Routing::RouteInput>),
        (local, errorStatusDir, Mdl::Ptr<Mdl::Dir>),
        (local, errorStatusToQuarl, Mdl::Ptr<VxlanController::ErrorStatusV2>),
        (local, vtiStatusDir, Mdl::Ptr<VtiStatusDir>),
        (local, ipStatusDir, Mdl::Ptr<Ip::Status const>),
        (local, bridgingInputConfig, Mdl::Ptr<Bridging::Input::Config>),
        (local, bridgingAllowedVlan, Mdl::Ptr<Bridging::Input::AllowedVlans>),
        (local, bridgingVlanIdSet, Mdl::Ptr<Bridging::Input::VlanIdSet>),
        (local, bridgingStatus, Mdl::Ptr<Bridging::Status>),
        (local, ramtabBridgingStatus, Mdl::Ptr<Ramtab::Bridging::Status const>),
        (machine, readerShim, Bridging::ReaderFdbStatusSm),
        (local, bridgingConfig, Mdl::Ptr<Bridging::Config const>),
        (local, stpPortModeDir, Mdl::Ptr<Stp::PortModeConfig>),
        (local, loStatusDir, Mdl::Ptr<Interface::LoopbackIntfStatusDir>),
        (local, bridgingHwCapabilities, Mdl::Ptr<Bridging::HwCapabilities const>),
        (local, arpStatus, Mdl::Ptr<Arp::Table::Status const>),
        (local, vxConfigDir, Mdl::Ptr<VxlanConfigDir>),
        (local, vxCounterConfigDir, Mdl::Ptr<VxlanCounterConfigDir>),
        (local, vniStatusDirV2, Mdl::Ptr<VxlanController::VniStatusDirV2>),
        (local, vtepStatusDirV2, Mdl::Ptr<VxlanController::VtepStatusDirV2>),
        (local, fhrpAnygwMacStatus, Mdl::Ptr<Routing::Fhrp::VirtualRouterMacStatus const>),
        (local, fhrpDynAnygwConfig, Mdl::Ptr<Routing::Fhrp::DynAnygwConfig>),
        (local, fhrpDynAnygwConfigError, Mdl::Ptr<Routing::Fhrp::DynAnygwConfigError const>),
        (local, vxStatusDir, Mdl::Ptr<VxlanStatusDir>),
        (local, mlagStatus, Mdl::Ptr<Mlag::Status const>),
        (local, mlagConfig, Mdl::Ptr<Mlag::Config const>),
        (local, mlagVxlanStatus, Mdl::Ptr<Mlag::VxlanStatus const>),
        (local, bfdTunnelAppConfig, Mdl::Ptr<Bfd::VxlanTunnelAppConfig>),
        (local, bfdStatusPeer, Mdl::Ptr<Bfd::StatusPeer const>),
        (local, dynAllowedVlansDir, Mdl::Ptr<Mdl::Dir>),
        (local, vlanIdSetDir, Mdl::Ptr<Mdl::Dir>),
        (local, evpnRibVniConfig, Mdl::Ptr<VniSviConfig const>),
        (local, vxlanClientDir, Mdl::Ptr<Mdl::Dir>),
        (owned, evpnCliVniConfig, VniSviConfig),
        (owned, dynVniConfigErr, VniError),
        (local, lRVniToLocalIpMap, Mdl::Ptr<LRVniToLocalIpMap const>),
        (machine, logicalRouterSm, LogicalRouterSm),
        (machine, vtiSm, VtiSm),
        (machine, vtiSmUtils, VtiSmUtils),
        (machine, dynSviVtiSm, DynSviVtiSm),
        (machine, vniStatusSm, VniStatusSm),
        (machine, vtepStatusV2Sm, VtepStatusV2Sm),
        (machine, vxlanClientDirSm, VxlanClientDirSm),
        (owned, vniToVlanMaps, VniToVlanMaps),
        (owned, lRTransitVniDir, LRTransitVniDir),
        (owned, bfdVniConfig, VniSviConfig),
        (owned, dynVlanToVniMap, DynVlanToVniMap),
        (owned, pendingVniMap, PendingVniMap),
        (local, dynVlanIntfDir, Mdl::Ptr<Mdl::Dir>),
        (local, dynVlanIntfErrDir, Mdl::Ptr<Mdl::Dir>),
        (local, dynIpConfigDir, Mdl::Ptr<Mdl::Dir>),
        (local, dynIpConfigErrDir, Mdl::Ptr<Mdl::Dir const>),
        (local, dynIp6ConfigDir, Mdl::Ptr<Mdl::Dir>),
        (local, dynIp6ConfigErrDir, Mdl::Ptr<Mdl::Dir const>),
        (local, dynL3ConfigDir, Mdl::Ptr<Mdl::Dir>),
        (machine, dynSviSm, DynSviSm),
        (machine, vniAclSm, VniAclSm),
        (local, vrfToIntfMap, Mdl::Ptr<Roux::VrfToIntfMap>),
        (machine, vtiStatusDirSm, VtiStatusDirSm),
        (local, mountsComplete, bool, false),
        (local, l2RibInput, Mdl::Ptr<L2Rib::HostInput>),
        (local, l2RibHostTableLen, std::uint32_t, 16384),
        (local, l2RibHostTableRamtabPath, Mdl::String8, "bridging/l2Rib/quarl/hostInput"),
        (local, internalVlanConfigDir, Mdl::Ptr<Bridging::InternalVlanConfigDir>),
        (local, internalVlanStatusDir, Mdl::Ptr<Bridging::InternalVlanStatusDir const>),
        (procedure, doCleanup))
    // clang-format on

    ~OvAgent() override;

    // First half of the start. The attributes that point to mounted entities are still unset when
    // it returns.
    void doInit() override;
    // Second half of the start. Any status other than success is fatal.
    void doMountsComplete(Hubstore::MountStatus, Mdl::Ptr<Hubstore::EntityManager> const&) override;

private:
    // Is `const` because it sets no attribute: it needs only the agent's name and the environment.
    void openTraceFile() const;
    // Sets the bridging and ARP status and creates `readerShim`. It needs nothing from the
    // database.
    void mountSharedMemoryInputs(MdlRamtab::Mount&);
    // Sets `l2RibInput` and writes the table's path, length and source into the given entry. The
    // caller looks that entry up itself, as no attribute holds it.
    void announceHostTable(MdlRamtab::Mount&, L2Rib::SourceDirEntry&);
    // Assigns the fields directly. Paths and attributes are paired by hand, one call for each.
    void lookUpMountedEntities(Hubstore::EntityManager const&);
    // Needs the looked-up directories, and also recovers the VNI maps from the status that they
    // hold.
    void createLocalEntities();
    // Expects all the attributes that it passes on to be set already, and starts the machines with
    // them.
    void createStateMachines(MdlRamtab::Mount&, Hubstore::EntityManager const&);
};

// `MDL_REGISTER` in the implementation refers to this function by name, so the two must be renamed
// together.
Mdl::Ptr<OvAgent> ovAgentFactory(Mdl::Name const& name);

}  // namespace OvAgent
}  // namespace Vxlan
