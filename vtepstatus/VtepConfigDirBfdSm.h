#pragma once

#include "models/BfdStatAgentLib.h"
#include "models/Mlag.h"
#include "models/Vxlan.h"
#include "vtepstatus/BfdPeerStatusSm.h"

namespace Vxlan {

/// The BFD tunnel supervisor: it runs BFD to the remote VTEPs that one controller source names.
///
/// The switch has one BFD VNI request and one set of tunnels, so of several VTEP configurations
/// only one is served. The reactors of the others stay uninitialized until that one has gone.
class VtepConfigDirBfdSm : public Mdl::StateMachine {
public:
    /// Serves one VTEP configuration. While the VTI is ready for BFD it requests a VLAN for the BFD
    /// VNI and asks the BFD agent for a session per remote VTEP. An MLAG secondary runs no sessions,
    /// and reports those of its MLAG peer.
    class MdlVtepConfig : public Mdl::Reactor<VxlanController::VtepConfigV2 const, VtepConfigDirBfdSm> {
        struct MdlMlagStatus : Mdl::Reactor<Mlag::Status const, MdlVtepConfig> {
            void onMlagState() override { sm().handleMlagState(); }
        };
        struct MdlMlagVxlanStatus : Mdl::Reactor<Mlag::VxlanStatus const, MdlVtepConfig> {
            void onBfdPeerStatus(Wirekit::IpAddr const& ip) override { sm().handleMlagBfdPeerStatus(ip); }
            void onBfdPeerStatusmdlImmediate() override { sm().handleMlagBfdPeerStatus(); }
        };

        MDL_INPUT(mlagStatus, MdlMlagStatus)
        MDL_INPUT(mlagVxlanStatus, MdlMlagVxlanStatus)
        MDL_FIELD(intfId, Wirekit::IntfId)  // the VTI, exactly while the BFD VNI is requested
        MDL_FIELD(bfdPeerStatus, Mdl::Ptr<Bfd::AppStatus>)
        MDL_CHILD(bfdPeerStatusMgrSm, BfdStatAgentLib::VxlanTunnelPeerStatusManager)
        MDL_CHILD(bfdPeerStatusSm, BfdPeerStatusSm)

        void onAttach() override;
        void onNotifier() override;
        void onBfdVni() override { handleBfdVni(); }
        void onBfdPeerConfig(Wirekit::IpAddr const& ip) override { handleBfdPeerConfig(ip); }
        void onBfdPeerConfigmdlImmediate() override { handleBfdPeerConfig(); }
        void onRetire() override;

        /// The VTI's interface name.
        Mdl::String8 port() const { return notifier()->port(); }

        void handleInitialized();
        /// The readiness test. Whatever it decides, it ends with a pass over the peers.
        void doMaybeInitBfd();
        void handleBfdPeerConfig();
        void handleMlagBfdPeerStatus();
        void cleanup();

    private:
        void handleMlagState();
        void handleBfdVni();
        void handleBfdPeerConfig(Wirekit::IpAddr);
        void handleMlagBfdPeerStatus(Wirekit::IpAddr);

        bool mayBeServed() const;
        bool namesAVti() const;
        void giveWay();
        /// The VTI if it is ready for BFD, else the empty id.
        Wirekit::IntfId readyVti() const;
        /// Sets `intfId` and the BFD VNI request, which the empty id withdraws.
        void setUpFor(Wirekit::IntfId vti);

        bool mlagSettled() const;
        bool mirrorsMlagPeer() const;
        bool wantsPeer(Wirekit::IpAddr) const;
        bool canBuildTunnels() const;
        Bfd::VxlanTunnel tunnelTo(VxlanController::BfdPeerConfigV2 const&) const;
        void configurePeer(VxlanController::BfdPeerConfigV2 const&);
        void withdrawPeer(Wirekit::IpAddr);
        void removeStalePeers();
        void removeStaleStatuses();
        void deleteStatus(Wirekit::IpAddr);

        /// Null only if somebody else has deleted it.
        Mdl::Ptr<VxlanController::VtepStatusV2> record() const { return sm().vtepStatusDir()->vtepStatusV2(port()); }
    };

    // clang-format off
    MDL_STATE_MACHINE(VtepConfigDirBfdSm,
        (key, name, Mdl::Name),
        (hold, vtepConfigDir, VxlanController::VtepConfigDirV2 const),
        (hold, vtiStatusDir, VtiStatusDir),
        (hold, vtepStatusDir, VxlanController::VtepStatusDirV2),
        (hold, bfdTunnelAppConfig, Bfd::VxlanTunnelAppConfig),
        (hold, bfdStatusPeer, Bfd::StatusPeer const),
        (hold, bridgingConfig, Bridging::Config const),
        (hold, bridgingHwCapabilities, Bridging::HwCapabilities const),
        (hold, mlagStatus, Mlag::Status const),
        (hold, mlagVxlanStatus, Mlag::VxlanStatus const),
        (hold, bfdVniConfig, VniSviConfig))
    // clang-format on

    MDL_REACTORS(vtepConfig, MdlVtepConfig, vtepConfigDir, VxlanController::VtepConfigDirV2::VtepConfigEntries)

    void handleInitialized() override;
    /// Withdraws what the reactors have written, and leaves them in place.
    void cleanup();

private:
    void handleVtepConfig(Mdl::String8 const& port);
    void startWaitingReactors();
};

}  // namespace Vxlan
