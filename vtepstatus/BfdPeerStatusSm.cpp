#include "vtepstatus/BfdPeerStatusSm.h"

#include <set>

MDL_TRACE_FACILITY("VxlanVtepStatusSm");

namespace Vxlan {

using Wirekit::IpAddr;

MDL_REGISTER(BfdPeerStatusSm, bfdPeerStatusSmFactory);

void BfdPeerStatusSm::initializedIs(bool value) {
    if (value == initialized()) return;
    StateMachine::initializedIs(value);
    handleInitialized();
}

void BfdPeerStatusSm::handleInitialized() {
    if (!initialized()) return;
    MDL_TRACE(8);
    handlePeerStatus();
}

void BfdPeerStatusSm::handlePeerStatus() {
    MDL_TRACE(8, " port: ", port());
    if (auto const record = vtepStatusDir()->vtepStatusV2(port())) removeUnmappedStatuses(*record);
    for (Bfd::Peer const& peer : bfdPeerStatus()->peerStatus().keys()) handlePeerStatus(peer);
}

void BfdPeerStatusSm::rewriteStatuses() {
    for (auto const& [peer, machine] : peerStatusSm()) machine->handleStatusOrPeerState();
}

void BfdPeerStatusSm::removeUnmappedStatuses(VxlanController::VtepStatusV2& record) const {
    std::set<IpAddr> mapped;
    for (auto const& [peer, ip] : bfdPeerToVtepIpMap()) mapped.insert(ip);
    for (IpAddr const ip : record.bfdPeerStatus().keys()) {
        if (!mapped.contains(ip)) record.bfdPeerStatusDel(ip);
    }
}

void BfdPeerStatusSm::handlePeerStatus(Bfd::Peer const& peer) {
    MDL_TRACE(8, " peer: ", peer);
    if (!initialized()) return;
    bool const configured = bfdTunnelAppConfig()->peerConfig().contains(peer);
    auto const reported = bfdStatusPeer()->peerStatus(peer);
    auto const session = bfdPeerStatus()->peerStatus(peer);
    MDL_TRACE(8, " bfdTunnelAppConfig: ", configured, " bfdStatusPeer: ", Mdl::toText(reported),
              " bfdPeerStatus: ", Mdl::toText(session));
    if (configured && reported && session) {
        peerStatusSmIs(peer, session, vtepStatusDir(), this);
    } else if (auto const machine = peerStatusSm(peer)) {
        peerStatusSmDel(peer);
        machine->cleanup();
    }
}

}  // namespace Vxlan
