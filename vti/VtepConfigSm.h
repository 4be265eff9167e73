#pragma once

#include "models/Mlag.h"
#include "models/Vxlan.h"
#include "vti/SwitchIntfConfigSm.h"

namespace Vxlan {

/// Follows what one controller source configures on one VTI. It copies the ARP and learning
/// settings, and arms the binding pass for whatever can change a binding.
class VtepConfigSm : public Mdl::StateMachine {
    struct MdlVtepConfig : Mdl::Reactor<VxlanController::VtepConfigV2 const, VtepConfigSm> {
        void onDataPathLearning() override { sm().handleDataPathLearning(); }
        void onVlanToVniMap(VxlanController::PortVlanPairV2 const& pair) override { sm().handleVlanToVniMap(pair); }
        void onVlanToVniMapmdlImmediate() override { sm().handleVlanToVniMap(); }
        void onBfdVni() override { sm().handleBfdVni(); }
        void onVniWithoutVlan(Vni const& vni) override { sm().handleVniWithoutVlan(vni); }
        void onArpSmacType() override { sm().handleArpSmacType(); }
        void onArpReplyRelay() override { sm().handleArpReplyRelay(); }
    };
    struct MdlBridgingConfig : Mdl::Reactor<Bridging::Config const, VtepConfigSm> {
        void onSwitchIntfConfig(Wirekit::IntfId const& intf) override { sm().handleSwitchIntfConfig(intf); }
        void onSwitchIntfConfigmdlImmediate() override { sm().handleSwitchIntfConfig(); }
    };
    struct MdlMlagStatus : Mdl::Reactor<Mlag::Status const, VtepConfigSm> {
        void onMlagState() override { sm().handleMlag(); }
    };
    struct MdlMlagConfig : Mdl::Reactor<Mlag::Config const, VtepConfigSm> {
        void onIntfConfig(Wirekit::IntfId const&) override { sm().handleMlag(); }
    };

    // clang-format off
    MDL_STATE_MACHINE(VtepConfigSm,
        (owner, vtiSm, VtiSm),
        (watch, vtepConfig, MdlVtepConfig),
        (watch, bridgingConfig, MdlBridgingConfig),
        (watch, mlagStatus, MdlMlagStatus),
        (watch, mlagConfig, MdlMlagConfig),
        (hold, vxlanStatus, VxlanStatus))  // may be null
    // clang-format on

    MDL_CHILDREN(switchIntfConfigSm, Wirekit::IntfId, SwitchIntfConfigSm)  // one per port that a binding means

    /// The VTI's interface name.
    Mdl::String8 port() const { return vtepConfig()->port(); }

    void handleInitialized() override;
    /// Gives the controller client's entry the controller's wish for data-path learning.
    void handleDataPathLearning();

private:
    void onRetire() override { doPrepareToDie(); }
    void doPrepareToDie();

    void handleArpSmacType();
    void handleArpReplyRelay();
    void handleBfdVni();
    void handleVniWithoutVlan(Vni);
    void handleVlanToVniMap();
    void handleVlanToVniMap(VxlanController::PortVlanPairV2 const&);
    void handleSwitchIntfConfig();
    void handleSwitchIntfConfig(Wirekit::IntfId);
    void handleMlag();

    void watchPort(Wirekit::IntfId);
    /// The local port that a pair means at present; the empty id when there is none.
    Wirekit::IntfId portOf(VxlanController::PortVlanPairV2 const&) const;
    /// Resolves the first pair of each port name, until `found` says so of one, which it returns.
    std::optional<VxlanController::PortVlanPairV2> findPairOfEachName(
        Mdl::FunctionRef<bool(VxlanController::PortVlanPairV2 const&, Wirekit::IntfId port)> found) const;
    std::optional<VxlanController::PortVlanPairV2> firstPairOn(Wirekit::IntfId) const;
    Wirekit::IntfId vti() const { return Wirekit::IntfId(port()); }
};

/// The interface that a controller means by `name`. A name that is none is reported to the operator.
std::optional<Wirekit::IntfId> parseControllerName(VtiSm const&, Mdl::String8 const& name);

}  // namespace Vxlan
