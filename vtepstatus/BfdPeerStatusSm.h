#pragma once

#include "vtepstatus/PeerStatusSm.h"

namespace Vxlan {

/// Reports one VTI's BFD sessions in its record. It keeps a `PeerStatusSm` for each peer that is
/// configured, known to the BFD agent and present in the application's status.
class BfdPeerStatusSm : public Mdl::StateMachine {
    template <class Sessions>
    struct MdlSessions : Mdl::Reactor<Sessions const, BfdPeerStatusSm> {
        void onPeerStatus(Bfd::Peer const& peer) override { this->sm().handlePeerStatus(peer); }
    };
    using MdlBfdPeerStatus = MdlSessions<Bfd::AppStatus>;
    using MdlBfdStatusPeer = MdlSessions<Bfd::StatusPeer>;
    struct MdlBfdTunnelAppConfig : Mdl::Reactor<Bfd::VxlanTunnelAppConfig const, BfdPeerStatusSm> {
        void onPeerConfig(Bfd::Peer const& peer) override { sm().handlePeerStatus(peer); }
    };

    // clang-format off
    MDL_STATE_MACHINE(BfdPeerStatusSm,
        (value, port, Mdl::String8),  // names the record
        (watch, bfdPeerStatus, MdlBfdPeerStatus),
        (watch, bfdStatusPeer, MdlBfdStatusPeer),
        (watch, bfdTunnelAppConfig, MdlBfdTunnelAppConfig),
        (hold, vtepConfigDir, VxlanController::VtepConfigDirV2 const),
        (hold, vtepStatusDir, VxlanController::VtepStatusDirV2))
    // clang-format on

    MDL_COLLECTION(bfdPeerToVtepIpMap, Bfd::Peer, Wirekit::IpAddr)  // filled by the owner
    MDL_CHILDREN(peerStatusSm, Bfd::Peer, PeerStatusSm)

    /// The machine is idle until its owner, having filled the map, sets this.
    void initializedIs(bool);
    void handleInitialized() override;
    /// Writes each session's entry again, into a record that has been made anew.
    void rewriteStatuses();

private:
    void handlePeerStatus();
    void handlePeerStatus(Bfd::Peer const&);
    void removeUnmappedStatuses(VxlanController::VtepStatusV2& record) const;
};

}  // namespace Vxlan
