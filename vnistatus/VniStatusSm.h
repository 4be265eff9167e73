#pragma once

#include "vnistatus/VniStatusV2Sm.h"

namespace Vxlan {

/// Has the status of each VNI published while some VTI is a controller client and the switch is
/// not the MLAG secondary. Published or not, it copies each VTI's VNI-to-VLAN map into the VTI's
/// VTEP status record. What has been written stays when it is retired.
class VniStatusSm : public Mdl::StateMachine {
    struct MdlMlagStatus : Mdl::Reactor<Mlag::Status const, VniStatusSm> {
        void onMlagState() override { sm().evaluateVniStatusPublishing(); }
        void onNotifier() override { sm().evaluateVniStatusPublishing(); }
    };

    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VniStatusSm> {
        void onAttach() override { handleInitialized(); }
        void onNotifier() override { handleControllerClientMode(); }
        void onControllerClientMode() override { handleControllerClientMode(); }
        void onRetire() override;

        void handleInitialized();
        void handleControllerClientMode();
    };

    /// The VTEP status record is not ours to create: a pair that changes while it is missing is skipped.
    struct MdlVniToVlanMap : Mdl::Reactor<VniToVlanMap const, VniStatusSm> {
        MDL_FIELD(vtepName, Mdl::Name)

        void onAttach() override { handleInitialized(); }
        void onNotifier() override { handleVniToVlanMap(); }
        void onVniToVlanMap(Vni const& vni) override { handleVniToVlanMap(vni); }
        void onVniToVlanMapmdlImmediate() override { handleVniToVlanMap(); }
        void onRetire() override { handleDel(); }

        void handleInitialized();
        void handleVniToVlanMap();
        void handleVniToVlanMap(Vni);
        void handleDel();
        Mdl::Ptr<VxlanController::VtepStatusV2> vtepStatus() const;
    };

    struct MdlVtepStatusDirV2 : Mdl::Reactor<VxlanController::VtepStatusDirV2, VniStatusSm> {
        void onVtepStatusV2(Mdl::Name const& name) override { sm().handleVtepStatusV2(name); }
    };

    // clang-format off
    MDL_STATE_MACHINE(VniStatusSm,
        (hold, vtiStatusDir, VtiStatusDir const),
        (hold, vniStatusDirV2, VxlanController::VniStatusDirV2),
        (hold, bridgingStatus, Bridging::Status const),
        (hold, bridgingConfig, Bridging::Config const),
        (hold, ipStatus, Ip::Status const),
        (hold, fhrpAnygwMacStatus, Routing::Fhrp::VirtualRouterMacStatus const),
        (hold, vniToVlanMaps, VniToVlanMaps const),
        (watch, mlagStatus, MdlMlagStatus),
        (watch, vtepStatusDirV2, MdlVtepStatusDirV2),
        (hold, fhrpStatusV4, Routing::Fhrp::StatusV4 const),
        (hold, arpStatus, Arp::Table::Status const),
        (hold, controllerVniBaseDir, Mdl::Dir const))
    // clang-format on

    MDL_CHILD(vniStatusV2Sm, VniStatusV2Sm)
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)
    MDL_REACTORS(vniToVlanMap, MdlVniToVlanMap, vniToVlanMaps, VniToVlanMaps::VtiVniToVlanMapEntries)

    void handleInitialized() override;
    void evaluateVniStatusPublishing();

private:
    bool shouldPublish() const;
    void handleVtepStatusV2(Mdl::Name const& name);
};

}  // namespace Vxlan
