#pragma once

#include "models/L3.h"
#include "platform/wirekit/Address.h"

// clang-format off
namespace Bfd {

enum class OperState : std::uint32_t { adminDown = 0, down = 1, init = 2, up = 3 };
enum class PeerType : std::uint32_t { normal = 0, vxlanTunnel = 2 };

struct BfdIntervalRange {
    using Rep = std::uint16_t;
    using Family = BfdIntervalRange;
    static constexpr Rep min = 0, max = 60000, initial = 0;
    static constexpr char const* error = "BfdInterval::value < BfdInterval::min or > BfdInterval::max not allowed";
};
/// Milliseconds.
using BfdInterval = Mdl::Bounded<BfdIntervalRange>;
using BfdMultiplier = std::uint8_t;

struct Peer {
    MDL_ORDERED_VALUE(Peer,
        (addr, Wirekit::IpGenAddr),
        (vrf, L3::VrfName),
        (intf, Wirekit::IntfId),
        (type, PeerType))
};

struct BfdIntfConfig {
    MDL_VALUE(BfdIntfConfig,
        (minTx, BfdInterval),
        (minRx, BfdInterval),
        (mult, BfdMultiplier))
};

/// The encapsulation of a session's packets.
struct VxlanTunnel {
    MDL_VALUE(VxlanTunnel,
        (outerDstIp, Wirekit::IpGenAddr),
        (outerSrcIp, Wirekit::IpGenAddr),
        (udpDstPort, std::uint16_t),
        (udpSrcPort, std::uint16_t),
        (vxlanFlags, std::uint32_t),  // the VXLAN header's first word, in network byte order
        (vxlanVni, std::uint32_t),    // and its second
        (innerSrcIp, Wirekit::IpGenAddr),
        (innerDstMac, Wirekit::EthAddr),
        (innerSrcMac, Wirekit::EthAddr))
};

struct VxlanTunnelConfig {
    MDL_VALUE(VxlanTunnelConfig,
        (tunnel, VxlanTunnel),
        (intfConfig, BfdIntfConfig))
};

/// The sessions that one application asks for.
class AppConfig : public Mdl::Entity {
    MDL_ENTITY(AppConfig, Mdl::Entity,
        (map, peerConfig, PeerConfig, Peer, bool))
};

class VxlanTunnelAppConfig : public AppConfig {
    MDL_ENTITY(VxlanTunnelAppConfig, AppConfig,
        (map, vxlanTunnelConfig, VxlanTunnelConfig, Peer, VxlanTunnelConfig))
};

class BfdPeerStatus : public Mdl::Entity {
    MDL_ENTITY(BfdPeerStatus, Mdl::Entity,
        (key, peer, Peer),
        (param, status, Status, OperState),        // of this end
        (param, peerState, PeerState, OperState))  // as the other end reports it
};

/// Every session of the BFD agent.
class StatusPeer : public Mdl::Entity {
    MDL_ENTITY(StatusPeer, Mdl::Entity,
        (children, peerStatus, PeerStatus, Peer, BfdPeerStatus))
};

/// An application's own copy of the sessions that it asked for.
class AppStatus : public Mdl::Entity {
    MDL_ENTITY(AppStatus, Mdl::Entity,
        (children, peerStatus, PeerStatus, Peer, BfdPeerStatus))
};

}  // namespace Bfd
