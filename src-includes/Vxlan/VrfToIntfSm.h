#pragma once

// The machines that keep the VRF interface map. Its entries outlive their VTI and the agent.

#include "models/Roux.h"
#include "models/Vxlan.h"

namespace Vxlan {

/// Publishes, for each VRF that one VTI binds to a VNI, the VLAN interface that carries the VNI.
class VtiStatusSm : public Mdl::StateMachine {
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VtiStatusSm> {
        void onVrfToVniMap(L3::VrfName const& vrf) override { sm().handleVrfToVniMap(vrf); }
        void onVrfToVniMapmdlImmediate() override { sm().handleVrfToVniMap(); }
        void onVlanToVniMap(Bridging::VlanId const& vlan) override { sm().handleVlanToVniMap(vlan); }
    };

    // clang-format off
    MDL_STATE_MACHINE(VtiStatusSm,
        (watch, vtiStatus, MdlVtiStatus),
        (key, vtiIntfId, Wirekit::IntfId),
        (hold, vrfToIntfMap, Roux::VrfToIntfMap))
    // clang-format on

    void handleInitialized() override;
    /// Leaves alone the entries of VRFs that the VTI does not bind.
    void handleVrfToVniMap();

private:
    void handleVrfToVniMap(L3::VrfName const&);
    void handleVlanToVniMap(Bridging::VlanId);
};

/// Keeps a `VtiStatusSm` for each VTI status.
class VtiStatusDirSm : public Mdl::StateMachine {
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VtiStatusDirSm> {
        void onAttach() override { handleInitialized(); }
        void onRetire() override { doCleanup(); }

        Wirekit::IntfId intfId() const { return notifier()->intfId(); }
        void handleInitialized();
        void doCleanup();
    };

    // clang-format off
    MDL_STATE_MACHINE(VtiStatusDirSm,
        (hold, vtiStatusDir, VtiStatusDir const),
        (hold, vrfToIntfMap, Roux::VrfToIntfMap))
    // clang-format on

    MDL_CHILDREN(vtiStatusSm, Wirekit::IntfId, VtiStatusSm)
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)

    void handleInitialized() override;
};

inline Wirekit::IntfId vlanToIntf(Bridging::VlanId vlan) {
    return Bridging::sviOf(vlan);
}

}  // namespace Vxlan
