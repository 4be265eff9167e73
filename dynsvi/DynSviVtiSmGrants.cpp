// The exchange with the internal-VLAN allocator: our requests, its grants, and the entries of the
// dynamic map that follow from them.

#include "Vxlan/Vxlan.h"
#include "agent/Util.h"
#include "dynsvi/DynSviVtiSm.h"

MDL_TRACE_FACILITY("VxlanDynSviVtiSm");

namespace Vxlan {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;

std::array<DynSviVtiSm::VlanRequest, 3> DynSviVtiSm::requestsOf(Vni vni) {
    Bridging::InternalVlanKey const key = vni.stringValue();
    auto const& [bfd, lr, evpn] = sviSources();
    return {VlanRequest{key, bfd}, VlanRequest{key, lr}, VlanRequest{key, evpn}};
}

bool DynSviVtiSm::hasFixedVlan(Vni vni) const {
    VlanIdOrNone const vlan = utils()->hasVni(vni);
    if (vlan.isNone()) return false;
    VniSourcePair const binding = utils()->bindingOf(vni, VlanId(vlan));
    return !!binding && !isSviSource(binding.source);
}

bool DynSviVtiSm::stands(VlanRequest const& request) const {
    return internalVlanConfigDir()->config(request) || !internalVlanConfigDir()->preferred(request).isNone();
}

void DynSviVtiSm::withdraw(VlanRequest const& request) {
    internalVlanConfigDir()->configDel(request);
    internalVlanConfigDir()->preferredDel(request);
}

// A VNI whose request in force has changed hands can have a request and a grant under each source.
void DynSviVtiSm::withdrawAllRequests(Vni vni) {
    for (VlanRequest const& request : requestsOf(vni)) withdraw(request);
}

Mdl::String8 DynSviVtiSm::grantHolder(Vni vni) const {
    VlanIdOrNone const own = reverseDynVlanToVniMap(vni);
    if (own.isNone()) return {};
    for (VlanRequest const& request : requestsOf(vni)) {
        if (shadowIVStatusMap(request) == own) return request.source.stringValue();
    }
    return {};
}

// A request that an earlier run left for a VNI that nobody asks for now, or under a source that makes
// none. The requests of a pending VNI are settled when the VNI is handled next.
void DynSviVtiSm::withdrawUnwantedRequests() {
    auto const isUnwanted = [this](VlanRequest const& request) {
        auto const vni = vniOf(request);
        if (!vni) return false;
        if (!!pendingVniMap()->config(*vni) && isSviSource(request.source.stringValue())) return false;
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
        if (handleWithdrawal(request, *vni)) return;  // which ends without the closing trace
    } else {
        handleGrant(request, *vni, VlanId(granted));
    }
    MDL_TRACE(7, "return");
}

void DynSviVtiSm::handleGrant(VlanRequest const& request, Vni vni, VlanId granted) {
    MDL_TRACE(9, "VNI ", vni, " was added");
    if (VlanIdOrNone const old = shadowIVStatusMap(request); !old.isNone()) {
        MDL_TRACE(9, "Vlan modified for key ", request.key, " source ", request.source, ". Old vlan ", old);
    }
    shadowIVStatusMapIs(request, granted);
    serve(vni, &request);
}

bool DynSviVtiSm::handleWithdrawal(VlanRequest const& request, Vni vni) {
    MDL_TRACE(9, "VNI ", vni, " was deleted");
    VlanIdOrNone const old = shadowIVStatusMap(request);
    shadowIVStatusMapDel(request);
    VniSviInfo const svi = pendingVniMap()->config(vni);
    bool const isStale = !!svi && svi.source() != request.source.stringValue();
    if (isStale) {
        MDL_TRACE(9, "found VNI in pendingVniMap with different source");
        withdraw(request);
    } else {
        endAdoption(vni, old);
    }
    serve(vni);
    // The VTI still carries the VNI on the VLAN that it was granted, which nothing places it on now.
    bool const losesItsVlan =
        !old.isNone() && !!utils()->bindingOf(vni, VlanId(old)) && reverseDynVlanToVniMap(vni) != old;
    if (losesItsVlan) takenBackVlanIs(VlanId(old), vni);
    return isStale;
}

// An adoption ends with its VLAN. Its mark would keep the VNI from asking for another.
void DynSviVtiSm::endAdoption(Vni vni, VlanIdOrNone vlan) {
    if (vlan.isNone() || internalVlanConfigDir()->preferred().empty()) return;
    for (VlanRequest const& request : requestsOf(vni)) {
        if (internalVlanConfigDir()->preferred(request) == vlan) internalVlanConfigDir()->preferredDel(request);
    }
}

// A preferred VLAN marks an adopted binding. Once that VLAN carries the VNI no more, neither on a VTI
// nor in the dynamic map, the mark would only keep the VNI from asking for a VLAN of its own.
void DynSviVtiSm::dropVoidMarks(Vni vni) {
    if (internalVlanConfigDir()->preferred().empty()) return;
    for (VlanRequest const& request : requestsOf(vni)) {
        VlanIdOrNone const marked = internalVlanConfigDir()->preferred(request);
        if (marked.isNone()) continue;
        bool const isBound = !!utils()->bindingOf(vni, VlanId(marked));
        bool const isMapped = dynVlanToVniMap()->vlanToVniMap(VlanId(marked)).vni == vni;
        if (isBound || isMapped) continue;
        MDL_TRACE(9, "dropping preferred vlan ", marked, " of ", request);
        internalVlanConfigDir()->preferredDel(request);
    }
}

}  // namespace Vxlan
