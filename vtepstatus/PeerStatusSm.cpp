/*
 * Turns the two states of one BFD session into the controller's values and stores them as a single
 * entry, keyed by the remote VTEP's address, in the status record of the parent's port. Each
 * notification from the session takes the same route and reads both states afresh, so it does not
 * matter which of them changed. Writing starts once the machine is initialized and stops at
 * clean-up. The address comes from the parent's map, so the parent must enter the peer there
 * before a state can be stored.
 */
#include "vtepstatus/PeerStatusSm.h"

#include "platform/rapidlog/Rapidlog.h"
#include "vtepstatus/BfdPeerStatusSm.h"

MDL_TRACE_FACILITY("VxlanVtepStatusSm");

namespace Vxlan {

using VxlanController::BfdOperState;

MDL_REGISTER(PeerStatusSm, peerStatusSmFactory);

std::optional<BfdOperState> toBfdOperState(Bfd::OperState state) {
    switch (state) {
        case Bfd::OperState::adminDown:
            return BfdOperState::adminDown;
        case Bfd::OperState::down:
            return BfdOperState::down;
        case Bfd::OperState::init:
            return BfdOperState::init;
        case Bfd::OperState::up:
            return BfdOperState::up;
    }
    // Reached by a value outside the four enumerators, since the switch has no default.
    return std::nullopt;
}

void PeerStatusSm::handleInitialized() {
    MDL_TRACE(8);
    // The flag goes up first, because the pass below returns at once without it.
    initializedIs(true);
    handleStatusOrPeerState();
}

void PeerStatusSm::handleStatusOrPeerState() {
    auto const session = bfdPeerStatus();
    MDL_TRACE(8, " peer ", peer(), " status is ", session->status(), " peerState is ", session->peerState(),
              " Sm inited ", initialized());
    if (!initialized()) return;
    auto const record = findRecord();
    if (!record) return;
    auto const status = toBfdOperState(session->status());
    auto const peerState = toBfdOperState(session->peerState());
    // A state that the controller has no word for leaves it no state to read: not the last one either.
    if (!status || !peerState) {
        MDL_TRACE(8, " unknown state of peer ", peer());
        record->bfdPeerStatusDel(vtepIp());
        return;
    }
    // Traced before the write, which replaces the entry that the trace shows as the previous one.
    traceChange(record->bfdPeerStatus(vtepIp()));
    record->bfdPeerStatusIs({.vtepIp = vtepIp(), .peerState = *peerState, .status = *status});
}

void PeerStatusSm::traceChange(VxlanController::BfdPeerStatusV2 const& previous) const {
    Bfd::OperState const status = bfdPeerStatus()->status();
    Bfd::OperState const peerState = bfdPeerStatus()->peerState();
    if (!previous) {
        MDL_TRACE(8, "peer ", peer(), " new status is ", status, " new peerState: ", peerState);
        RAPIDLOG("peer %s new status is %s new peerState: %s", vtepIp(), status, peerState);
    } else {
        MDL_TRACE(8, "peer ", peer(), " new status is ", status, ", prev ", previous.status,
                  " new peerState: ", peerState, ", prev ", previous.peerState);
        RAPIDLOG("peer %s new status is %s, prev %s new peerState: %s, prev %s", vtepIp(), status, previous.status,
                 peerState, previous.peerState);
    }
}

void PeerStatusSm::cleanup() {
    MDL_TRACE(8, " inited; ", initialized());
    if (!initialized()) return;
    // The address is looked up in the parent's map here, so the map must still hold the peer;
    // otherwise the entry stays.
    if (auto const record = findRecord()) record->bfdPeerStatusDel(vtepIp());
    initializedIs(false);
}

Wirekit::IpAddr PeerStatusSm::vtepIp() const {
    // A peer that the map lacks yields the zero address, which findRecord() takes as having no
    // place for an entry.
    return parent()->bfdPeerToVtepIpMap(peer());
}

Mdl::Ptr<VxlanController::VtepStatusV2> PeerStatusSm::findRecord() const {
    if (vtepIp().isZero()) {
        MDL_TRACE(8, " no vtepIp exists for peer ", peer());
        return nullptr;
    }
    auto record = vtepStatusDir()->vtepStatusV2(parent()->port());
    if (!record) MDL_TRACE(8, " no vtep status exists for port ", parent()->port());
    return record;
}

}  // namespace Vxlan
