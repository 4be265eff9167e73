#pragma once

#include "models/Bridging.h"

namespace Vxlan {

class VtiSm;

/// Arms the binding pass when a port that a controller binds changes its mode or its access VLAN.
class SwitchIntfConfigSm : public Mdl::StateMachine {
    struct MdlSwitchIntfConfig : Mdl::Reactor<Bridging::SwitchIntfConfig const, SwitchIntfConfigSm> {
        void onSwitchportModeAndNativeVlan() override { sm().handleNativeVlan(); }
    };

    // clang-format off
    MDL_STATE_MACHINE(SwitchIntfConfigSm,
        (owner, vtiSm, VtiSm),
        (watch, switchIntfConfig, MdlSwitchIntfConfig))
    // clang-format on

    static Wirekit::IntfId keyOf(Arguments const& arguments) { return arguments.switchIntfConfig->intfId(); }

    void handleInitialized() override;

private:
    void handleNativeVlan();
};

}  // namespace Vxlan
