#pragma once

#include "platform/mdl/Mdl.h"
#include "platform/ramtab/Table.h"
#include "platform/wirekit/Address.h"
#include "platform/wirekit/IntfId.h"

// clang-format off
namespace Bridging {

struct VlanIdRange {
    using Rep = std::uint16_t;
    using Family = VlanIdRange;
    static constexpr Rep min = 1, max = 4094, initial = 1;
    static constexpr char const* error = "VlanId::value < 1 or > 4094 not allowed";
};
using VlanId = Mdl::Bounded<VlanIdRange>;

struct VlanIdOrNoneRange : VlanIdRange {
    static constexpr Rep none = 0, min = none, initial = none;
    static constexpr char const* error = "VlanIdOrNone::value > 4094 not allowed";
};
using VlanIdOrNone = Mdl::Bounded<VlanIdOrNoneRange>;

/// The number of a forwarding database.
using Fid = std::uint16_t;

/// The VLAN's interface, "Vlan%d".
inline Wirekit::IntfId sviOf(VlanId vlan) {
    return Wirekit::VlanIntfId::intfId(vlan.value());
}

/// The VLAN of a VLAN interface; none for any other interface.
inline VlanIdOrNone vlanOf(Wirekit::IntfId intf) {
    return Wirekit::VlanIntfId::isVlanIntfId(intf) ? Wirekit::VlanIntfId::vlanId(intf) : VlanIdOrNone::none;
}

enum class SwitchportMode : std::uint32_t { access = 0, trunk = 1 };

struct SwitchportModeAndNativeVlan {
    MDL_VALUE(SwitchportModeAndNativeVlan,
        (mode, SwitchportMode),
        (nativeVlan, VlanIdOrNone))  // on an access port, its access VLAN
};

class SwitchIntfConfig : public Mdl::Entity {
    MDL_ENTITY(SwitchIntfConfig, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (scalar, switchportModeAndNativeVlan, SwitchportModeAndNativeVlan, SwitchportModeAndNativeVlan))
};

class VlanConfig : public Mdl::Entity {
    MDL_ENTITY(VlanConfig, Mdl::Entity,
        (key, vlanId, VlanId),
        (scalar, internal, Internal, bool),  // allocated internally, for instance to a routed port
        (map, trunkGroup, TrunkGroup, Mdl::String8, bool))

    /// A group set to False is no group.
    bool isInTrunkGroup(Mdl::String8 const& name) const { return trunkGroup(name); }
};

/// The bridging configuration in force.
class Config : public Mdl::Entity {
    MDL_ENTITY(Config, Mdl::Entity,
        (scalar, bridgeMacAddr, BridgeMacAddr, Wirekit::EthAddr),
        (children, vlanConfig, VlanConfig, VlanId, VlanConfig),
        (children, switchIntfConfig, SwitchIntfConfig, Wirekit::IntfId, SwitchIntfConfig),
        (map, vidToFidMap, VidToFidMap, VlanId, Fid))
};

class HwCapabilities : public Mdl::Entity {
    MDL_ENTITY(HwCapabilities, Mdl::Entity,
        (scalar, vxlanRoutingSupported, VxlanRoutingSupported, bool),
        (scalar, overlayEcmpSupported, OverlayEcmpSupported, bool),
        (scalar, vxlanBfdSupported, VxlanBfdSupported, bool),
        (scalar, vxlanLogicalRouterSupported, VxlanLogicalRouterSupported, bool),
        (scalar, maxFrameSizeWithoutL2Encapsulation, MaxFrameSizeWithoutL2Encapsulation, std::uint32_t, 9214))
};

/// How a host entered its forwarding database. The peer types came from the MLAG peer's own ports.
enum class EntryType : std::uint32_t { learned = 0, configured = 4, peerLearned = 5, peerConfigured = 6 };

struct LearnedHost {
    MDL_VALUE(LearnedHost,
        (mac, Wirekit::EthAddr),
        (intf, Wirekit::IntfId),
        (counter, std::uint32_t),
        (time, double),
        (entryType, EntryType))
};

class FdbStatus : public Mdl::Entity {
    MDL_ENTITY(FdbStatus, Mdl::Entity,
        (key, fid, Fid),
        (table, learnedHost, LearnedHost, Wirekit::EthAddr, LearnedHost, mac))
};

class Status : public Mdl::Entity {
    MDL_ENTITY(Status, Mdl::Entity,
        (children, fdbStatus, FdbStatus, Fid, FdbStatus))
};

struct InternalVlanKeyLimit {
    static constexpr std::size_t maxBytes = 10;
    static constexpr char const* error = "InternalVlanKey::bytes > 10 not allowed";
};
using InternalVlanKey = Mdl::BoundedText<InternalVlanKeyLimit>;

struct InternalVlanSourceLimit {
    static constexpr std::size_t maxBytes = 8;
    static constexpr char const* error = "InternalVlanSource::bytes > 8 not allowed";
};
using InternalVlanSource = Mdl::BoundedText<InternalVlanSourceLimit>;

/// Identifies one request for an internal VLAN.
struct InternalVlanKeySourcePair {
    MDL_ORDERED_VALUE(InternalVlanKeySourcePair,
        (key, InternalVlanKey),
        (source, InternalVlanSource))
};

/// What is asked of the internal-VLAN allocator.
class InternalVlanConfigDir : public Mdl::Entity {
    MDL_ENTITY(InternalVlanConfigDir, Mdl::Entity,
        (map, config, Config, InternalVlanKeySourcePair, bool),  // true asks for a VLAN
        (map, preferred, Preferred, InternalVlanKeySourcePair, VlanIdOrNone),
        (map, whitelist, Whitelist, VlanId, bool),  // the only VLANs to grant while useWhitelist is set
        (scalar, useWhitelist, UseWhitelist, bool),
        (map, blacklist, Blacklist, VlanId, bool))  // never to be granted
};

/// What the internal-VLAN allocator has granted.
class InternalVlanStatusDir : public Mdl::Entity {
    MDL_ENTITY(InternalVlanStatusDir, Mdl::Entity,
        (map, status, Status, InternalVlanKeySourcePair, VlanIdOrNone))
};

/// What other agents contribute to the bridging configuration. A set of VLANs is the text of a
/// `BrixUtils::VlanIdSet`.
namespace Input {

class SwitchIntfConfig : public Mdl::Entity {
    MDL_ENTITY(SwitchIntfConfig, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (param, switchportMode, SwitchportMode, SwitchportMode, SwitchportMode::trunk),
        (scalar, trunkAllowedVlans, TrunkAllowedVlans, Mdl::String8),
        (map, trunkGroup, TrunkGroup, Mdl::String8, bool))
};

class Config : public Mdl::Entity {
    MDL_ENTITY(Config, Mdl::Entity,
        (scalar, priority, Priority, std::uint32_t),  // among the inputs of other agents
        (children, switchIntfConfig, SwitchIntfConfig, Wirekit::IntfId, SwitchIntfConfig))
};

class TrunkGroup : public Mdl::Entity {
    MDL_ENTITY(TrunkGroup, Mdl::Entity,
        (map, intfList, IntfList, Wirekit::IntfId, bool))
};

/// The VLANs that one source allows on each trunk port.
class AllowedVlans : public Mdl::Entity {
    MDL_ENTITY(AllowedVlans, Mdl::Entity,
        (map, vlans, Vlans, Wirekit::IntfId, Mdl::String8),
        (children, trunkGroup, TrunkGroup, Mdl::Name, TrunkGroup))

    void vlansByIntfIdIs(Wirekit::IntfId port, Mdl::String8 const& text) { vlansIs(port, text); }
};

/// The VLANs that one source needs to exist, and the trunk groups that they carry.
class VlanIdSet : public Mdl::Entity {
    MDL_ENTITY(VlanIdSet, Mdl::Entity,
        (scalar, vlans, Vlans, Mdl::String8),
        (map, trunkGroup, TrunkGroup, Mdl::String8, bool))
};

}  // namespace Input
}  // namespace Bridging

namespace Ramtab::Bridging {

/// The forwarding databases in shared memory.
class Status : public Table<::Bridging::Status> {
public:
    using Table::Table;
};

}  // namespace Ramtab::Bridging
