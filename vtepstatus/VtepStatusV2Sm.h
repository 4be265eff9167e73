#pragma once

#include "vtepstatus/VtepConfigDirBfdSm.h"

namespace Vxlan {

/// The VTEP status supervisor. It keeps, for the controller, a record of each VTI, and runs BFD for
/// the controller source that it heard of last.
class VtepStatusV2Sm : public Mdl::StateMachine {
    struct MdlDynVtepConfigDir : Mdl::Reactor<Mdl::Dir const, VtepStatusV2Sm> {
        void onEntityPtr(Mdl::Name const& name) override { sm().handleDynVtepConfigEntry(name); }
        void onEntityPtrmdlImmediate() override { sm().handleDynVtepConfigEntry(); }
    };
    using MdlVtepConfigDirV2 = Mdl::Reactor<VxlanController::VtepConfigDirV2 const, VtepStatusV2Sm>;
    struct MdlVtepStatusDirV2 : Mdl::Reactor<VxlanController::VtepStatusDirV2, VtepStatusV2Sm> {
        void onVtepStatusV2(Mdl::Name const& name) override { sm().handleVtepStatusV2(name); }
    };
    /// A new BFD VNI may end up on the old one's VLAN, in which case the VTI's status shows no change.
    struct MdlVtepConfig : Mdl::Reactor<VxlanController::VtepConfigV2 const, VtepStatusV2Sm> {
        void onAttach() override { sm().handleBfdVni(); }
        void onNotifier() override { sm().handleBfdVni(); }
        void onBfdVni() override { sm().handleBfdVni(); }
        void onRetire() override { sm().handleBfdVni(); }
    };

public:
    /// Writes one VTI's record, but for its BFD peers and its VNI-to-VLAN map, and passes on to BFD
    /// the changes that concern it.
    class MdlVtiStatus : public Mdl::Reactor<VtiStatus const, VtepStatusV2Sm> {
        struct MdlMlagStatus : Mdl::Reactor<Mlag::Status const, MdlVtiStatus> {
            void onMlagState() override { sm().handleMlagState(); }
        };
        struct MdlMlagVxlanStatus : Mdl::Reactor<Mlag::VxlanStatus const, MdlVtiStatus> {
            void onBfdSupported() override { sm().handleBfdSupported(); }
        };
        struct MdlBridgingConfig : Mdl::Reactor<Bridging::Config const, MdlVtiStatus> {
            void onBridgeMacAddr() override {
                sm().setBfdLocalMac();
                sm().handleBridgeMac();
            }
        };
        struct MdlBridgingHwCapabilities : Mdl::Reactor<Bridging::HwCapabilities const, MdlVtiStatus> {
            void onVxlanRoutingSupported() override { sm().handleVxlanRoutingOrLogicalRouterSupported(); }
            void onOverlayEcmpSupported() override { sm().handleOverlayEcmpSupported(); }
            void onVxlanBfdSupported() override { sm().handleBfdSupported(); }
            void onVxlanLogicalRouterSupported() override { sm().handleVxlanRoutingOrLogicalRouterSupported(); }
        };

        MDL_INPUT(mlagStatus, MdlMlagStatus)
        MDL_INPUT(mlagVxlanStatus, MdlMlagVxlanStatus)
        MDL_INPUT(bridgingConfig, MdlBridgingConfig)
        MDL_INPUT(bridgingHwCapabilities, MdlBridgingHwCapabilities)
        MDL_FIELD(vtepName, Mdl::Name)

        void onAttach() override { handleInitialized(); }
        void onNotifier() override;
        void onOperStatus() override { handleOperStatus(); }
        void onLinkStatus() override { handleLinkStatus(); }
        void onLocalVtepAddr() override { handleLocalVtepAddr(); }
        void onAnyGwVtepAddr() override { handleAnygwVtepAddr(); }
        void onUdpPort() override { updateBfdTunnels(); }
        void onControllerClientMode() override { handleControllerClientMode(); }
        void onBfdVlan() override { handleBfdVlan(); }
        void onRetire() override { cleanup(); }

        Wirekit::IntfId intfId() const { return notifier()->intfId(); }

        /// The record shows the controller's BFD VNI while the VTI has a VLAN for it.
        void advertiseBfdVni();
        /// Somebody has deleted the record of a VTI that is still there.
        void rewriteRecord();

    private:
        void handleInitialized();
        void handleLocalVtepAddr();
        void handleAnygwVtepAddr();
        void handleLinkStatus();
        void handleBridgeMac();
        void handleMlagState();
        void handleBfdSupported();
        void handleVxlanRoutingOrLogicalRouterSupported();
        void handleOverlayEcmpSupported();
        void handleControllerClientMode();
        void handleOperStatus();
        void handleBfdVlan();
        void cleanup();

        void setBfdLocalMac();
        void setBfdSupported();
        void setCapability(VxlanController::VtepCapabilityV2 bits, bool present);
        void testBfdReadiness(char const* traceLabel);
        void updateBfdTunnels();

        /// Made anew if somebody has deleted it.
        Mdl::Ptr<VxlanController::VtepStatusV2> record() const;
    };

    // clang-format off
    MDL_STATE_MACHINE(VtepStatusV2Sm,
        (hold, vtiStatusDir, VtiStatusDir),
        (watch, vtepStatusDirV2, MdlVtepStatusDirV2),
        (hold, bridgingConfig, Bridging::Config const),
        (watch, dynVtepConfigDir, MdlDynVtepConfigDir),  // an entry per controller source
        (hold, bfdTunnelAppConfig, Bfd::VxlanTunnelAppConfig),
        (hold, bfdStatusPeer, Bfd::StatusPeer const),
        (hold, bridgingHwCapabilities, Bridging::HwCapabilities const),
        (hold, mlagStatus, Mlag::Status const),
        (hold, mlagVxlanStatus, Mlag::VxlanStatus const),
        (hold, bfdVniConfig, VniSviConfig))
    // clang-format on

    MDL_INPUT(vtepConfigDirV2, MdlVtepConfigDirV2)  // the current source; null when there is none
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)
    MDL_REACTORS(vtepConfig, MdlVtepConfig, vtepConfigDirV2, VxlanController::VtepConfigDirV2::VtepConfigEntries)
    MDL_CHILDREN(vtepConfigDirBfdSm, Mdl::Name, VtepConfigDirBfdSm)  // at most one

    void handleInitialized() override;

private:
    void handleDynVtepConfigEntry();
    void handleDynVtepConfigEntry(Mdl::Name const& name);
    void handleBfdVni();
    void handleVtepStatusV2(Mdl::Name const& name);

    void adoptSource(Mdl::Name const& name, Mdl::Ptr<VxlanController::VtepConfigDirV2 const> const&);
    void dropSource(Mdl::Name const& name);
    void removeStaleRecords();
    void removeStaleSessions();
    void programFabric(Bridging::VlanIdOrNone bfdVlan);

    /// The reactor that looks after BFD for the record of that name; null when none does.
    Mdl::Ptr<VtepConfigDirBfdSm::MdlVtepConfig> bfdOf(Mdl::Name const& vtepName) const;
};

}  // namespace Vxlan
