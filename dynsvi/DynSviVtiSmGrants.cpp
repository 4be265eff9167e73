// The exchange with the internal-VLAN allocator: our requests, its grants, and the entries of the
// dynamic map that follow from them.

#include <cstdlib>

#include "Vxlan/Vxlan.h"
#include "agent/Util.h"
#include "dynsvi/DynSviVtiSm.h"

MDL_TRACE_FACILITY("VxlanDynSviVtiSm");

namespace Vxlan {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;

DynSviVtiSm::VlanRequest DynSviVtiSm::vlanRequest(Vni vni, Mdl::String8 const& source) {
    return {vni.stringValue(), source};
}

std::array<DynSviVtiSm::VlanRequest, 3> DynSviVtiSm::requestsOf(Vni vni) {
    Bridging::InternalVlanKey const key = vni.stringValue();
    auto const& [bfd, lr, evpn] = sviSources();
    return {VlanRequest{key, bfd}, VlanRequest{key, lr}, VlanRequest{key, evpn}};
}

std::optional<Vni> DynSviVtiSm::vniOf(VlanRequest const& request) {
    constexpr int decimal = 10;
    auto const number = std::strtoll(request.key.stringValue().c_str(), nullptr, decimal);
    if (Vni::allows(number)) return Vni(number);
    MDL_TRACE(8, "key ", request.key, " is no VNI, skipped");
    return std::nullopt;
}

bool DynSviVtiSm::hasFixedVlan(Vni vni) const {
    VlanIdOrNone const vlan = utils()->hasVni(vni);
    return !vlan.isNone() && !isSviSource(utils()->hasVlan(VlanId(vlan)).source);
}

bool DynSviVtiSm::stands(VlanRequest const& request) const {
    return internalVlanConfigDir()->config(request) || !internalVlanConfigDir()->preferred(request).isNone();
}

// On a secondary the VNI keeps such a VLAN, whatever became of its grant.
bool DynSviVtiSm::peerGives(Vni vni, VlanIdOrNone vlan) const {
    return mlagSecondary(mlagStatus()) && vlan == mlagVxlanStatus()->vniToDynVlanMap(vni);
}

void DynSviVtiSm::withdraw(VlanRequest const& request) {
    internalVlanConfigDir()->configDel(request);
    internalVlanConfigDir()->preferredDel(request);
}

// A VNI whose request in force has changed hands can have a request and a grant under each source.
void DynSviVtiSm::withdrawAllRequests(Vni vni) {
    for (VlanRequest const& request : requestsOf(vni)) withdraw(request);
}

// A binding that no dynamic source made leaves the VNI needing no VLAN of anybody's.
void DynSviVtiSm::giveWayTo(Mdl::String8 const& boundBy, Vni vni, VlanRequest const& request) {
    if (isSviSource(boundBy)) {
        withdraw(request);
    } else {
        withdrawAllRequests(vni);
    }
}

void DynSviVtiSm::withdrawRequestsExcept(Vni vni, Mdl::String8 const& needed, Mdl::String8 const& alsoNeeded) {
    for (VlanRequest const& request : requestsOf(vni)) {
        Mdl::String8 const source = request.source.stringValue();
        if (!internalVlanConfigDir()->config(request) || source == needed || source == alsoNeeded) continue;
        MDL_TRACE(9, "deleting IVConfig KSP ", request);
        withdraw(request);
    }
}

Mdl::String8 DynSviVtiSm::grantHolder(Vni vni) const {
    VlanIdOrNone const own = reverseDynVlanToVniMap(vni);
    if (own.isNone()) return {};
    for (VlanRequest const& request : requestsOf(vni)) {
        if (shadowIVStatusMap(request) == own) return request.source.stringValue();
    }
    return {};
}

bool DynSviVtiSm::hasShare(VniSviInfo const& svi, Mdl::String8 const& source) {
    auto const sourceOf = [](Mdl::String8 const& table) { return VniSviInfo{.table = table}.source(); };
    return svi.source() == source || (!svi.secondTable.empty() && sourceOf(svi.secondTable) == source);
}

// Also a request that an earlier run left under a source that neither asks for the VNI now nor holds
// the grant that carries it.
void DynSviVtiSm::withdrawUnwantedRequests() {
    auto const isUnwanted = [this](VlanRequest const& request) {
        auto const vni = vniOf(request);
        if (!vni) return false;
        if (VniSviInfo const svi = pendingVniMap()->config(*vni); !!svi) {
            Mdl::String8 const source = request.source.stringValue();
            if (source == svi.source() || source == grantHolder(*vni)) return false;
        }
        MDL_TRACE(8, "deleting vni ", *vni, " from internalVlanConfigDir");
        return true;
    };
    auto const& requests = internalVlanConfigDir();
    for (VlanRequest const& request : requests->config().keys()) {
        if (isUnwanted(request)) requests->configDel(request);
    }
    for (VlanRequest const& request : requests->preferred().keys()) {
        if (isUnwanted(request)) requests->preferredDel(request);
    }
}

// Of a VNI's grants the one handled last counts, and that must be the one that a VTI carries.
void DynSviVtiSm::handleInternalVlanStatus() {
    MDL_TRACE(8, "initialized ", initialized());
    std::vector<VlanRequest> carried;
    for (auto const& [request, vlan] : internalVlanStatusDir()->status()) {
        auto const vni = vniOf(request);
        if (!vni) continue;
        if (utils()->hasVni(*vni) == vlan) {
            carried.push_back(request);
        } else {
            handleInternalVlanStatus(request);
        }
    }
    for (VlanRequest const& request : carried) handleInternalVlanStatus(request);
    MDL_TRACE(7, "return");
}

void DynSviVtiSm::handleInternalVlanStatus(VlanRequest const& request) {
    MDL_TRACE(8, "initialized ", initialized(), " key ", request.key, " source ", request.source);
    auto const vni = vniOf(request);
    if (!vni) return;
    if (VlanIdOrNone const granted = internalVlanStatusDir()->status(request); granted.isNone()) {
        bool const wasStale = handleWithdrawal(request, *vni);
        // A grant from before the switch became secondary may have stood in the way of the peer's VLAN.
        VniSviInfo const svi = pendingVniMap()->config(*vni);
        if (!!svi && mlagSecondary(mlagStatus())) followPeer(*vni, svi.source());
        if (wasStale) return;  // which ends without the closing trace
    } else {
        handleGrant(request, *vni, VlanId(granted));
    }
    MDL_TRACE(7, "return");
}

// The binding pass drops a VNI that is offered two VLANs, so every other one has to leave the map.
void DynSviVtiSm::handleGrant(VlanRequest const& request, Vni vni, VlanId granted) {
    MDL_TRACE(9, "VNI ", vni, " was added");
    VlanIdOrNone const old = shadowIVStatusMap(request);
    VlanIdOrNone const vtiVlan = utils()->hasVni(vni);
    bool const hadAnotherVlan = !reverseDynVlanToVniMap(vni).isNone() || !vtiVlan.isNone();
    shadowIVStatusMapIs(request, granted);
    if (mlagSecondary(mlagStatus())) {
        // The grant was in flight when the switch became secondary. The peer's VLANs count now.
        MDL_TRACE(9, "mlag secondary, grant ", granted, " not used");
        if (!old.isNone() && !peerGives(vni, old)) releaseVlan(vni, old);
        return;
    }
    if (!old.isNone()) {
        MDL_TRACE(9, "Vlan modified for key ", request.key, " source ", request.source, ". Old vlan ", old);
        releaseVlan(vni, old);
    }
    if (!vtiVlan.isNone() && vtiVlan != granted && isSviSource(utils()->hasVlan(VlanId(vtiVlan)).source)) {
        MDL_TRACE(9, "stale VLAN ", vtiVlan, " present in vtiStatus");
        releaseVlan(vni, vtiVlan);
    }
    releaseVlan(vni, reverseDynVlanToVniMap(vni));
    MDL_TRACE(9, "add dynVlanToVniMap for vni ", request.key, " source ", request.source, " vlan ", granted);
    ownVlanIs(vni, granted, request.source.stringValue());
    // On a VLAN of the source in force, the VNI needs no former source's any more.
    Mdl::String8 const source = request.source.stringValue();
    if (hadAnotherVlan && old.isNone() && pendingVniMap()->config(vni).source() == source) {
        withdrawRequestsExcept(vni, source, source);
    }
}

bool DynSviVtiSm::handleWithdrawal(VlanRequest const& request, Vni vni) {
    MDL_TRACE(9, "VNI ", vni, " was deleted");
    VlanIdOrNone const old = shadowIVStatusMap(request);
    shadowIVStatusMapDel(request);
    VniSviInfo const svi = pendingVniMap()->config(vni);
    if (!!svi && svi.source() != request.source.stringValue()) {
        MDL_TRACE(9, "found VNI in pendingVniMap with different source");
        withdraw(request);
        handleFormerSourcesWithdrawal(vlanRequest(vni, svi.source()), vni, old);
        return true;
    }
    if (old.isNone() || (!!svi && peerGives(vni, old))) return false;
    MDL_TRACE(9, "Delete old vlan ", old, " from dynVlanToVniMap ");
    releaseVlan(vni, old);
    // An adoption ends with its VLAN. Its mark would keep the VNI from asking for another.
    if (internalVlanConfigDir()->preferred(request) == old) internalVlanConfigDir()->preferredDel(request);
    return false;
}

// The former source's grant carried the VNI until the source in force had one. No withdrawal will
// come for that VLAN any more, so the VNI moves to the grant in force, or asks for one.
void DynSviVtiSm::handleFormerSourcesWithdrawal(VlanRequest const& inForce, Vni vni, VlanIdOrNone withdrawn) {
    if (withdrawn.isNone() || reverseDynVlanToVniMap(vni) != withdrawn) return;
    if (peerGives(vni, withdrawn)) return;
    releaseVlan(vni, withdrawn);
    if (takeStandingGrant(inForce, vni) || mlagSecondary(mlagStatus()) || stands(inForce) || hasFixedVlan(vni)) return;
    MDL_TRACE(9, "requesting/updating IVConfig KSP ", inForce);
    internalVlanConfigDir()->configIs(inForce, true);
}

// A grant that is recorded already sends no further notification.
bool DynSviVtiSm::takeStandingGrant(VlanRequest const& request, Vni vni) {
    VlanIdOrNone const granted = shadowIVStatusMap(request);
    if (granted.isNone()) return false;
    MDL_TRACE(9, "add dynVlanToVniMap for vni ", request.key, " source ", request.source, " vlan ", granted);
    ownVlanIs(vni, VlanId(granted), request.source.stringValue());
    return true;
}

// A preferred VLAN marks an adopted binding. Once that VLAN carries the VNI no more, neither on a VTI
// nor in the dynamic map, the mark would only keep the VNI from asking for a VLAN of its own.
void DynSviVtiSm::dropVoidMarks(Vni vni) {
    for (VlanRequest const& request : requestsOf(vni)) {
        VlanIdOrNone const marked = internalVlanConfigDir()->preferred(request);
        if (marked.isNone()) continue;
        bool const isBound = utils()->hasVlan(VlanId(marked)).vni == vni;
        bool const isMapped = dynVlanToVniMap()->vlanToVniMap(VlanId(marked)).vni == vni;
        if (isBound || isMapped) continue;
        MDL_TRACE(9, "dropping preferred vlan ", marked, " of ", request);
        internalVlanConfigDir()->preferredDel(request);
    }
}

void DynSviVtiSm::ownVlanIs(Vni vni, VlanId vlan, Mdl::String8 const& source) {
    dynVlanToVniMap()->vlanToVniMapIs(vlan, {vni, source});
    reverseDynVlanToVniMapIs(vni, vlan);
}

void DynSviVtiSm::releaseVlan(Vni vni, VlanIdOrNone vlan) {
    dynVlanToVniMap()->release(vlan, vni);
    if (reverseDynVlanToVniMap(vni) == vlan) reverseDynVlanToVniMapDel(vni);
    serveStandingGrantOf(vlan);
}

// A grant of a VLAN that is another VNI's takes it from that VNI only for as long as it stands.
void DynSviVtiSm::serveStandingGrantOf(VlanIdOrNone vlan) {
    if (vlan.isNone() || !!dynVlanToVniMap()->vlanToVniMap(VlanId(vlan)) || mlagSecondary(mlagStatus())) return;
    for (auto const& [request, granted] : shadowIVStatusMap()) {
        auto const vni = granted == vlan ? vniOf(request) : std::nullopt;
        if (!vni) continue;
        Mdl::String8 const source = request.source.stringValue();
        if (!hasShare(pendingVniMap()->config(*vni), source)) continue;
        if (VlanIdOrNone const own = reverseDynVlanToVniMap(*vni); !own.isNone() && own != vlan) continue;
        MDL_TRACE(9, "add dynVlanToVniMap for vni ", request.key, " source ", request.source, " vlan ", vlan);
        ownVlanIs(*vni, VlanId(vlan), source);
        return;
    }
}

// No withdrawal will ever come for a VLAN that was adopted, or that has outlived its grant.
void DynSviVtiSm::releaseUngrantedVlan(Vni vni) {
    if (grantHolder(vni).empty()) releaseVlan(vni, reverseDynVlanToVniMap(vni));
}

}  // namespace Vxlan
