#pragma once

#include "models/Bfd.h"
#include "models/VxlanController.h"

namespace Vxlan {

class BfdPeerStatusSm;

/// The controller's number for a state of the BFD agent; nothing for a number that is no state.
std::optional<VxlanController::BfdOperState> toBfdOperState(Bfd::OperState);

/// Copies the two states of one BFD session into the remote VTEP's entry in the VTI's record.
class PeerStatusSm : public Mdl::StateMachine {
    struct MdlBfdPeerStatus : Mdl::Reactor<Bfd::BfdPeerStatus const, PeerStatusSm> {
        void onStatus() override { sm().handleStatusOrPeerState(); }
        void onPeerState() override { sm().handleStatusOrPeerState(); }
        void onNotifier() override { sm().handleStatusOrPeerState(); }
    };

    // clang-format off
    MDL_STATE_MACHINE(PeerStatusSm,
        (key, peer, Bfd::Peer),
        (watch, bfdPeerStatus, MdlBfdPeerStatus),
        (hold, vtepStatusDir, VxlanController::VtepStatusDirV2),
        (owner, parent, BfdPeerStatusSm))
    // clang-format on

    void handleInitialized() override;
    void handleStatusOrPeerState();
    /// Deletes the entry. Retirement alone leaves it to whoever retires the parent.
    void cleanup();

private:
    void traceChange(VxlanController::BfdPeerStatusV2 const& previous) const;

    Wirekit::IpAddr vtepIp() const;
    /// The record that holds the entry; null, with a trace, when there is no place for one.
    Mdl::Ptr<VxlanController::VtepStatusV2> findRecord() const;
};

}  // namespace Vxlan
