#pragma once

#include "models/VxlanController.h"

// clang-format off
namespace Mlag {

enum class MlagState : std::uint32_t { disabled = 0, inactive = 1, negotiating = 2, primary = 3, secondary = 4 };

class Config : public Mdl::Entity {
    MDL_ENTITY(Config, Mdl::Entity,
        (scalar, peerLinkIntf, PeerLinkIntf, std::optional<Wirekit::IntfId>),
        (scalar, localInterface, LocalInterface, std::optional<Wirekit::IntfId>),  // the peer link's SVI
        (map, intfConfig, IntfConfig, Wirekit::IntfId, Mdl::String8))  // a port-channel's MLAG number, in decimal
};

class Status : public Mdl::Entity {
    MDL_ENTITY(Status, Mdl::Entity,
        (scalar, mlagState, MlagState, MlagState))
};

/// What the two switches of a pair share about VXLAN.
class VxlanStatus : public Mdl::Entity {
    MDL_ENTITY(VxlanStatus, Mdl::Entity,
        (map, vniToDynVlanMap, VniToDynVlanMap, Vxlan::VniOrNone, Bridging::VlanIdOrNone),  // the pair's choice
        (map, sharedDynVlan, SharedDynVlan, Bridging::VlanId, bool),  // free for dynamic use on both
        (scalar, bfdSupported, BfdSupported, bool),                   // by the peer
        (table, bfdPeerStatus, BfdPeerStatus, Wirekit::IpAddr, VxlanController::BfdPeerStatusV2, vtepIp))
};

}  // namespace Mlag
