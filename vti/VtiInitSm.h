/*
 * Declares a state machine that watches three configuration directories through one reactor each.
 * A notification about a single VTI goes to doCheckInputs, while one about a directory as a whole
 * goes to a handler that runs the same check on every key in it. The bridging configuration is
 * held just to be passed on to the machines.
 */
#pragma once

#include "models/Vxlan.h"

namespace Vxlan {

class VtiSm;

/// The gate: it has the supervisor serve a VTI exactly while the VTI has an entry in all three
/// configuration directories.
class VtiInitSm : public Mdl::StateMachine {
    // The keyed callback checks one VTI; the other two name no key, so they go through the whole
    // directory.
    struct MdlVtiConfigDir : Mdl::Reactor<VtiConfigDir const, VtiInitSm> {
        void onVtiConfig(Wirekit::IntfId const& vti) override { sm().doCheckInputs(vti); }
        void onVtiConfigmdlImmediate() override { sm().handleVtiConfig(); }
        void onNotifier() override { sm().handleVtiConfig(); }
    };
    struct MdlVxlanConfigDir : Mdl::Reactor<VxlanConfigDir const, VtiInitSm> {
        void onVxlanConfig(Wirekit::IntfId const& vti) override { sm().doCheckInputs(vti); }
        void onVxlanConfigmdlImmediate() override { sm().handleVxlanConfig(); }
        void onNotifier() override { sm().handleVxlanConfig(); }
    };
    struct MdlVxlanCounterConfigDir : Mdl::Reactor<VxlanCounterConfigDir const, VtiInitSm> {
        void onVxlanCounterConfig(Wirekit::IntfId const& vti) override { sm().doCheckInputs(vti); }
        void onVxlanCounterConfigmdlImmediate() override { sm().handleVxlanCounterConfig(); }
        void onNotifier() override { sm().handleVxlanCounterConfig(); }
    };

    // clang-format off
    MDL_STATE_MACHINE(VtiInitSm,
        (owner, vtiSm, VtiSm),
        (watch, vtiConfigDir, MdlVtiConfigDir),
        (watch, vxlanConfigDir, MdlVxlanConfigDir),
        (watch, vxlanCounterConfigDir, MdlVxlanCounterConfigDir),
        (hold, brConfig, Bridging::Config const))
    // clang-format on

    void handleInitialized() override;

private:
    void handleVtiConfig();
    void handleVxlanConfig();
    void handleVxlanCounterConfig();
    void doCheckInputs(Wirekit::IntfId vti);
    void removeStaleVtis();
    // Looks the entries up afresh and caches nothing, so the order in which they appear does not
    // matter.
    bool isConfigured(Wirekit::IntfId vti) const;
};

}  // namespace Vxlan
