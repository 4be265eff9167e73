#pragma once

#include "agent/KeysByValue.h"
#include "models/Ip.h"
#include "models/Vxlan.h"

namespace Vxlan {

class VtiSm;
class VxlanConfigSm;

/// Serves one VTI. It creates the VTI's output entities, or takes over those of an earlier run,
/// keeps the status in step with the configuration and the source interface, decides whether the
/// VTI is up, and deletes the outputs when it is retired. Bindings are the binding pass's.
class VtiConfigSm : public Mdl::StateMachine {
    struct MdlVtiConfig : Mdl::Reactor<VtiConfig const, VtiConfigSm> {
        void onEnabledStateLocal() override { sm().handleEnabled(); }
        void onSrcIpIntf() override { sm().handleSrcIntf(); }
        void onFloodMcastGrp() override { sm().handleFloodMcastGrp(); }
        void onVlanToGroup(Bridging::VlanId const& vlan) override { sm().handleVlanToGroup(vlan); }
        void onVlanToGroupmdlImmediate() override { sm().handleVlanToGroup(); }
        void onMcastGrpDecap(Wirekit::IpAddr const& group) override { sm().handleMcastGrpDecap(group); }
        void onMcastGrpDecapmdlImmediate() override { sm().handleMcastGrpDecap(); }
        void onVlanToVniMap(Bridging::VlanId const& vlan) override { sm().handleVlanToVniMap(vlan); }
        void onVlanToVniMapmdlImmediate() override { sm().handleVlanToVniMap(); }
        void onVrfToVniMap(L3::VrfName const& vrf) override { sm().handleVrfToVniMap(vrf); }
        void onVrfToVniMapmdlImmediate() override { sm().handleVrfToVniMap(); }
        void onUdpPort() override { sm().handleUdpPort(); }
        void onControllerClientMode() override { sm().handleControllerClientMode(); }
        void onZephiDataPathLearning() override { sm().handleZephiDataPathLearningMode(); }
        void onTtl() override { sm().handleTtl(); }
        void onArpReplyRelay() override { sm().handleArpRelay(); }
        void onArpLocalAddress() override { sm().handleArpLocalAddress(); }
        void onNotifier() override;
    };
    struct MdlBrConfig : Mdl::Reactor<Bridging::Config const, VtiConfigSm> {
        void onBridgeMacAddr() override { sm().handleBridgeMacAddr(); }
        void onNotifier() override { sm().handleBridgeMacAddr(); }
    };
    /// The index of the bound VRFs is brought up to date before a handler hears of a change.
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus, VtiConfigSm> {
        void onOperStatus() override { sm().handleOperStatus(); }
        void onVrfToVniMap(L3::VrfName const& vrf) override {
            vrfsByVni.update(notifier()->vrfToVniMap(), vrf);
            sm().handleVrfToVniStatus(vrf);
        }
        void onVrfToVniMapmdlImmediate() override {
            vrfsByVni.rebuild(notifier()->vrfToVniMap());
            sm().handleVrfToVniStatus();
        }
        void onControllerControlPlane() override { sm().doUpdateVtiOperStatus(); }
        void onNotifier() override;

        KeysByValue<L3::VrfName, VniOrNone> vrfsByVni;  // the status's VRFs by the VNI that it binds them to
    };
    struct MdlSrcIntfStatus : Mdl::Reactor<Ip::IpIntfStatus const, VtiConfigSm> {
        void onActiveAddrWithMask() override { sm().updateLocalVtepAddr(); }
        void onActiveSecondaryWithMask(Wirekit::IpAddrWithMask const& addr) override { sm().updateAnygwVtepAddr(addr); }
        void onActiveSecondaryWithMaskmdlImmediate() override { sm().updateAnygwVtepAddr(); }
    };

    // clang-format off
    MDL_STATE_MACHINE(VtiConfigSm,
        (key, intfId, Wirekit::IntfId),
        (watch, vtiConfig, MdlVtiConfig),
        (watch, brConfig, MdlBrConfig),
        (owner, vtiSm, VtiSm))
    // clang-format on

    MDL_INPUT(srcIntfStatus, MdlSrcIntfStatus)  // null while the source interface has no IP status

    // The outputs. They are held from the first pass on, so none is ever missing under a handler,
    // whatever becomes of its directory entry.
    MDL_INPUT(vtiStatus, MdlVtiStatus)
    MDL_FIELD(vxlanStatus, Mdl::Ptr<VxlanStatus>)
    MDL_FIELD(switchIntfConfig, Mdl::Ptr<Bridging::Input::SwitchIntfConfig>)
    MDL_FIELD(vniToVlanMap, Mdl::Ptr<VniToVlanMap>)
    MDL_FIELD(lRTransitVni, Mdl::Ptr<LRTransitVni>)

    MDL_CHILD(vxlanConfigSm, VxlanConfigSm)

    void handleInitialized() override;
    void handleIpIntfStatus(Wirekit::IntfId srcIntfId);
    void handleArpRelay();

    /// Whoever changes an input of the operational rule calls this afterwards.
    void doUpdateVtiOperStatus();

    /// The flood group due to a bound VLAN: its own, else the VTI's, else 0.0.0.0.
    Wirekit::IpAddr floodGroupOf(Bridging::VlanId) const;

    /// The first VRF, in key order, that the status binds to the VNI.
    std::optional<L3::VrfName> vrfBoundTo(VniOrNone) const;

private:
    void onRetire() override { doPrepareToDie(); }
    void doPrepareToDie();
    /// Writes again what this VTI writes for the whole switch, as it would when new.
    void takeUpSwitchOutputs();

    void takeOverStatus();
    void joinBridging();
    void handleSrcIntf();
    void followSrcIntfStatus();
    void updateVtepAddrs();
    void updateLocalVtepAddr();
    void updateAnygwVtepAddr(Wirekit::IpAddrWithMask const& changed = {});
    void handleEnabled();
    void handleTtl();
    void handleUdpPort();
    void handleArpLocalAddress();
    void handleBridgeMacAddr();
    void handleVlanToVniMap();
    void handleVlanToVniMap(Bridging::VlanId);
    void handleOperStatus();
    bool hasReasonToCarryTraffic() const;

    // VtiConfigSmMulticast.cpp
    void handleFloodMcastGrp();
    void handleVlanToGroup();
    void handleVlanToGroup(Bridging::VlanId);
    void handleMcastGrpDecap();
    void handleMcastGrpDecap(Wirekit::IpAddr group);
    void updateFloodGroup(Bridging::VlanId);

    // VtiConfigSmVrf.cpp
    void handleVrfToVniMap();
    void handleVrfToVniMap(L3::VrfName const&);
    void handleVrfToVniStatus();
    void handleVrfToVniStatus(L3::VrfName const&);
    void withdrawRequest(VniOrNone);

    // VtiConfigSmClientMode.cpp
    void handleControllerClientMode();
    void handleZephiDataPathLearningMode();
    bool controllerWantsArpRelay() const;
};

}  // namespace Vxlan
