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
    if (secondary) followPeer(vni, svi.source());
    VlanIdOrNone const vtiVlan = utils()->hasVni(vni);
    Taken const taken = vtiVlan.isNone() ? Taken::none : takeVtiVlan(vni, VlanId(vtiVlan), request);
    if (taken == Taken::adopted) return;
    if (taken == Taken::none && !secondary) {
        dropVoidMarks(vni);
        // A change of the request in force moves no VNI off a VLAN that serves the request still. Another
        // source's grant carries the VNI only until the source in force has one.
        bool const holdsOwnGrant = shadowIVStatusMap(request) == reverseDynVlanToVniMap(vni);
        Mdl::String8 const holder = holdsOwnGrant ? svi.source() : grantHolder(vni);
        bool const staysOnHolder = !holder.empty() && holder != svi.source() && hasShare(svi, holder);
        // Requests of other sources come with a change of source. An earlier run's went at the start.
        if ((!!last && last.source() != svi.source()) || staysOnHolder) {
            withdrawRequestsExcept(vni, staysOnHolder ? holder : svi.source(), holder);
        }
        if (!staysOnHolder && !stands(request)) {
            MDL_TRACE(9, "requesting/updating IVConfig KSP ", request);
            internalVlanConfigDir()->configIs(request, true);
        }
        if (!staysOnHolder && reverseDynVlanToVniMap(vni).isNone()) takeStandingGrant(request, vni);
    }
    MDL_TRACE(7, "return");
}

void DynSviVtiSm::followPeer(Vni vni, Mdl::String8 const& source) {
    VlanIdOrNone const peerVlan = mlagVxlanStatus()->vniToDynVlanMap(vni);
    if (reverseDynVlanToVniMap(vni) != peerVlan) releaseUngrantedVlan(vni);
    if (peerVlan.isNone() || !mlagVxlanStatus()->sharedDynVlan(VlanId(peerVlan))) return;
    MDL_TRACE(8, "found vlan<->vni in mlagVxlanStatus ", peerVlan, "<->", vni);
    dynVlanToVniMap()->vlanToVniMapIs(VlanId(peerVlan), {vni, source});
}

DynSviVtiSm::Taken DynSviVtiSm::takeVtiVlan(Vni vni, VlanId vlan, VlanRequest const& request) {
    // This is the first VTI's use of the VLAN, which may be for another VNI than a second VTI's.
    auto const [boundVni, boundBy] = utils()->hasVlan(vlan);
    bool const isDynamic = isSviSource(boundBy);
    if (VlanIdOrNone const own = reverseDynVlanToVniMap(vni); !own.isNone() && (isDynamic || boundVni != vni)) {
        // With another VLAN of its own, the VNI is about to move there.
        if (own == vlan) {
            MDL_TRACE(9, "found entry in dynVlanToVniMap");
            addPendingStatus(vni, vlan);
        }
        return Taken::none;
    }

    MDL_TRACE(9, "found vlanToVni mapping in VtiStatus: ", vlan, "<->", vni, " source ", boundBy);
    if (!isDynamic || mlagSecondary(mlagStatus()) || internalVlanConfigDir()->config(request)) {
        giveWayTo(boundBy, vni, request);
        addPendingStatus(vni, vlan);
        return Taken::asItIs;
    }
    // A dynamic binding without a request is left from an earlier run or from the MLAG peer.
    // It is adopted, unless its VLAN has been granted to another VNI since, or it is one that an MLAG
    // primary may not use: the pair no longer shares it.
    VniOrNone const holder = dynVlanToVniMap()->vlanToVniMap(vlan).vni;
    if (!holder.isNone() && holder != vni) return Taken::none;
    if (mlagEnabled(mlagStatus()) && !mlagVxlanStatus()->sharedDynVlan(vlan)) return Taken::none;
    MDL_TRACE(9, "requesting preferred vlan ", vlan);
    ownVlanIs(vni, vlan, boundBy);
    internalVlanConfigDir()->preferredIs(request, vlan);
    addPendingStatus(vni, vlan);
    return Taken::adopted;
}

// A granted VLAN stays in the dynamic map until its grant is withdrawn. Any other has to go now.
void DynSviVtiSm::handlePendingVniMapConfigDel(Vni vni, VniSviInfo const& last) {
    MDL_TRACE(8, "VNI ", vni, " deleted by source ", last.source());
    VlanIdOrNone const vlan = pendingVniMap()->status(vni);
    shadowConfigMapDel(vni);
    withdrawAllRequests(vni);
    delPendingStatus(vni);
    releaseUngrantedVlan(vni);
    if (mlagSecondary(mlagStatus())) {
        releaseVlan(vni, vlan);
        releaseVlan(vni, mlagVxlanStatus()->vniToDynVlanMap(vni));
    }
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
