#pragma once

// The VXLAN library: tunnel interfaces (VTIs), their flooding and learning, and the tables through
// which the agent's subsystems meet. Every per-VTI record is keyed by the VTI's interface.

#include "models/L3.h"
#include "models/VxlanController.h"

// clang-format off
namespace Vxlan {

// The tunnel interface. A multicast group of 0.0.0.0 is no group.

class VtiConfig : public Interface::EthIntfConfig {
    MDL_ENTITY(VtiConfig, Interface::EthIntfConfig,
        (scalar, srcIpIntf, SrcIpIntf, Wirekit::IntfId),  // whose addresses are the VTEP's
        (scalar, floodMcastGrp, FloodMcastGrp, Wirekit::IpAddr),
        (map, vlanToGroup, VlanToGroup, Bridging::VlanId, Wirekit::IpAddr),  // a VLAN's own flood group
        (map, mcastGrpDecap, McastGrpDecap, Wirekit::IpAddr, bool),          // only the key counts
        (map, vlanToVniMap, VlanToVniMap, Bridging::VlanId, VniOrNone),      // the static bindings
        (map, vrfToVniMap, VrfToVniMap, L3::VrfName, VniOrNone),
        (scalar, udpPort, UdpPort, std::uint16_t, 4789),
        (scalar, controllerClientMode, ControllerClientMode, bool),
        (scalar, zephiDataPathLearning, ZephiDataPathLearning, bool),  // wanted while a controller client
        (scalar, ttl, Ttl, std::uint8_t, 64),
        (scalar, arpReplyRelay, ArpReplyRelay, bool),
        (scalar, arpLocalAddress, ArpLocalAddress, bool))
};

class VtiConfigDir : public Mdl::Entity {
    MDL_ENTITY(VtiConfigDir, Mdl::Entity,
        (children, vtiConfig, VtiConfig, Wirekit::IntfId, VtiConfig))
};

class VtiStatus : public Interface::EthIntfStatus {
    MDL_ENTITY(VtiStatus, Interface::EthIntfStatus,
        (scalar, floodMcastGrp, FloodMcastGrp, Wirekit::IpAddr),
        (map, vlanToGroup, VlanToGroup, Bridging::VlanId, Wirekit::IpAddr),  // bound VLANs only
        (map, mcastGrpDecap, McastGrpDecap, Wirekit::IpAddr, bool),
        (scalar, localVtepAddr, LocalVtepAddr, Wirekit::IpAddr),
        (scalar, anyGwVtepAddr, AnyGwVtepAddr, Wirekit::IpAddr),
        (scalar, srcIpIntf, SrcIpIntf, Wirekit::IntfId),
        (scalar, srcIntfKernelName, SrcIntfKernelName, Mdl::String8),
        (map, vlanToVniMap, VlanToVniMap, Bridging::VlanId, VniSourcePair),  // the winners of the binding pass
        (map, vrfToVniMap, VrfToVniMap, L3::VrfName, VniOrNone),
        (scalar, udpPort, UdpPort, std::uint16_t),
        (map, shadowVlanToVniMap, ShadowVlanToVniMap, Bridging::VlanId, VniSourcePair),
        (scalar, ttl, Ttl, std::uint8_t),
        (scalar, controllerClientMode, ControllerClientMode, bool),
        (scalar, controllerControlPlane, ControllerControlPlane, bool),  // a client other than the controller exists
        (scalar, datapathLearning, DatapathLearning, bool, true),        // every client wants it
        (scalar, controllerClientL3Mode, ControllerClientL3Mode, bool),  // a client with a logical router
        (scalar, bfdVlan, BfdVlan, Bridging::VlanIdOrNone),              // bound to the controller's BFD VNI
        (scalar, vtepArpSmacType, VtepArpSmacType, VxlanController::VtepArpSmacTypeV2),
        (scalar, arpReplyRelay, ArpReplyRelay, bool),
        (scalar, bridgeMacAddr, BridgeMacAddr, Wirekit::EthAddr),
        (scalar, arpLocalAddress, ArpLocalAddress, bool))

    bool isUp() const { return operStatus() == Interface::IntfOperStatus::up; }
    bool isMapped(Bridging::VlanId vlan) const { return !!vlanToVniMap(vlan); }
};

class VtiStatusDir : public Interface::IntfStatusDirBase {
    MDL_ENTITY(VtiStatusDir, Interface::IntfStatusDirBase,
        (children, vtiStatus, VtiStatus, Wirekit::IntfId, VtiStatus))
};

/// One user of VXLAN, named after it.
class VxlanClientConfig : public Mdl::Entity {
    MDL_ENTITY(VxlanClientConfig, Mdl::Entity,
        (scalar, vxlanDatapathLearning, VxlanDatapathLearning, bool))
};

// The ports of the controller's logical routers.

struct IpPortEntry {
    MDL_VALUE(IpPortEntry,
        (ip, Wirekit::IpGenAddrWithMask),
        (vni, VniOrNone),
        (mac, Wirekit::EthAddr),
        (forLocalConfig, bool))  // the port is on this switch
};

struct IpUplinkPortEntry {
    MDL_VALUE(IpUplinkPortEntry,
        (ip, Wirekit::IpGenAddrWithMask),
        (mac, Wirekit::EthAddr),
        (portVlan, std::set<VxlanController::PortVlanPairV2>),
        (forLocalConfig, bool))
};

/// The ports of one router, named after it.
class IpPortTable : public Mdl::Entity {
    MDL_ENTITY(IpPortTable, Mdl::Entity,
        (table, ipPortEntry, IpPortEntry, Wirekit::IpGenAddrWithMask, IpPortEntry, ip),
        (table, ipUplinkPortEntry, IpUplinkPortEntry, Wirekit::IpGenAddrWithMask, IpUplinkPortEntry, ip),
        (map, transitVniEntry, TransitVniEntry, Vni, bool))
};

/// The local addresses of each VNI's transit SVI.
class LRVniToLocalIpMap : public Mdl::Entity {
    MDL_ENTITY(LRVniToLocalIpMap, Mdl::Entity,
        (map, vniToLocalIpMap, VniToLocalIpMap, VniOrNone, std::set<Wirekit::IpGenAddr>))
};

// Flooding, learning and counters.

using VtepPrefix = Wirekit::IpGenPrefix;

/// From which VTEPs addresses are learned. Further modes are only copied.
enum class AllowLearnMode : std::uint32_t { notSet = 0, any = 1 };

class VtepList : public Mdl::Entity {
    MDL_ENTITY(VtepList, Mdl::Entity,
        (key, vlanId, Bridging::VlanId),
        (map, remoteVtepAddr, RemoteVtepAddr, Wirekit::IpAddr, bool))
};

class LearnRestrict : public Mdl::Entity {
    MDL_ENTITY(LearnRestrict, Mdl::Entity,
        (key, vlanId, Bridging::VlanId),
        (scalar, learnFrom, LearnFrom, AllowLearnMode),
        (map, prefixList, PrefixList, VtepPrefix, bool))
};

/// A VLAN's own flood list or restriction replaces the VTI's, even while it is empty.
class VxlanConfig : public Mdl::Entity {
    MDL_ENTITY(VxlanConfig, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (map, floodVtepList, FloodVtepList, Wirekit::IpAddr, bool),
        (children, vlanToVtepList, VlanToVtepList, Bridging::VlanId, VtepList),
        (scalar, learnFrom, LearnFrom, AllowLearnMode),
        (map, learnPrefixList, LearnPrefixList, VtepPrefix, bool),
        (children, vlanToLearnRestrict, VlanToLearnRestrict, Bridging::VlanId, LearnRestrict),
        (map, vniIpAccessGroup, VniIpAccessGroup, Vni, Mdl::String8))  // the name of the VNI's access list
};

class VxlanConfigDir : public Mdl::Entity {
    MDL_ENTITY(VxlanConfigDir, Mdl::Entity,
        (scalar, fdbConfig, FdbConfig, Mdl::Ptr<Mdl::Entity const>),
        (children, vxlanConfig, VxlanConfig, Wirekit::IntfId, VxlanConfig))
};

class VxlanCounterConfig : public Mdl::Entity {
    MDL_ENTITY(VxlanCounterConfig, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (map, vlanToClearCounterRequestTime, VlanToClearCounterRequestTime, Bridging::VlanId, double))  // 0.0 for none
};

class VxlanCounterConfigDir : public Mdl::Entity {
    MDL_ENTITY(VxlanCounterConfigDir, Mdl::Entity,
        (children, vxlanCounterConfig, VxlanCounterConfig, Wirekit::IntfId, VxlanCounterConfig))
};

/// Flooding and learning in force on one VTI. Entries by VLAN are made only for bound VLANs.
class VxlanStatus : public Mdl::Entity {
    MDL_ENTITY(VxlanStatus, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (children, vlanToVtepList, VlanToVtepList, Bridging::VlanId, VtepList),  // who gets flooded frames
        (children, vlanToLearnRestrict, VlanToLearnRestrict, Bridging::VlanId, LearnRestrict),
        (map, vlanToClearCounterRequestTime, VlanToClearCounterRequestTime, Bridging::VlanId, double),
        (children, zephiIpPortTable, ZephiIpPortTable, Mdl::String8, IpPortTable),  // by router name
        (map, zephiVniToVrfTable, ZephiVniToVrfTable, VniOrNone, L3::VrfName))
};

class VxlanStatusDir : public Mdl::Entity {
    MDL_ENTITY(VxlanStatusDir, Mdl::Entity,
        (children, vxlanStatus, VxlanStatus, Wirekit::IntfId, VxlanStatus))
};

enum class VxlanCounterId : std::uint32_t {};

struct VxlanCounter {
    MDL_VALUE(VxlanCounter,
        (id, VxlanCounterId),
        (count, std::uint64_t))
};

/// The agent's counters in shared memory.
class OverlayAgentCounter : public Ramtab::Table<> {
    MDL_ENTITY(OverlayAgentCounter, Ramtab::Table<>,
        (table, vxlanCounter, VxlanCounter, VxlanCounterId, VxlanCounter, id))
};

// What the binding pass hands to the other subsystems.

/// The exact reverse of one VTI's bindings.
class VniToVlanMap : public Mdl::Entity {
    MDL_ENTITY(VniToVlanMap, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (map, vniToVlanMap, VniToVlanMap, Vni, Bridging::VlanIdOrNone))
};

class VniToVlanMaps : public Mdl::Entity {
    MDL_ENTITY(VniToVlanMaps, Mdl::Entity,
        (children, vtiVniToVlanMap, VtiVniToVlanMap, Wirekit::IntfId, VniToVlanMap))
};

/// The VNIs that a controller uses on one VTI without binding a VLAN to them.
class LRTransitVni : public Mdl::Entity {
    MDL_ENTITY(LRTransitVni, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (map, vniList, VniList, Vni, bool))
};

class LRTransitVniDir : public Mdl::Entity {
    MDL_ENTITY(LRTransitVniDir, Mdl::Entity,
        (children, lRTransitVni, LRTransitVni, Wirekit::IntfId, LRTransitVni))
};

// Requests for dynamic VLANs and their interfaces.

/// Asks for a VLAN for a VNI and, with `hasSvi`, for that VLAN's interface.
struct VniSviInfo {
    /// The lower value wins.
    enum class VniPriority : std::int32_t { evpn = 0, lr = 1, bfd = 2 };

    MDL_VALUE(VniSviInfo,
        (table, Mdl::String8),
        (priority, VniPriority),
        (vni, VniOrNone),
        (secondTable, Mdl::String8),  // in a merged request, the table of the other side
        (outranked, Mdl::String8),    // in a router's, the table of a conflicting request that it beats
        (auxFlag, bool),
        (hasSvi, bool),
        (force, bool),  // route without an address, and without ARP
        (vrf, L3::VrfName),
        (sviIp, std::set<Wirekit::IpGenAddrWithMask>),
        (mac, Wirekit::EthAddr),
        (vlan, Bridging::VlanIdOrNone))  // none in a request table

    // The rules are in "Vxlan/Vxlan.h". Those that take another request want one of the same VNI.
    inline Mdl::String8 source() const;
    inline bool operator<(VniSviInfo const& arg) const;
    inline bool isConflicting(VniSviInfo const& arg) const;
    inline VniSviInfo merge(VniSviInfo const& arg) const;
    inline bool isSviIpEqual(VniSviInfo const& arg) const;
    inline bool sviIpHasAf(Wirekit::AddressFamily) const;
};

/// The requests of one source.
class VniSviConfig : public Mdl::Entity {
    MDL_ENTITY(VniSviConfig, Mdl::Entity,
        (table, vniSviInfo, VniSviInfo, VniOrNone, VniSviInfo, vni))
};

/// The request tables, by the text of their source.
class VniSviConfigInput : public Mdl::Entity {
    MDL_ENTITY(VniSviConfigInput, Mdl::Entity,
        (map, vniInput, VniInput, Mdl::String8, Mdl::Ptr<VniSviConfig const>))
};

class PendingVniMap : public Mdl::Entity {
    MDL_ENTITY(PendingVniMap, Mdl::Entity,
        (map, config, Config, Vni, VniSviInfo),              // the merged request
        (map, status, Status, Vni, Bridging::VlanIdOrNone))  // the VLAN granted to it
};

/// The VLANs granted to requests, which the binding pass offers to every VTI.
class DynVlanToVniMap : public Mdl::Entity {
    MDL_ENTITY(DynVlanToVniMap, Mdl::Entity,
        (map, vlanToVniMap, VlanToVniMap, Bridging::VlanId, VniSourcePair))

    /// Takes a VLAN from a VNI. One that has passed to another VNI meanwhile stays with that.
    void release(Bridging::VlanIdOrNone vlan, Vni vni) {
        if (!vlan.isNone() && vlanToVniMap(Bridging::VlanId(vlan)).vni == vni) vlanToVniMapDel(Bridging::VlanId(vlan));
    }
};

/// The VNIs whose logical-router request lost a conflict.
class VniError : public Mdl::Entity {
    MDL_ENTITY(VniError, Mdl::Entity,
        (map, vniToError, VniToError, VniOrNone, Mdl::String8))
};

}  // namespace Vxlan
