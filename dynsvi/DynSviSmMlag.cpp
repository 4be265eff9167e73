// A VNI must have the same VLAN on both switches of an MLAG pair. The primary has its VLANs granted
// from those that the pair shares, and the secondary takes whatever the primary chose.

#include "Vxlan/Vxlan.h"
#include "agent/Util.h"
#include "dynsvi/DynSviSm.h"

MDL_TRACE_FACILITY("VxlanDynSviSm");

namespace Vxlan {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;

void DynSviSm::handleMlagState() {
    MDL_TRACE(8, "initialized ", initialized(), " mlag state ", mlagStatus()->mlagState());
    if (!initialized()) return;
    if (!mlagEnabled(mlagStatus())) {
        MDL_TRACE(8, "Mlag disabled");
        internalVlanConfigDir()->useWhitelistIs(false);
    } else if (mlagSecondary(mlagStatus())) {
        MDL_TRACE(8, "Mlag secondary");
        handleMlagVniToDynVlanMap();
        internalVlanConfigDir()->useWhitelistIs(false);
    } else {
        MDL_TRACE(8, "Mlag primary");
        handleSharedDynVlan();
        internalVlanConfigDir()->useWhitelistIs(true);
    }
    // The state decides whether an uplink on an MLAG interface has a port.
    triggerClock();
}

void DynSviSm::handleMlagVniToDynVlanMap() {
    MDL_TRACE(8, "initialized ", initialized());
    // A secondary carries a dynamic VNI only on a VLAN that the pair shares for it.
    for (auto const& [vlan, binding] : dynVlanToVniMap()->vlanToVniMap()) {
        bool const isShared = mlagVxlanStatus()->sharedDynVlan(vlan);
        if (!isShared || mlagVxlanStatus()->vniToDynVlanMap(binding.vni).isNone()) {
            dynVlanToVniMap()->vlanToVniMapDel(vlan);
        }
    }
    for (VniOrNone const vni : mlagVxlanStatus()->vniToDynVlanMap().keys()) handleMlagVniToDynVlanMap(vni);
}

void DynSviSm::handleMlagVniToDynVlanMap(VniOrNone vni) {
    VlanIdOrNone const peer = mlagVxlanStatus()->vniToDynVlanMap(vni);
    MDL_TRACE(8, "initialized ", initialized(), " vni ", vni, " vlan ", peer);
    if (!initialized()) return;
    if (!mlagSecondary(mlagStatus())) {
        MDL_TRACE(8, "not mlag secondary");
        return;
    }
    if (vni.isNone()) {
        MDL_TRACE(6, "vlan ", peer, " is mapped to no VNI, skipped");
        return;
    }
    VlanIdOrNone const old = shadowMlagVniToVlanMap(vni);
    if (peer.isNone()) {
        MDL_TRACE(6, "Del vlan-vni (", old, ", ", vni, ")");
        shadowMlagVniToVlanMapDel(vni);
        if (reverseShadowMlagVlanToVniMap(old) == vni) reverseShadowMlagVlanToVniMapDel(old);
        releasePeerVlan(Vni(vni), old);
        return;
    }
    shadowMlagVniToVlanMapIs(vni, peer);
    reverseShadowMlagVlanToVniMapIs(peer, vni);
    if (!old.isNone()) MDL_TRACE(6, "removing VLAN", old, " from dynVlanToVniMap ");
    releasePeerVlan(Vni(vni), old);
    adoptPeerVlan(Vni(vni), VlanId(peer));
}

// Halfway through a move the peer can have two VNIs on one VLAN, which then returns to the one that stays.
void DynSviSm::releasePeerVlan(Vni vni, VlanIdOrNone vlan) {
    dynVlanToVniMap()->release(vlan, vni);
    if (vlan.isNone() || vlan == shadowMlagVniToVlanMap(vni)) return;
    auto const heir = shadowMlagVniToVlanMap().findKey([&](VlanIdOrNone held) { return held == vlan; });
    if (heir) handleMlagVniToDynVlanMap(*heir);
}

void DynSviSm::adoptPeerVlan(Vni vni, VlanId vlan) {
    VniSviInfo const svi = pendingVniMap()->config(vni);
    if (!svi) {
        MDL_TRACE(6, "VNI not found in pendingVniMap");
    } else if (!mlagVxlanStatus()->sharedDynVlan(vlan)) {
        MDL_TRACE(6, "VLAN not found in sharedDynVlan");
    } else {
        MDL_TRACE(6, "Add preferred vlan-vni (", vlan, ", ", vni, ") to source ", svi.source());
        dynVlanToVniMap()->vlanToVniMapIs(vlan, {vni, svi.source()});
    }
}

void DynSviSm::handleSharedDynVlan() {
    MDL_TRACE(8, "initialized ", initialized());
    for (VlanId const vlan : internalVlanConfigDir()->whitelist().keys()) {
        if (!mlagVxlanStatus()->sharedDynVlan(vlan)) internalVlanConfigDir()->whitelistDel(vlan);
    }
    for (VlanId const vlan : mlagVxlanStatus()->sharedDynVlan().keys()) handleSharedDynVlan(vlan);
}

void DynSviSm::handleSharedDynVlan(VlanId vlan) {
    MDL_TRACE(8, "initialized ", initialized(), " vlan ", vlan);
    if (!initialized()) return;
    bool const shared = mlagVxlanStatus()->sharedDynVlan(vlan);
    bool const secondary = mlagSecondary(mlagStatus());
    if (shared && secondary) {
        if (VniOrNone const vni = reverseShadowMlagVlanToVniMap(vlan); !vni.isNone()) handleMlagVniToDynVlanMap(vni);
    } else if (secondary) {
        // The shadows keep the VLAN, so that it comes back when it is shared again.
        MDL_TRACE(9, "Removing vlan ", vlan, " from dynVlanToVniMap");
        dynVlanToVniMap()->vlanToVniMapDel(vlan);
    } else if (shared) {
        MDL_TRACE(9, "Adding vlan ", vlan, " to whitelist");
        internalVlanConfigDir()->whitelistIs(vlan, true);
    } else {
        MDL_TRACE(9, "Removing vlan ", vlan, " from whitelist");
        internalVlanConfigDir()->whitelistDel(vlan);
        if (mlagEnabled(mlagStatus())) dropAdoptionsOf(vlan);
    }
}

// A primary holds only VLANs that the pair shares, and the allocator's grants follow the whitelist.
// A binding that was adopted, which the mark of a preferred VLAN tells, has no grant to lose.
void DynSviSm::dropAdoptionsOf(VlanId vlan) {
    for (auto const& [request, preferred] : internalVlanConfigDir()->preferred()) {
        if (preferred != vlan) continue;
        MDL_TRACE(9, "dropping the adoption of vlan ", vlan, " by ", request);
        internalVlanConfigDir()->preferredDel(request);
        // The VLAN may have passed to another VNI since, which keeps it.
        VniOrNone const mapped = dynVlanToVniMap()->vlanToVniMap(vlan).vni;
        if (!mapped.isNone() && Mdl::concat(mapped) == request.key.stringValue()) {
            dynVlanToVniMap()->vlanToVniMapDel(vlan);
        }
    }
}

}  // namespace Vxlan
