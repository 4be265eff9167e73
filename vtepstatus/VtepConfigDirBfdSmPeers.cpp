// From the controller's remote VTEPs to the BFD agent's peers and tunnels, or on an MLAG secondary
// to the MLAG peer's view of them.

#include <arpa/inet.h>

#include "agent/Util.h"
#include "platform/rapidlog/Rapidlog.h"
#include "vtepstatus/VtepConfigDirBfdSm.h"

MDL_TRACE_FACILITY("VxlanVtepStatusSm");

namespace Vxlan {

using VxlanController::BfdPeerConfigV2;
using Wirekit::IpAddr;
using Wirekit::IpGenAddr;

namespace {

// The VXLAN header of RFC 7348.
constexpr std::uint32_t validVniFlag = 0x08000000;
constexpr int reservedBitsAfterVni = 8;

constexpr Bfd::BfdInterval transmitInterval = 300;
constexpr Bfd::BfdMultiplier detectMultiplier = 3;

Bfd::Peer peerOf(IpAddr vtep) {
    return {.addr = IpGenAddr(vtep), .vrf = L3::defaultVrf, .type = Bfd::PeerType::vxlanTunnel};
}

/// The two addresses folded into 16 bits, which gives both ends the same port.
std::uint16_t sourcePort(IpAddr local, IpAddr remote) {
    std::uint32_t const mixed = local.bits() ^ remote.bits();
    return static_cast<std::uint16_t>(mixed ^ (mixed >> 16));
}

// The BFD agent reads a tunnel when its peer appears, so the tunnel is there first and changes only
// while the peer is away.
void writePeer(Bfd::VxlanTunnelAppConfig& app, Bfd::Peer const& peer, Bfd::VxlanTunnelConfig const& tunnel) {
    if (app.vxlanTunnelConfig(peer) == tunnel) {
        MDL_TRACE(8, " app vxlan tunnel config already exists for peer ", peer);
    } else {
        if (app.vxlanTunnelConfig().contains(peer)) {
            app.peerConfigDel(peer);
            MDL_TRACE(8, " vxlan tunnel exists but attributes changed");
            app.vxlanTunnelConfigDel(peer);
        }
        MDL_TRACE(8, " create app vxlan tunnel config for peer ", peer);
        app.vxlanTunnelConfigIs(peer, tunnel);
    }
    if (app.peerConfig(peer)) {
        MDL_TRACE(8, " app peer config already exists for peer ", peer);
    } else {
        MDL_TRACE(8, "create app peer config for peer ", peer);
        app.peerConfigIs(peer, true);
    }
}

}  // namespace

// A retired reactor wants no peer: an entry that it mirrored on its way out would never change again.
bool VtepConfigDirBfdSm::MdlVtepConfig::wantsPeer(IpAddr ip) const {
    return !retired() && !ip.isZero() && notifier()->bfdPeerConfig().contains(ip);
}

bool VtepConfigDirBfdSm::MdlVtepConfig::canBuildTunnels() const {
    auto const status = record();
    return !intfId().empty() && sm().vtiStatusDir()->vtiStatus(intfId()) && status && !status->bfdIp().isZero();
}

// The status machine exists from the reactor's initialization to its clean-up.
void VtepConfigDirBfdSm::MdlVtepConfig::handleBfdPeerConfig() {
    MDL_TRACE(8, " inited: ", initialized());
    if (!bfdPeerStatusSm()) return;
    removeStalePeers();
    removeStaleStatuses();
    for (IpAddr const ip : notifier()->bfdPeerConfig().keys()) handleBfdPeerConfig(ip);
}

void VtepConfigDirBfdSm::MdlVtepConfig::handleBfdPeerConfig(IpAddr ip) {
    MDL_TRACE(8, ip, " inited: ", initialized());
    if (!bfdPeerStatusSm()) return;
    MDL_TRACE(8, " intfId ", intfId(), " mlag enabled ", mlagEnabled(mlagStatus()));
    if (mlagSecondary(mlagStatus())) {
        handleMlagBfdPeerStatus(ip);
    } else if (!canBuildTunnels()) {
        MDL_TRACE(8, "intf not inited or ready, del vtep bfd status for vtepIp ", ip);
        RAPIDLOG("intf not inited or ready, del vtep bfd status for vtepIp %s", ip);
        deleteStatus(ip);
    } else if (wantsPeer(ip)) {
        configurePeer(notifier()->bfdPeerConfig(ip));
    } else {
        withdrawPeer(ip);
    }
}

void VtepConfigDirBfdSm::MdlVtepConfig::configurePeer(BfdPeerConfigV2 const& remote) {
    Bfd::Peer const peer = peerOf(remote.vtepIp);
    if (!Bfd::BfdInterval::allows(remote.minRx)) {
        MDL_TRACE(8, "refused minRx ", remote.minRx, " of vtepIp ", remote.vtepIp, ": ", Bfd::BfdIntervalRange::error);
        // A session that runs keeps its timers. Without one, what the record shows of the peer is
        // another's view, the MLAG peer's.
        if (!bfdPeerStatusSm()->bfdPeerToVtepIpMap().contains(peer)) deleteStatus(remote.vtepIp);
        return;
    }
    Bfd::BfdIntfConfig const timers{.minTx = transmitInterval, .minRx = remote.minRx, .mult = detectMultiplier};
    MDL_TRACE(8, " BfdIntervalParams: minTx: ", timers.minTx, " minRx: ", timers.minRx, " mult: ", timers.mult);
    // First, since the session may be reported as soon as the peer is configured.
    bfdPeerStatusSm()->bfdPeerToVtepIpMapIs(peer, remote.vtepIp);
    writePeer(*sm().bfdTunnelAppConfig(), peer, {tunnelTo(remote), timers});
}

Bfd::VxlanTunnel VtepConfigDirBfdSm::MdlVtepConfig::tunnelTo(BfdPeerConfigV2 const& remote) const {
    IpAddr const local = record()->bfdIp();
    return {.outerDstIp = IpGenAddr(remote.vtepIp),
            .outerSrcIp = IpGenAddr(local),
            .udpDstPort = sm().vtiStatusDir()->vtiStatus(intfId())->udpPort(),
            .udpSrcPort = sourcePort(local, remote.vtepIp),
            .vxlanFlags = htonl(validVniFlag),
            .vxlanVni = htonl(notifier()->bfdVni().value() << reservedBitsAfterVni),
            .innerSrcIp = IpGenAddr(local),
            .innerDstMac = remote.mac,
            .innerSrcMac = sm().bridgingConfig()->bridgeMacAddr()};
}

void VtepConfigDirBfdSm::MdlVtepConfig::withdrawPeer(IpAddr ip) {
    Bfd::Peer const peer = peerOf(ip);
    if (bfdPeerStatusSm()->bfdPeerToVtepIpMap().contains(peer)) {
        RAPIDLOG("del vtep bfd peer and tunnel config for vtepIp %s", ip);
        MDL_TRACE(8, " del vtep bfd peer and tunnel config for vtepIp ", ip);
        sm().bfdTunnelAppConfig()->peerConfigDel(peer);
        sm().bfdTunnelAppConfig()->vxlanTunnelConfigDel(peer);
        bfdPeerStatusSm()->bfdPeerToVtepIpMapDel(peer);
    }
    MDL_TRACE(8, " del vtep bfd status for vtepIp ", ip);
    RAPIDLOG("del vtep bfd status for vtepIp %s", ip);
    deleteStatus(ip);
}

// A peer that an earlier run left has no address in the map. It goes, and returns if it is still wanted.
void VtepConfigDirBfdSm::MdlVtepConfig::removeStalePeers() {
    bool const runsSessions = canBuildTunnels() && mlagSettled() && !mlagSecondary(mlagStatus());
    auto const& app = sm().bfdTunnelAppConfig();
    for (Bfd::Peer const& peer : app->peerConfig().keys()) {
        IpAddr const ip = bfdPeerStatusSm()->bfdPeerToVtepIpMap(peer);
        if (runsSessions && wantsPeer(ip)) continue;
        MDL_TRACE(8, "del peerConfig peer=", peer, " vtepIp=", ip);
        app->peerConfigDel(peer);
        // Once this reactor is retired, the library no longer hears of the removal by itself.
        bfdPeerStatusMgrSm()->appPeerConfigSm()->handlePeer(peer);
        if (app->vxlanTunnelConfig().contains(peer)) {
            MDL_TRACE(8, "del vxlanTunnelConfig peer=", peer, " vtepIp=", ip);
            app->vxlanTunnelConfigDel(peer);
        }
        bfdPeerStatusSm()->bfdPeerToVtepIpMapDel(peer);
    }
}

void VtepConfigDirBfdSm::MdlVtepConfig::removeStaleStatuses() {
    auto const status = record();
    if (!status) return;
    for (IpAddr const ip : status->bfdPeerStatus().keys()) {
        if (wantsPeer(ip)) continue;
        MDL_TRACE(8, " del vtep bfd status for vtepIp ", ip);
        status->bfdPeerStatusDel(ip);
    }
}

void VtepConfigDirBfdSm::MdlVtepConfig::deleteStatus(IpAddr ip) {
    if (auto const status = record()) status->bfdPeerStatusDel(ip);
}

void VtepConfigDirBfdSm::MdlVtepConfig::handleMlagBfdPeerStatus() {
    MDL_TRACE(8);
    if (!mirrorsMlagPeer()) return;
    for (IpAddr const ip : mlagVxlanStatus()->bfdPeerStatus().keys()) handleMlagBfdPeerStatus(ip);
}

void VtepConfigDirBfdSm::MdlVtepConfig::handleMlagBfdPeerStatus(IpAddr ip) {
    MDL_TRACE(8, ip);
    auto const status = record();
    if (!mirrorsMlagPeer() || !status) return;
    auto const reported = mlagVxlanStatus()->bfdPeerStatus(ip);
    if (wantsPeer(ip) && !!reported) {
        status->bfdPeerStatusIs(reported);
    } else {
        status->bfdPeerStatusDel(ip);
    }
}

bool VtepConfigDirBfdSm::MdlVtepConfig::mirrorsMlagPeer() const {
    if (!initialized()) return false;
    bool const secondary = mlagSecondary(mlagStatus());
    if (!secondary) MDL_TRACE(8, "mlag not enabled or not secondary");
    return secondary;
}

}  // namespace Vxlan
