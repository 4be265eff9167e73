#include "dynsvi/DynSviVtiSm.h"

#include "Vxlan/Vxlan.h"
#include "agent/Util.h"

MDL_TRACE_FACILITY("VxlanDynSviVtiSm");

namespace Vxlan {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;

MDL_REGISTER(DynSviVtiSm, dynSviVtiSmFactory);

// The grants come first, so that every VNI is found on the VLAN that an earlier run gave it.
void DynSviVtiSm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    handleInternalVlanStatus();
    handleMlagState();
}

void DynSviVtiSm::handleMlagState() {
    MDL_TRACE(8);
    if (mlagSecondary(mlagStatus())) {
        MDL_TRACE(8, "state is secondary.");
        internalVlanConfigDir()->configDelAll();
        internalVlanConfigDir()->preferredDelAll();
    }
    if (shadowMlagState() == Mlag::MlagState::secondary) {
        // The VTIs keep the peer's VLANs until the next binding pass, and by then those are adopted.
        MDL_TRACE(8, "state changed from secondary.");
        dynVlanToVniMap()->vlanToVniMapDelAll();
        reverseDynVlanToVniMapDelAll();
    }
    handlePendingVniMapConfig();
    shadowMlagStateIs(mlagStatus()->mlagState());
    MDL_TRACE(7, "return");
}

void DynSviVtiSm::handlePendingVniMapConfig() {
    MDL_TRACE(8, "initialized ", initialized());
    withdrawUnwantedRequests();
    for (Vni const vni : pendingVniMap()->config().keys()) handlePendingVniMapConfig(vni);
    MDL_TRACE(7, "return");
}

void DynSviVtiSm::handlePendingVniMapConfig(Vni vni) {
    MDL_TRACE(8, "initialized ", initialized(), " vni ", vni);
    if (VniSviInfo const svi = pendingVniMap()->config(vni); !!svi) {
        MDL_TRACE(9, "pendingVniMap VNI ", vni, " added by source ", svi.source());
        handlePendingVniMapConfigAdd(vni, svi);
    } else if (VniSviInfo const last = shadowConfigMap(vni); !!last) {
        MDL_TRACE(9, "pendingVniMap VNI ", vni, " deleted by source ", last.source());
        handlePendingVniMapConfigDel(vni, last);
    }
    MDL_TRACE(7, "return");
}

void DynSviVtiSm::handlePendingVniMapConfigAdd(Vni vni, VniSviInfo const& svi) {
    MDL_TRACE(8, "VNI ", vni, " added by source ", svi.source());
    VniSviInfo const last = shadowConfigMap(vni);
    VlanRequest const request = vlanRequest(vni, svi.source());
    MDL_TRACE(8, "oldSvi ", last);
    shadowConfigMapIs(vni, svi);

    bool const secondary = mlagSecondary(mlagStatus());
    VlanIdOrNone const vtiVlan = utils()->hasVni(vni);
    Taken const taken = vtiVlan.isNone() ? Taken::none : takeVtiVlan(vni, VlanId(vtiVlan), request);
    if (taken == Taken::adopted) return;
    if (taken == Taken::none && !secondary) {
        dropVoidMarks(vni);
        // A change of the request in force moves no VNI off a VLAN that serves the request still.
        // Requests of other sources go once they serve the VNI no more, those of an earlier run too.
        serve(vni);
    } else {
        placeVni(vni);
    }
    MDL_TRACE(7, "return");
}

void DynSviVtiSm::handleDynVlanToVniMap(VlanId vlan) {
    VniOrNone const taken = takenBackVlan(vlan);
    if (!taken.isNone() && dynVlanToVniMap()->vlanToVniMap(vlan).vni == taken) takenBackVlanDel(vlan);
}

DynSviVtiSm::Taken DynSviVtiSm::takeVtiVlan(Vni vni, VlanId vlan, VlanRequest const& request) {
    // The binding that carries the VNI there, whatever another VTI binds the VLAN to.
    Mdl::String8 const boundBy = utils()->bindingOf(vni, vlan).source;
    bool const isDynamic = isSviSource(boundBy);
    if (VlanIdOrNone const own = reverseDynVlanToVniMap(vni); !own.isNone() && isDynamic) {
        // With another VLAN of its own, the VNI is about to move there.
        if (own == vlan) {
            MDL_TRACE(9, "found entry in dynVlanToVniMap");
            addPendingStatus(vni, vlan);
        }
        return Taken::none;
    }

    MDL_TRACE(9, "found vlanToVni mapping in VtiStatus: ", vlan, "<->", vni, " source ", boundBy);
    if (!isDynamic || mlagSecondary(mlagStatus()) || internalVlanConfigDir()->config(request)) {
        // The request gives way to another source's binding. One of its own, which a grant that has
        // gone left behind, an earlier run's too, is to be granted again.
        bool const givesWay = boundBy != request.source.stringValue();
        settleRequests(vni, grantHolder(vni), givesWay);
        addPendingStatus(vni, vlan);
        return Taken::asItIs;
    }
    // A dynamic binding without a request is left from an earlier run or from the MLAG peer.
    // It is adopted, unless its VLAN has been granted to another VNI since, or it is one that an MLAG
    // primary may not use: the pair no longer shares it.
    VniOrNone const holder = dynVlanToVniMap()->vlanToVniMap(vlan).vni;
    if (!holder.isNone() && holder != vni) return Taken::none;
    if (takenBackVlan(vlan) == vni) return Taken::none;
    if (mlagEnabled(mlagStatus()) && !mlagVxlanStatus()->sharedDynVlan(vlan)) return Taken::none;
    MDL_TRACE(9, "requesting preferred vlan ", vlan);
    internalVlanConfigDir()->preferredIs(request, vlan);
    placeVni(vni);
    settleRequests(vni, {});
    addPendingStatus(vni, vlan);
    return Taken::adopted;
}

// A granted VLAN stays in the dynamic map until its grant is withdrawn, on a switch that is not an MLAG
// secondary. Any other has to go now.
void DynSviVtiSm::handlePendingVniMapConfigDel(Vni vni, VniSviInfo const& last) {
    MDL_TRACE(8, "VNI ", vni, " deleted by source ", last.source());
    shadowConfigMapDel(vni);
    settleRequests(vni, {});
    placeVni(vni);
    delPendingStatus(vni);
    MDL_TRACE(7, "return");
}

void DynSviVtiSm::addPendingStatus(Vni vni, VlanId vlan) {
    MDL_TRACE(8, "Adding pendingVniMap status for vlanToVni mapping ", vlan, "<->", vni);
    pendingVniMap()->statusIs(vni, vlan);
}

void DynSviVtiSm::delPendingStatus(Vni vni) {
    MDL_TRACE(8, "Removing pendingVniMap status for vlanToVni mapping ", pendingVniMap()->status(vni), "<->", vni);
    pendingVniMap()->statusDel(vni);
}

}  // namespace Vxlan
