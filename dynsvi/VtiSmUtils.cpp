/*
 * Answers which VLAN carries a VNI and which VNI a VLAN has, over all VTIs. Each VTI's reactor
 * feeds its bindings into the shared `reverse_` and notes them in its own `shadow`, so that it
 * later takes out only what it put in. Lookups by VNI read `reverse_`, while those by VLAN ask the
 * VTIs directly.
 */
#include "dynsvi/VtiSmUtils.h"

#include <algorithm>

MDL_TRACE_FACILITY("VtiSmUtils");

namespace Vxlan {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;

MDL_REGISTER(VtiSmUtils, vtiSmUtilsFactory);

VlanIdOrNone VtiSmUtils::hasVni(Vni vni) const {
    auto const entry = reverse_.find(vni);
    if (entry == reverse_.end()) {
        MDL_TRACE(9, "key ", vni, " has no mapping in VtiStatus");
        return VlanIdOrNone::none;
    }
    MDL_TRACE(9, "key ", vni, " has a mapping to vlan ", entry->second.back());
    // `forget` erases a list once it is empty, so `back()` has an element here. With VLAN 10 bound
    // first and 20 second, this gives 20, and 10 again once 20 is unbound.
    return entry->second.back();
}

VniSourcePair VtiSmUtils::hasVlan(VlanId vlan) const {
    for (auto const& [vti, reactor] : vtiStatus()) {
        VniSourcePair binding = reactor->notifier()->vlanToVniMap(vlan);
        if (!binding.vni.isNone()) return binding;
    }
    MDL_TRACE(9, "vlan ", vlan, " no mapping in VtiStatus");
    return {};
}

VniSourcePair VtiSmUtils::bindingOf(Vni vni, VlanId vlan) const {
    for (auto const& [vti, reactor] : vtiStatus()) {
        VniSourcePair binding = reactor->notifier()->vlanToVniMap(vlan);
        if (binding.vni == vni) return binding;
    }
    return {};
}

void VtiSmUtils::MdlVtiStatus::handleInitialized() {
    for (VlanId const vlan : notifier()->vlanToVniMap().keys()) handleVlanToVniMap(vlan);
}

void VtiSmUtils::MdlVtiStatus::handleVlanToVniMap(VlanId vlan) {
    VniSourcePair const binding = notifier()->vlanToVniMap(vlan);
    MDL_TRACE(8, "vlan: ", vlan, " vsp: ", binding, " old vni: ", shadow(vlan));
    if (binding.vni.isNone()) {
        MDL_TRACE(8, "vlan deleted.");
        forget(vlan);
        return;
    }
    if (!shadow(vlan).isNone()) MDL_TRACE(8, "deleting old VNI.");
    // The old binding goes first even if the VNI is unchanged, or the VLAN would be listed twice
    // for one binding.
    forget(vlan);
    sm().reverse_[Vni(binding.vni)].push_back(vlan);
    shadowIs(vlan, binding.vni);
}

void VtiSmUtils::MdlVtiStatus::doPrepareToDie() {
    for (VlanId const vlan : shadow().keys()) forget(vlan);
}

void VtiSmUtils::MdlVtiStatus::forget(VlanId vlan) {
    if (shadow(vlan).isNone()) return;
    Vni const vni(shadow(vlan));
    shadowDel(vlan);
    std::vector<VlanId>& vlans = sm().reverse_.at(vni);
    // Two VTIs that bind the VNI to the same VLAN have it listed twice, and one call removes one
    // of them.
    vlans.erase(std::ranges::find(vlans, vlan));
    if (vlans.empty()) sm().reverse_.erase(vni);
}

}  // namespace Vxlan
