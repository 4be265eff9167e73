#pragma once

// The records that the switch and its VXLAN controller exchange.

#include "models/Bridging.h"
#include "models/Interface.h"
#include "models/Vni.h"
#include "platform/keel/Seqno32.h"

// clang-format off
namespace VxlanController {

/// The name under which the controller's service appears in the directories of the switch.
inline constexpr char const* serviceName = "quarl";

// What the controller configures on a VTEP.

/// The controller's own enumeration, which the switch only copies.
enum class VtepArpSmacTypeV2 : std::uint32_t { unset = 0 };

struct PortVlanPairV2 {
    MDL_ORDERED_VALUE(PortVlanPairV2,
        (port, Mdl::String8),            // empty for the VLAN on no particular port
        (vlan, Bridging::VlanIdOrNone))  // none for the access VLAN of an access port
};

struct BfdPeerConfigV2 {
    MDL_VALUE(BfdPeerConfigV2,
        (vtepIp, Wirekit::IpAddr),
        (mac, Wirekit::EthAddr),
        (reserved, std::uint32_t),
        (minRx, std::uint16_t))
};

class VtepConfigV2 : public Mdl::Entity {
    MDL_ENTITY(VtepConfigV2, Mdl::Entity,
        (scalar, dataPathLearning, DataPathLearning, bool),
        (map, vlanToVniMap, VlanToVniMap, PortVlanPairV2, Vxlan::Vni),
        (scalar, bfdVni, BfdVni, Vxlan::VniOrNone),
        (table, bfdPeerConfig, BfdPeerConfig, Wirekit::IpAddr, BfdPeerConfigV2, vtepIp),
        (scalar, quarlCapability, QuarlCapability, std::uint32_t),
        (map, vniWithoutVlan, VniWithoutVlan, Vxlan::Vni, bool),  // transit VNIs
        (scalar, arpSmacType, ArpSmacType, VtepArpSmacTypeV2),
        (scalar, arpReplyRelay, ArpReplyRelay, bool))

    /// The VTI's interface name, as the controller spells it.
    Mdl::String8 const& port() const { return name(); }
};

/// One controller source.
class VtepConfigDirV2 : public Mdl::Entity {
    MDL_ENTITY(VtepConfigDirV2, Mdl::Entity,
        (children, vtepConfig, VtepConfig, Mdl::String8, VtepConfigV2))
};

// What the controller configures as a logical router.

struct LRIpPortV2 {
    MDL_VALUE(LRIpPortV2,
        (ip, Wirekit::IpGenAddrWithMask),
        (mac, Wirekit::EthAddr),
        (vni, Vxlan::VniOrNone, 0),
        (vtep, Wirekit::IpGenAddr))  // on which the port is configured
};

struct LRIpUplinkPortV2 {
    MDL_VALUE(LRIpUplinkPortV2,
        (ip, Wirekit::IpGenAddrWithMask),
        (mac, Wirekit::EthAddr),
        (portVlan, std::set<PortVlanPairV2>),
        (vtep, Wirekit::IpGenAddr))
};

struct LRRouteV2 {
    MDL_VALUE(LRRouteV2,
        (prefix, Wirekit::IpGenPrefix),
        (nexthop, std::set<Wirekit::IpGenAddr>))
};

class LRStatusV2 : public Mdl::Entity {
    MDL_ENTITY(LRStatusV2, Mdl::Entity,
        (table, ipPort, IpPort, Wirekit::IpGenAddrWithMask, LRIpPortV2, ip),
        (table, ipUplinkPort, IpUplinkPort, Wirekit::IpGenAddrWithMask, LRIpUplinkPortV2, ip),
        (table, route, Route, Wirekit::IpGenPrefix, LRRouteV2, prefix),
        (scalar, createLocalIpPortsOnly, CreateLocalIpPortsOnly, bool))  // only on VNIs with a local port
};

// What the switch could not apply. An empty text is no error.

class PortErrorV2 : public Mdl::Entity {
    MDL_ENTITY(PortErrorV2, Mdl::Entity,
        (map, vlanVniError, VlanVniError, Bridging::VlanId, Vxlan::VniOrNone))  // the refused bindings
};

class LRErrorV2 : public Mdl::Entity {
    MDL_ENTITY(LRErrorV2, Mdl::Entity,
        (scalar, lRCreationError, LRCreationError, Mdl::String8),
        (map, ipPortError, IpPortError, Wirekit::IpGenAddrWithMask, Mdl::String8),
        (map, ipUplinkPortError, IpUplinkPortError, Wirekit::IpGenAddrWithMask, Mdl::String8),
        (scalar, routerMacError, RouterMacError, Mdl::String8),
        (map, routeError, RouteError, Wirekit::IpGenPrefix, Mdl::String8),
        (map, arpError, ArpError, Wirekit::IpGenAddr, Mdl::String8))
};

/// The errors of one source, by port name and by router name.
class ErrorStatusV2 : public Mdl::Entity {
    MDL_ENTITY(ErrorStatusV2, Mdl::Entity,
        (children, portError, PortError, Mdl::Name, PortErrorV2),
        (children, lRError, LRError, Mdl::Name, LRErrorV2))
};

// What the switch publishes about each VNI.

inline constexpr std::uint8_t learnedPreference = 16;
inline constexpr std::uint8_t configuredPreference = 64;

struct MacVtepV2 {
    MDL_VALUE(MacVtepV2,
        (mac, Wirekit::EthAddr),
        (vtepIp, Wirekit::IpAddr),
        (changeCount, std::uint32_t),
        (preference, std::uint8_t, learnedPreference))
};

struct IpToMacV2 {
    MDL_VALUE(IpToMacV2,
        (ip, Wirekit::IpGenAddr),
        (mac, Wirekit::EthAddr),
        (changeCount, Keel::Seqno32),
        (preference, std::uint8_t))
};

class MacVtepFloodListV2 : public Mdl::Entity {
    MDL_ENTITY(MacVtepFloodListV2, Mdl::Entity,
        (key, mac, Wirekit::EthAddr),
        (map, vtepIpFloodList, VtepIpFloodList, Wirekit::IpAddr, bool))
};

class VniStatusV2 : public Mdl::Entity {
    MDL_ENTITY(VniStatusV2, Mdl::Entity,
        (key, vni, Vxlan::Vni),
        (table, macVtepTable, MacVtepTable, Wirekit::EthAddr, MacVtepV2, mac),
        (map, macVtepMultiPathTable, MacVtepMultiPathTable, Wirekit::EthAddr, std::set<Wirekit::IpAddr>),
        (children, macVtepFloodListTable, MacVtepFloodListTable, Wirekit::EthAddr, MacVtepFloodListV2),
        (table, ipToMacTable, IpToMacTable, Wirekit::IpGenAddr, IpToMacV2, ip))
};

class VniStatusDirV2 : public Mdl::Entity {
    MDL_ENTITY(VniStatusDirV2, Mdl::Entity,
        (children, vniStatusV2, VniStatusV2, Vxlan::Vni, VniStatusV2))
};

/// The controller's own view of one VNI, named by the VNI in decimal.
class VniFdbStatusV2 : public Mdl::Entity {
    MDL_ENTITY(VniFdbStatusV2, Mdl::Entity,
        (table, ipToMacTable, IpToMacTable, Wirekit::IpGenAddr, IpToMacV2, ip))
};

// What the switch publishes about each VTEP.

enum class BfdOperState : std::uint32_t { down = 0, init = 1, up = 2, adminDown = 3 };

struct BfdPeerStatusV2 {
    MDL_VALUE(BfdPeerStatusV2,
        (vtepIp, Wirekit::IpAddr),
        (peerState, BfdOperState, BfdOperState::adminDown),
        (status, BfdOperState, BfdOperState::adminDown),
        (diagnostic, Mdl::String8))
};

/// A set of bits.
using VtepCapabilityV2 = std::uint32_t;

class VtepStatusV2 : public Mdl::Entity {
    MDL_ENTITY(VtepStatusV2, Mdl::Entity,
        (scalar, vtepAddr, VtepAddr, Wirekit::IpAddr),
        (scalar, bfdIp, BfdIp, Wirekit::IpAddr),
        (scalar, anygwVtepAddr, AnygwVtepAddr, Wirekit::IpAddr),
        (scalar, linkStatus, LinkStatus, Interface::LinkStatus),
        (scalar, bridgeMac, BridgeMac, Wirekit::EthAddr),
        (scalar, bfdLocalMac, BfdLocalMac, Wirekit::EthAddr),
        (scalar, bfdSupported, BfdSupported, bool),
        (scalar, bfdVni, BfdVni, Vxlan::VniOrNone),
        (scalar, vtepCapability, VtepCapability, VtepCapabilityV2),
        (table, bfdPeerStatus, BfdPeerStatus, Wirekit::IpAddr, BfdPeerStatusV2, vtepIp),
        (map, vniToVlanMap, VniToVlanMap, Vxlan::Vni, Bridging::VlanIdOrNone))
};

/// One record per VTI, under its interface name.
class VtepStatusDirV2 : public Mdl::Entity {
    MDL_ENTITY(VtepStatusDirV2, Mdl::Entity,
        (children, vtepStatusV2, VtepStatusV2, Mdl::Name, VtepStatusV2))
};

}  // namespace VxlanController
