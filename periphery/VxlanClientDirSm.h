#pragma once

#include "models/Vxlan.h"

namespace Vxlan {

/// Arbitrates between the VXLAN clients: data-path learning is on while all of them want it, and
/// the controller control plane while there is a client other than the controller service.
///
/// The outcome goes into the status of the first VTI. The machine is `initialized`, and clients
/// are registered, only while there is one.
class VxlanClientDirSm : public Mdl::StateMachine {
    struct MdlVxlanClientDir : Mdl::Reactor<Mdl::Dir const, VxlanClientDirSm> {
        void onEntityPtr(Mdl::Name const& name) override { sm().handleVxlanClient(name); }
    };
    struct MdlVxlanClientConfig : Mdl::Reactor<VxlanClientConfig const, VxlanClientDirSm> {
        void onAttach() override { handleVxlanDatapathLearning(); }
        void onNotifier() override { handleVxlanDatapathLearning(); }
        void onVxlanDatapathLearning() override { handleVxlanDatapathLearning(); }
        void onRetire() override { handleDel(); }

        bool wantsLearning() const { return notifier()->vxlanDatapathLearning(); }
        void handleVxlanDatapathLearning();
        void handleDel();
    };
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VxlanClientDirSm> {
        void onAttach() override { sm().handleVtiStatus(); }
        void onRetire() override { sm().handleVtiStatusDel(); }
    };

    // clang-format off
    MDL_STATE_MACHINE(VxlanClientDirSm,
        (watch, vxlanClientDir, MdlVxlanClientDir),
        (hold, vtiStatusDir, VtiStatusDir))
    // clang-format on

    MDL_REACTOR_MAP(vxlanClientConfig, MdlVxlanClientConfig)  // the registered clients
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)

    /// Leaves `initialized` to the VTIs' reactors.
    void handleInitialized() override {}

private:
    void handleVxlanClient();
    void handleVxlanClient(Mdl::Name const&);
    void handleVtiStatus();
    void handleVtiStatusDel();
    void maybeEnableControllerControlPlane();

    void arbitrate();
    void logOverruledClients() const;
    Mdl::Ptr<VtiStatus> firstVti() const;
};

}  // namespace Vxlan
