/*
 * Mirrors into an application's status the BFD sessions that are both configured by it and
 * reported; a change on either side leads to handlePeer(), which starts or ends the session's
 * reactor.
 */
#include "models/BfdStatAgentLib.h"

namespace BfdStatAgentLib {

void AppPeerConfigSm::handleInitialized() {
    initializedIs(true);
    // Configured peers suffice here, as a session that is only reported gets no copy.
    for (Bfd::Peer const& peer : appConfig()->peerConfig().keys()) handlePeer(peer);
}

void AppPeerConfigSm::handlePeer(Bfd::Peer const& peer) {
    auto const reported = statusPeer()->peerStatus(peer);
    if (reported && appConfig()->peerConfig().contains(peer)) {
        sessionIs(reported);
    } else {
        // The reactor goes before the copy, which copyStates() would otherwise create anew.
        sessionDel(peer);
        appStatus()->peerStatusDel(peer);
    }
}

void AppPeerConfigSm::MdlSession::copyStates() {
    auto const reported = notifier();
    if (auto const copy = sm().appStatus()->peerStatus(reported->peer())) {
        copy->statusIs(reported->status());
        copy->peerStateIs(reported->peerState());
    } else {
        // Born with its states, so that no reader takes the defaults for a session that is down.
        sm().appStatus()->peerStatusIs(reported->peer(), reported->status(), reported->peerState());
    }
}

void VxlanTunnelPeerStatusManager::handleInitialized() {
    initializedIs(true);
    appPeerConfigSmIs(statusPeer(), appStatus(), appConfig());
}

}  // namespace BfdStatAgentLib
