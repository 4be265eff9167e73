#pragma once

#include "vti/VtepConfigSm.h"

namespace Vxlan {

/// Follows one controller source: it keeps a `VtepConfigSm` for each VTI that is a controller
/// client and that the source configures. The source's bindings count exactly while that exists.
class VtepConfigDirSm : public Mdl::StateMachine {
    struct MdlVtepConfigDir : Mdl::Reactor<VxlanController::VtepConfigDirV2 const, VtepConfigDirSm> {
        void onVtepConfig(Mdl::String8 const& vti) override { sm().handleVtepConfig(vti); }
        void onVtepConfigmdlImmediate() override { sm().handleVtepConfig(); }
    };

public:
    struct VtiStatusSm : Mdl::Reactor<VtiStatus const, VtepConfigDirSm> {
        MDL_CHILD(vtepConfigSm, VtepConfigSm)

        void onAttach() override { handleInitialized(); }
        void onControllerClientMode() override { handleControllerClientMode(); }
        void onRetire() override { doPrepareToDie(); }

        Wirekit::IntfId intfId() const { return notifier()->intfId(); }
        void handleInitialized();
        void handleControllerClientMode();
        void doPrepareToDie();
    };

    // clang-format off
    MDL_STATE_MACHINE(VtepConfigDirSm,
        (key, name, Mdl::Name),
        (watch, vtepConfigDir, MdlVtepConfigDir),
        (hold, vtiStatusDir, VtiStatusDir const),
        (owner, vtiSm, VtiSm))
    // clang-format on

    MDL_REACTORS(vtiStatus, VtiStatusSm, vtiStatusDir, VtiStatusDir::VtiStatusEntries)

    void handleInitialized() override;
    void doPrepareToDie();

private:
    void handleVtepConfig();
    void handleVtepConfig(Mdl::String8 const& vtiName);
};

}  // namespace Vxlan
