#pragma once

#include <algorithm>

#include "models/Vxlan.h"

namespace Vxlan {

class VtiConfigSm;

/// Gives each bound VLAN of one VTI its flood list, its learning restriction and its time of
/// counter clearing. A VLAN's own list or restriction replaces the VTI's. What it has written
/// stays when it is retired.
class VxlanConfigFloodSm : public Mdl::StateMachine {
    using VlanId = Bridging::VlanId;

    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VxlanConfigFloodSm> {
        void onVlanToVniMap(VlanId const& vlan) override { sm().handleVlanToVniMap(vlan); }
        void onVlanToVniMapmdlImmediate() override { sm().handleVlanToVniMap(); }
    };
    struct MdlVxlanConfig : Mdl::Reactor<VxlanConfig const, VxlanConfigFloodSm> {
        void onFloodVtepList(Wirekit::IpAddr const& vtep) override { sm().handleFloodVtepListByAddr(vtep); }
        void onFloodVtepListmdlImmediate() override { sm().handleFloodVtepList(); }
        void onLearnFrom() override { sm().handleLearnFrom(); }
        void onLearnPrefixList(VtepPrefix const& prefix) override { sm().handleLearnPrefixList(prefix); }
        void onLearnPrefixListmdlImmediate() override { sm().handleLearnPrefixList(); }
        void onVlanToLearnRestrict(VlanId const& vlan) override { sm().handleVlanToLearnRestrict(vlan); }
        void onVlanToLearnRestrictmdlImmediate() override { sm().handleVlanToLearnRestrict(); }
    };
    struct MdlVxlanCounterConfig : Mdl::Reactor<VxlanCounterConfig const, VxlanConfigFloodSm> {
        void onVlanToClearCounterRequestTime(VlanId const& vlan) override {
            sm().handleVlanToClearCounterRequestTime(vlan);
        }
        void onVlanToClearCounterRequestTimemdlImmediate() override { sm().handleVlanToClearCounterRequestTime(); }
    };

    /// Follows one VLAN's own flood list.
    struct MdlRemoteVtepAddrSm : Mdl::Reactor<VtepList const, VxlanConfigFloodSm> {
        void onAttach() override { handleInitialized(); }
        void onRemoteVtepAddr(Wirekit::IpAddr const& vtep) override { handleRemoteVtepAddr(vtep); }
        void onRemoteVtepAddrmdlImmediate() override { handleRemoteVtepAddr(); }
        void onRetire() override { doPrepareToDie(); }

        void handleInitialized();
        void handleRemoteVtepAddr();
        void handleRemoteVtepAddr(Wirekit::IpAddr vtep);
        void doPrepareToDie();
        VlanId vlan() const { return notifier()->vlanId(); }
    };

    /// Follows one VLAN's own learning restriction.
    struct MdlVlanToLearnRestrictSm : Mdl::Reactor<LearnRestrict const, VxlanConfigFloodSm> {
        void onAttach() override { handleInitialized(); }
        void onLearnFrom() override { handleLearnFrom(); }
        void onPrefixList(VtepPrefix const& prefix) override { handlePrefixList(prefix); }
        void onPrefixListmdlImmediate() override { handlePrefixList(); }
        void onRetire() override { doPrepareToDie(); }

        void handleInitialized();
        void handleLearnFrom();
        void handlePrefixList();
        void handlePrefixList(VtepPrefix const&);
        void doPrepareToDie();
        VlanId vlan() const { return notifier()->vlanId(); }
    };

    // clang-format off
    MDL_STATE_MACHINE(VxlanConfigFloodSm,
        (watch, vtiStatus, MdlVtiStatus),
        (watch, vxlanConfig, MdlVxlanConfig),
        (watch, vxlanCounterConfig, MdlVxlanCounterConfig),
        (hold, vxlanStatus, VxlanStatus),
        (owner, vtiConfigSm, VtiConfigSm))
    // clang-format on

    MDL_REACTORS(remoteVtepAddrSm, MdlRemoteVtepAddrSm, vxlanConfig, VxlanConfig::VlanToVtepListEntries)
    MDL_REACTORS(vlanToLearnRestrictSm, MdlVlanToLearnRestrictSm, vxlanConfig, VxlanConfig::VlanToLearnRestrictEntries)

    void handleInitialized() override;

private:
    bool isMapped(VlanId vlan) const { return vtiStatus()->isMapped(vlan); }
    auto mappedVlans() const { return vtiStatus()->vlanToVniMap().keys(); }

    void handleVlanToVniMap();
    void handleVlanToVniMap(VlanId);
    void handleFloodVtepList();
    void handleFloodVtepList(VlanId);
    void handleFloodVtepListByAddr(Wirekit::IpAddr vtep);
    void copyFloodList(VlanId, Mdl::View<Wirekit::IpAddr, bool> const& configured);
    void updateFloodAddress(VlanId, Wirekit::IpAddr vtep, bool held);

    // VxlanConfigFloodSmLearning.cpp
    void handleLearnFrom();
    void handleLearnPrefixList();
    void handleLearnPrefixList(VtepPrefix const&);
    void handleVlanToLearnRestrict();
    void handleVlanToLearnRestrict(VlanId);
    void handleVlanToClearCounterRequestTime();
    void handleVlanToClearCounterRequestTime(VlanId);
    void updateLearnMode(VlanId);
    void updateLearnPrefix(VlanId, VtepPrefix const&, bool held);
    Mdl::Ptr<LearnRestrict> learnStatusIs(VlanId);
};

/// Whether a configured list of addresses or prefixes holds a key. An entry set False counts as
/// absent, whether one key is handled or the whole list.
template <class Key>
bool isHeld(Mdl::View<Key, bool> const& configured, Key const& key) {
    return configured.get(key);
}

template <class Key>
bool holdsAny(Mdl::View<Key, bool> const& configured) {
    return std::ranges::any_of(configured.keys(), [&](Key const& key) { return isHeld(configured, key); });
}

/// The VLAN's own mode, else the VTI's, else any VTEP: never "not set".
AllowLearnMode getLearnFrom(VxlanConfig const&, Bridging::VlanId);
/// Gives the VLAN the mode and the prefixes that are due to it, whether or not it is bound.
void updateLearnStatus(VxlanConfig const&, Bridging::VlanId, VxlanStatus&);

}  // namespace Vxlan

/// Traces a handler of the flood machine or of one of its reactors.
#define FLOOD_TRACE(level, ...) MDL_TRACE(level, "VxlanConfigFloodSm()::", __func__, "() " __VA_OPT__(, ) __VA_ARGS__)
