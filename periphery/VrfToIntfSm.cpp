#include "Vxlan/VrfToIntfSm.h"

MDL_TRACE_FACILITY("VxlanVrfToIntfSm");

namespace Vxlan {

using Bridging::VlanId;
using L3::VrfName;
using Wirekit::IntfId;

MDL_REGISTER(VtiStatusDirSm, vtiStatusDirSmFactory);
MDL_REGISTER(VtiStatusSm, vtiStatusSmFactory);

// Filling the reactor collection has given every VTI its machine already. Those read the index only
// once a VLAN's binding changes, so it takes in the map here, as it stands after their first passes.
void VtiStatusDirSm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    vrfToIntfMapReactor()->index();
}

void VtiStatusDirSm::MdlVtiStatus::handleInitialized() {
    MDL_TRACE(8, " intfId ", intfId());
    sm().vtiStatusSmIs(notifier(), intfId(), sm().vrfToIntfMap(), &sm());
}

// While two VTIs bound one VLAN, the one that went may have taken another's VRF entries with it.
void VtiStatusDirSm::MdlVtiStatus::doCleanup() {
    MDL_TRACE(8, " intfId ", intfId());
    sm().vtiStatusSmDel(intfId());
    if (sm().retired()) return;
    for (auto const& [vti, remaining] : sm().vtiStatusSm()) remaining->handleVrfToVniMap();
}

void VtiStatusSm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    vtiStatusReactor()->index();
    handleVrfToVniMap();
}

void VtiStatusSm::MdlVtiStatus::index() {
    vrfsByVni.rebuild(notifier()->vrfToVniMap());
    indexVlans();
}

void VtiStatusSm::MdlVtiStatus::indexVrf(VrfName const& vrf) {
    bool const hadVrfs = !vrfsByVni.empty();
    vrfsByVni.update(notifier()->vrfToVniMap(), vrf);
    if (hadVrfs == vrfsByVni.empty()) indexVlans();
}

void VtiStatusSm::MdlVtiStatus::indexVlans() {
    if (vrfsByVni.empty()) {
        vlansByVni.clear();
    } else {
        vlansByVni.rebuild(notifier()->vlanToVniMap(), &VniSourcePair::vni);
    }
}

void VtiStatusSm::handleVrfToVniMap() {
    MDL_TRACE(8);
    for (VrfName const& vrf : vtiStatus()->vrfToVniMap().keys()) handleVrfToVniMap(vrf);
}

void VtiStatusSm::handleVrfToVniMap(VrfName const& vrf) {
    MDL_TRACE(8, " vrf ", vrf);
    VniOrNone const vni = vtiStatus()->vrfToVniMap(vrf);
    if (vni.isNone()) {
        IntfId const published = vrfToIntfMap()->injectIntf(vrf);
        if (published.empty()) return;
        MDL_TRACE(8, " delete vrfToIntfMap ", vrf, " vni ", published);
        vrfToIntfMap()->injectIntfDel(vrf);
        return;
    }
    if (auto const vlan = vtiStatusReactor()->vlansByVni.first(vni)) {
        vrfToIntfMap()->injectIntfIs(vrf, vlanToIntf(*vlan));
        MDL_TRACE(8, " add/update vrfToVniMap ", vrf, " vni ", vni, " vlan ", *vlan);
    } else {
        MDL_TRACE(8, " add/update no vlan for vrfToVniMap ", vrf, " vni ", vni);
        vrfToIntfMap()->injectIntfDel(vrf);
    }
}

void VtiStatusSm::handleVlanToVniMap(VlanId vlan) {
    MDL_TRACE(8, " vlan ", vlan);
    // The VLAN's former VNI is no longer known, so its VRFs are found by what they were given.
    IntfId const svi = vlanToIntf(vlan);
    auto const& given = vtiStatusDirSm()->vrfsByIntf();
    for (auto vrf = given.first(svi); vrf; vrf = given.next(svi, *vrf)) {
        MDL_TRACE(8, " delete old vlan ", vlan, " intf ", svi);
        vrfToIntfMap()->injectIntfDel(*vrf);
    }

    VniOrNone const vni = vtiStatus()->vlanToVniMap(vlan).vni;
    if (vni.isNone()) return;
    auto const& bound = vtiStatusReactor()->vrfsByVni;
    for (auto vrf = bound.first(vni); vrf; vrf = bound.next(vni, *vrf)) {
        MDL_TRACE(8, " add/change vlan ", vlan, " vni ", vni);
        handleVrfToVniMap(*vrf);
    }
}

}  // namespace Vxlan
