#pragma once

#include "vnistatus/VlanToVniStatusMap.h"

namespace Vxlan {

/// Joins one VTI's VNI-to-VLAN map with the VNI status directory, so that a VLAN leads straight to
/// its record. Given a null input it stays idle. The output's entries stay when it is retired.
class VlanToVniStatusCollationSm : public Mdl::StateMachine {
    struct MdlVniToVlan : Mdl::Reactor<VniToVlanMap const, VlanToVniStatusCollationSm> {
        void onNotifier() override { sm().handleVniToVlanMap(); }
        void onVniToVlanMap(Vni const& vni) override { sm().handleVniToVlanMap(vni); }
        void onVniToVlanMapmdlImmediate() override { sm().handleVniToVlanMap(); }
    };
    struct MdlVniStatusDirV2 : Mdl::Reactor<VxlanController::VniStatusDirV2, VlanToVniStatusCollationSm> {
        void onNotifier() override { sm().handleVniStatusV2(); }
        void onVniStatusV2(Vni const& vni) override { sm().handleVniStatusV2(vni); }
        void onVniStatusV2mdlImmediate() override { sm().handleVniStatusV2(); }
    };

    // clang-format off
    MDL_STATE_MACHINE(VlanToVniStatusCollationSm,
        (key, intfId, Wirekit::IntfId),
        (watch, vniToVlan, MdlVniToVlan),
        (watch, vniStatusDirV2, MdlVniStatusDirV2),
        (hold, vlanToVniStatus, VlanToVniStatusMap))
    // clang-format on

    /// The VLAN under which each VNI was last handled.
    MDL_COLLECTION(shadowVniToVlan, Vni, Bridging::VlanIdOrNone)

    void handleInitialized() override;

private:
    void handleVniToVlanMap();
    void handleVniToVlanMap(Vni);
    void handleVniStatusV2();
    void handleVniStatusV2(Vni);
    void updateEntry(Vni, Bridging::VlanId);
    void removeEntry(Vni, Bridging::VlanId);
    void removeUnexpectedEntries();
};

}  // namespace Vxlan
