// The bindings that the VTIs really carry. Whoever made one, it gives a pending VNI its VLAN.

#include "Vxlan/Vxlan.h"
#include "agent/Util.h"
#include "dynsvi/DynSviVtiSm.h"

MDL_TRACE_FACILITY("VxlanDynSviVtiSm");

namespace Vxlan {

using Bridging::VlanId;

// A pending VNI finds the bindings that are there already by itself.
void DynSviVtiSm::MdlVtiStatus::handleInitialized() {
    for (auto const& [vlan, binding] : notifier()->vlanToVniMap()) shadowVlanToVniMapIs(vlan, binding);
}

void DynSviVtiSm::MdlVtiStatus::handleVlanToVniMap(VlanId vlan) {
    MDL_TRACE(8, "initialized ", sm().initialized(), " vlanId ", vlan);
    VniSourcePair const current = notifier()->vlanToVniMap(vlan);
    VniSourcePair const previous = shadowVlanToVniMap(vlan);
    if (current.vni != previous.vni) sm().takenBackVlanDel(vlan);
    if (current.vni.isNone()) {
        MDL_TRACE(8, "vlanToVni mapping ", vlan, "<->", previous.vni, " deleted of source ", previous.source);
        shadowVlanToVniMapDel(vlan);
    } else {
        MDL_TRACE(8, "vlanToVni mapping ", vlan, "<->", current.vni, " added for source ", current.source);
        shadowVlanToVniMapIs(vlan, current);
        sm().handleBindingAdded(vlan, Vni(current.vni), current.source);
        if (current.vni == previous.vni) {
            MDL_TRACE(8, "source changed. Returning.");
            return;
        }
    }
    if (!previous.vni.isNone()) sm().handleBindingLost(vlan, Vni(previous.vni));
    MDL_TRACE(7, "return");
}

void DynSviVtiSm::handleBindingAdded(VlanId vlan, Vni vni, Mdl::String8 const& source) {
    VniSviInfo const svi = pendingVniMap()->config(vni);
    if (!svi) return;
    MDL_TRACE(9, "pendingVniMap config found for source ", svi.source());
    addPendingStatus(vni, vlan);
    if (source == svi.source()) return;
    // A VLAN that was placed here follows the VNI's requests already; another source's binding is
    // given way to, and one that no dynamic source made needs no request at all.
    if (reverseDynVlanToVniMap(vni) == vlan) {
        serve(vni);
    } else {
        settleRequests(vni, grantHolder(vni), true);
    }
}

void DynSviVtiSm::handleBindingLost(VlanId vlan, Vni vni) {
    VniSviInfo const svi = pendingVniMap()->config(vni);
    if (!svi) return;
    if (pendingVniMap()->status(vni) == vlan) delPendingStatus(vni);
    if (mlagSecondary(mlagStatus())) {
        MDL_TRACE(8, "mlag secondary. Returning.");
        return;
    }
    dropVoidMarks(vni);
    if (reverseDynVlanToVniMap(vni) == vlan && grantHolder(vni).empty()) endAdoption(vni, vlan);
    serve(vni);
}

}  // namespace Vxlan
