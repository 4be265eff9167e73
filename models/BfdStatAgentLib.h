#pragma once

// The BFD agent's library for its applications: it picks an application's own sessions out of all
// those on the switch.

#include "models/Bfd.h"

namespace BfdStatAgentLib {

/// Keeps in `appStatus` a copy of each session that the application has configured and that the
/// BFD agent reports.
class AppPeerConfigSm : public Mdl::StateMachine {
    struct MdlStatusPeer : Mdl::Reactor<Bfd::StatusPeer const, AppPeerConfigSm> {
        void onPeerStatus(Bfd::Peer const& peer) override { sm().handlePeer(peer); }
    };
    struct MdlAppConfig : Mdl::Reactor<Bfd::AppConfig const, AppPeerConfigSm> {
        void onPeerConfig(Bfd::Peer const& peer) override { sm().handlePeer(peer); }
    };
    struct MdlSession : Mdl::Reactor<Bfd::BfdPeerStatus const, AppPeerConfigSm> {
        void onAttach() override { copyStates(); }
        void onStatus() override { copyStates(); }
        void onPeerState() override { copyStates(); }
        void copyStates();
    };

    // clang-format off
    MDL_STATE_MACHINE(AppPeerConfigSm,
        (watch, statusPeer, MdlStatusPeer),
        (hold, appStatus, Bfd::AppStatus),
        (watch, appConfig, MdlAppConfig))
    // clang-format on

    MDL_REACTOR_MAP(session, MdlSession)

    void handleInitialized() override;
    /// Starts or ends the copy of one peer's session, as the inputs now ask.
    void handlePeer(Bfd::Peer const&);
};

/// Provides the status of an application whose sessions run over VXLAN tunnels.
class VxlanTunnelPeerStatusManager : public Mdl::StateMachine {
    // clang-format off
    MDL_STATE_MACHINE(VxlanTunnelPeerStatusManager,
        (value, name, Mdl::Name),
        (hold, statusPeer, Bfd::StatusPeer const),
        (hold, appStatus, Bfd::AppStatus),
        (hold, appConfig, Bfd::VxlanTunnelAppConfig const))
    // clang-format on

    MDL_CHILD(appPeerConfigSm, AppPeerConfigSm)

    void handleInitialized() override;
};

}  // namespace BfdStatAgentLib
