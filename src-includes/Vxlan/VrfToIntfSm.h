#pragma once

// The machines that keep the VRF interface map. Its entries outlive their VTI and the agent.

#include "agent/KeysByValue.h"
#include "models/Roux.h"
#include "models/Vxlan.h"

namespace Vxlan {

class VtiStatusDirSm;

/// Publishes, for each VRF that one VTI binds to a VNI, the VLAN interface that carries the VNI.
class VtiStatusSm : public Mdl::StateMachine {
    /// The indexes of the bindings are brought up to date before a handler hears of a change. Only a
    /// bound VRF looks a VNI's VLAN up, so the VLANs are indexed only while the VTI binds one.
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VtiStatusSm> {
        void onVrfToVniMap(L3::VrfName const& vrf) override {
            indexVrf(vrf);
            sm().handleVrfToVniMap(vrf);
        }
        void onVrfToVniMapmdlImmediate() override {
            index();
            sm().handleVrfToVniMap();
        }
        void onVlanToVniMap(Bridging::VlanId const& vlan) override {
            if (!vrfsByVni.empty()) vlansByVni.update(notifier()->vlanToVniMap(), vlan, &VniSourcePair::vni);
            sm().handleVlanToVniMap(vlan);
        }
        void onVlanToVniMapmdlImmediate() override { index(); }
        void onNotifier() override { index(); }
        void index();
        void indexVrf(L3::VrfName const&);
        void indexVlans();

        KeysByValue<L3::VrfName, VniOrNone> vrfsByVni;        // the bound VRFs by their VNI
        KeysByValue<Bridging::VlanId, VniOrNone> vlansByVni;  // the bound VLANs by their VNI, while a VRF is bound
    };

    // clang-format off
    MDL_STATE_MACHINE(VtiStatusSm,
        (watch, vtiStatus, MdlVtiStatus),
        (key, vtiIntfId, Wirekit::IntfId),
        (hold, vrfToIntfMap, Roux::VrfToIntfMap),
        (owner, vtiStatusDirSm, VtiStatusDirSm))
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

    /// The map that the VTIs' machines share, whose index gives the VRFs of each interface.
    struct MdlVrfToIntfMap : Mdl::Reactor<Roux::VrfToIntfMap, VtiStatusDirSm> {
        void onInjectIntf(L3::VrfName const& vrf) override { vrfsByIntf.update(notifier()->injectIntf(), vrf); }
        void onInjectIntfmdlImmediate() override { index(); }
        void onNotifier() override { index(); }
        void index() { vrfsByIntf.rebuild(notifier()->injectIntf()); }

        KeysByValue<L3::VrfName, Wirekit::IntfId> vrfsByIntf;
    };

    // clang-format off
    MDL_STATE_MACHINE(VtiStatusDirSm,
        (hold, vtiStatusDir, VtiStatusDir const),
        (watch, vrfToIntfMap, MdlVrfToIntfMap))
    // clang-format on

    MDL_CHILDREN(vtiStatusSm, Wirekit::IntfId, VtiStatusSm)
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)

    void handleInitialized() override;

    /// The VRFs to which the map gives each interface.
    KeysByValue<L3::VrfName, Wirekit::IntfId> const& vrfsByIntf() const { return vrfToIntfMapReactor()->vrfsByIntf; }
};

inline Wirekit::IntfId vlanToIntf(Bridging::VlanId vlan) {
    return Bridging::sviOf(vlan);
}

}  // namespace Vxlan
