// Other subsystems watch the VNI-to-VLAN map and then read the status, in the middle of all this.
// So a binding enters the status before it enters the map, and leaves the map first.

#include "vti/VtiBindings.h"

#include "agent/Util.h"
#include "platform/brixutils/VlanIdSet.h"
#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {
namespace {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;

/// When VNIs move between VLANs in one pass, the entry may belong to the new VLAN already.
void forgetVni(VniToVlanMap& reverse, VniOrNone vni, VlanId vlan) {
    if (!vni.isNone() && reverse.vniToVlanMap(Vni(vni)) == vlan) reverse.vniToVlanMapDel(Vni(vni));
}

void removeStaleBindings(VtiConfigSm& vti, Candidates const& candidates, BrixUtils::VlanIdSet& trunkVlanSet) {
    for (auto const& [vlan, old] : vti.vtiStatus()->vlanToVniMap()) {
        if (candidates.has(vlan)) continue;
        if (old.source.empty()) {
            MDL_TRACE(9, "(", vti.intfId(), ") Deleting old static mapping ", vlan, " <=> ", old.vni);
        } else {
            MDL_TRACE(9, "(", vti.intfId(), ") Deleting old dynamic mapping ", vlan, " <=> ", old.vni, " from ",
                      old.source);
        }
        trunkVlanSet.doRemove(vlan.value());
        vti.vtiStatus()->vlanToGroupDel(vlan);
        vti.vxlanStatus()->vlanToLearnRestrictDel(vlan);
        vti.vxlanStatus()->vlanToClearCounterRequestTimeDel(vlan);
        forgetVni(*vti.vniToVlanMap(), old.vni, vlan);
        vti.vtiStatus()->vlanToVniMapDel(vlan);
    }
}

// A VLAN may also have left its group at a time when no VTI was there to follow it.
void takeStaleVlansOutOfTrunkGroups(VtiConfigSm& vti, Candidates const& candidates) {
    MDL_TRACE(9, "Update trunkGroupToVlanMap");
    for (auto const& [name, group] : vti.vtiSm()->trunkGroupToVlanMap()) {
        for (VlanId const vlan : group->vlanSet().keys()) {
            auto const vlanConfig = vti.brConfig()->vlanConfig(vlan);
            if (candidates.has(vlan) && vlanConfig && vlanConfig->isInTrunkGroup(name)) continue;
            vti.vtiSm()->leaveTrunkGroup(name, vlan, *vti.switchIntfConfig());
        }
    }
}

/// Applies one winner. Returns whether it made the VLAN the VTI's BFD VLAN.
bool processPendingVlanToVni(VtiConfigSm& vti, VlanId vlan, VniSourcePort const& winner, VniOrNone bfdVni,
                             BrixUtils::VlanIdSet& trunkVlanSet) {
    MDL_TRACE(8, "VtiSm::", __func__, "()");
    MDL_TRACE(9, "(", vti.intfId(), ") Processing vlanToVni ", vlan, " <=> ", winner.vni, " from ", winner.source);
    if (auto const vlanConfig = vti.brConfig()->vlanConfig(vlan)) {
        for (Mdl::String8 const& name : vlanConfig->trunkGroup().keys()) {
            if (vlanConfig->isInTrunkGroup(name)) vti.vtiSm()->joinTrunkGroup(name, vlan, *vti.switchIntfConfig());
        }
    }

    auto const status = vti.vtiStatus();
    VniOrNone const oldVni = status->vlanToVniMap(vlan).vni;
    MDL_TRACE(9, "Add/Update vlanToVni with ", vlan, " <=> ", winner.vni);
    status->vlanToVniMapIs(vlan, {winner.vni, winner.source});
    if (!oldVni.isNone() && oldVni != winner.vni) {
        MDL_TRACE(9, "Remove old vni ", oldVni, " <=> ", vlan);
        forgetVni(*vti.vniToVlanMap(), oldVni, vlan);
    }
    vti.vniToVlanMap()->vniToVlanMapIs(Vni(winner.vni), vlan);

    bool const carriesBfd = winner.vni == bfdVni;
    if (carriesBfd) status->bfdVlanIs(vlan);
    trunkVlanSet.doAdd(vlan.value());
    if (Wirekit::IpAddr const group = vti.floodGroupOf(vlan); !group.isZero()) status->vlanToGroupIs(vlan, group);
    return carriesBfd;
}

void removeStaleTrunkGroups(VtiConfigSm& vti) {
    MDL_TRACE(9, "Removing stale trunk groups");
    for (Mdl::String8 const& name : vti.switchIntfConfig()->trunkGroup().keys()) {
        // The groups of the dynamic sources are permanent: out of one, the VTI would drop its traffic.
        if (!isSviSource(name) && !vti.vtiSm()->trunkGroupToVlanMap(name)) vti.switchIntfConfig()->trunkGroupDel(name);
    }
}

void updateTransitVnis(LRTransitVni& transit, std::set<Vni> const& wanted) {
    for (Vni const vni : transit.vniList().keys()) {
        if (wanted.contains(vni)) continue;
        MDL_TRACE(9, "Removing stale transit VNI: ", vni);
        transit.vniListDel(vni);
    }
    for (Vni const vni : wanted) {
        if (transit.vniList(vni)) continue;
        MDL_TRACE(9, "Adding transit VNI: ", vni);
        transit.vniListIs(vni, true);
    }
}

}  // namespace

void applyBindings(VtiConfigSm& vti, Candidates const& candidates) {
    Bridging::Input::SwitchIntfConfig& trunk = *vti.switchIntfConfig();
    BrixUtils::VlanIdSet trunkVlanSet;
    BrixUtils::computeVlanSet(trunk.trunkAllowedVlans(), trunkVlanSet);

    // Removals come first, so that a VNI or a trunk group that moves ends up with its new VLAN.
    removeStaleBindings(vti, candidates, trunkVlanSet);
    if (candidates.bfdVni.isNone()) vti.vtiStatus()->bfdVlanIs(VlanIdOrNone::none);
    takeStaleVlansOutOfTrunkGroups(vti, candidates);

    bool hasBfdVlan = false;
    for (auto const& [vlan, ranked] : candidates.vlanToVniSourcePorts) {
        hasBfdVlan |= processPendingVlanToVni(vti, vlan, *ranked.begin(), candidates.bfdVni, trunkVlanSet);
    }
    removeStaleTrunkGroups(vti);
    if (!hasBfdVlan) vti.vtiStatus()->bfdVlanIs(VlanIdOrNone::none);
    updateTransitVnis(*vti.lRTransitVni(), candidates.transitVnis);

    trunk.trunkAllowedVlansIs(trunkVlanSet.multiRangeString());
    for (Mdl::String8 const& name : {VtiSm::lrSubdir(), VtiSm::evpnSubdir(), VtiSm::bfdSubdir()}) {
        trunk.trunkGroupIs(name, true);
    }
}

}  // namespace Vxlan
