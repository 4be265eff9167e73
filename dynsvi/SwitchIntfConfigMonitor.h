#pragma once

#include "models/Bridging.h"

namespace Vxlan {

/// The ports whose switchport settings the last uplink pass depended on.
class IntfIdList : public Mdl::Entity {
    // clang-format off
    MDL_ENTITY(IntfIdList, Mdl::Entity,
        (map, intfId, IntfId, Wirekit::IntfId, bool))
    // clang-format on
};

namespace VxlanDynSvi {

/// Arms the uplink pass when one port changes its mode or its native VLAN.
class SwitchIntfConfigSm : public Mdl::StateMachine {
    struct MdlSwitchIntfConfig : Mdl::Reactor<Bridging::SwitchIntfConfig const, SwitchIntfConfigSm> {
        void onSwitchportModeAndNativeVlan() override { sm().handleNativeVlan(); }
        void onNotifier() override { sm().handleNativeVlan(); }
    };

    // clang-format off
    MDL_STATE_MACHINE(SwitchIntfConfigSm,
        (watch, switchIntfConfig, MdlSwitchIntfConfig),
        (hold, uplinkPortClock, Mdl::Clock::NotifieeConst))
    // clang-format on

    static Wirekit::IntfId keyOf(Arguments const& arguments) { return arguments.switchIntfConfig->intfId(); }
    Wirekit::IntfId intfId() const { return switchIntfConfig()->intfId(); }

    void handleInitialized() override;
    void handleNativeVlan();
};

}  // namespace VxlanDynSvi

/// Keeps a watcher on every listed port that has a switchport configuration.
class SwitchIntfConfigMonitor : public Mdl::StateMachine {
    struct MdlIntfIdList : Mdl::Reactor<IntfIdList const, SwitchIntfConfigMonitor> {
        void onIntfId(Wirekit::IntfId const& port) override { sm().handleIntfIdList(port); }
    };
    struct MdlBridgingConfig : Mdl::Reactor<Bridging::Config const, SwitchIntfConfigMonitor> {
        void onSwitchIntfConfig(Wirekit::IntfId const& port) override { sm().handleSwitchIntfConfig(port); }
    };

    // clang-format off
    MDL_STATE_MACHINE(SwitchIntfConfigMonitor,
        (watch, intfIdList, MdlIntfIdList),  // empty when the monitor is created
        (watch, bridgingConfig, MdlBridgingConfig),
        (hold, uplinkPortClock, Mdl::Clock::NotifieeConst))
    // clang-format on

    MDL_CHILDREN(switchIntfConfigSm, Wirekit::IntfId, VxlanDynSvi::SwitchIntfConfigSm)

    void handleInitialized() override;

private:
    void handleIntfIdList(Wirekit::IntfId);
    void handleSwitchIntfConfig(Wirekit::IntfId);
    void updateWatcher(Wirekit::IntfId);
};

}  // namespace Vxlan
