#pragma once

#include "models/Vxlan.h"

namespace Vxlan {

class VtiConfigSm;
class VxlanConfigFloodSm;

/// Keeps a VTI's flood machine in existence exactly while the VTI is not a controller client.
class VxlanConfigSm : public Mdl::StateMachine {
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VxlanConfigSm> {
        void onControllerClientMode() override { sm().handleControllerClientMode(); }
        void onNotifier() override { sm().handleControllerClientMode(); }
    };

    // clang-format off
    MDL_STATE_MACHINE(VxlanConfigSm,
        (watch, vtiStatus, MdlVtiStatus),
        (hold, vxlanConfig, VxlanConfig const),
        (hold, vxlanCounterConfig, VxlanCounterConfig const),
        (hold, vxlanStatus, VxlanStatus),
        (owner, vtiConfigSm, VtiConfigSm))
    // clang-format on

    MDL_CHILD(vxlanConfigFloodSm, VxlanConfigFloodSm)

    void handleInitialized() override;

private:
    void handleControllerClientMode();
};

}  // namespace Vxlan
