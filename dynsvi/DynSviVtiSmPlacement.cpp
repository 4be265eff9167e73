// Where a VNI stands in the dynamic map follows from its requests and the grants held for them, and
// nothing else. Every handler of a request, a grant or a binding that touches a VNI asks here.

#include "Vxlan/Vxlan.h"
#include "agent/Util.h"
#include "dynsvi/DynSviVtiSm.h"

MDL_TRACE_FACILITY("VxlanDynSviVtiSm");

namespace Vxlan {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;

namespace {

Mdl::String8 sourceOf(Mdl::String8 const& table) {
    return table.empty() ? Mdl::String8() : VniSviInfo{.table = table}.source();
}

}  // namespace

DynSviVtiSm::Shares::Shares(VniSviInfo const& svi)
    : inForce(svi.source()), sharing(sourceOf(svi.secondTable)), outranked(sourceOf(svi.outranked)) {}

// A request that is made anew may find its grant standing, which then ranks higher: the VNI moves
// there, and the requests of the sources that no longer carry it go.
void DynSviVtiSm::serve(Vni vni, VlanRequest const* arrived) {
    for (Claim placed = placeVni(vni, arrived); settleRequests(vni, placed.grantOf);) placed = placeVni(vni);
}

// The binding pass refuses a VNI that stands on two VLANs, so the entry is only ever moved.
DynSviVtiSm::Claim DynSviVtiSm::placeVni(Vni vni, VlanRequest const* arrived) {
    Claim const target = chosenVlan(vni, pendingVniMap()->config(vni), arrived);
    // Every VLAN that may name the VNI still: the one placed here last, the one that a VTI carries, the
    // one in the pending map's status, and the MLAG peer's.
    VlanIdOrNone const formerVlans[] = {reverseDynVlanToVniMap(vni), utils()->hasVni(vni), pendingVniMap()->status(vni),
                                        mlagVxlanStatus()->vniToDynVlanMap(vni)};
    VniOrNone displaced;
    if (target.vlan.isNone()) {
        reverseDynVlanToVniMapDel(vni);
    } else {
        displaced = dynVlanToVniMap()->vlanToVniMap(VlanId(target.vlan)).vni;
        MDL_TRACE(9, "add dynVlanToVniMap for vni ", vni, " source ", target.source, " vlan ", target.vlan);
        dynVlanToVniMap()->vlanToVniMapIs(VlanId(target.vlan), {vni, target.source});
        reverseDynVlanToVniMapIs(vni, target.vlan);
        takenBackVlanDel(VlanId(target.vlan));
    }
    for (VlanIdOrNone const vlan : formerVlans) {
        if (vlan.isNone() || vlan == target.vlan || dynVlanToVniMap()->vlanToVniMap(VlanId(vlan)).vni != vni) continue;
        MDL_TRACE(9, "Delete old vlan ", vlan, " from dynVlanToVniMap ");
        dynVlanToVniMap()->vlanToVniMapDel(VlanId(vlan));
        serveGrantsOf(vlan, vni);
    }
    // A VNI that comes back within one turn to the VLAN that a VTI still carries it on sees no change
    // of the binding, which would otherwise give its SVI the VLAN.
    if (!target.vlan.isNone() && utils()->hasVni(vni) == target.vlan && !!pendingVniMap()->config(vni)) {
        addPendingStatus(vni, VlanId(target.vlan));
    }
    // A grant that has just come takes its VLAN from another VNI, which may have another to stand on.
    if (!displaced.isNone() && displaced != vni) placeVni(Vni(displaced));
    return target;
}

// Best first: the VLAN that the VNI stands on, while a source that shares the request holds its grant;
// the grant of the source in force; that of a source that shares the request; a binding that was
// adopted; any other grant, which carries the VNI only until one of those comes. A grant of
// a request that has been withdrawn is about to go, and counts as any other. Among equals the grant
// that has just come wins, then the VLAN that the VNI stands on. A VLAN that another VNI holds is
// taken only by a grant that has just come, of a request that is made and ranks above any other.
DynSviVtiSm::Claim DynSviVtiSm::chosenVlan(Vni vni, VniSviInfo const& svi, VlanRequest const* arrived) const {
    auto const isFree = [&](VlanIdOrNone vlan) {
        VniOrNone const holder = dynVlanToVniMap()->vlanToVniMap(VlanId(vlan)).vni;
        return holder.isNone() || holder == vni;
    };
    if (mlagSecondary(mlagStatus())) {
        // A secondary carries a VNI only on the VLAN that the pair shares for it.
        VlanIdOrNone const peer = mlagVxlanStatus()->vniToDynVlanMap(vni);
        if (!svi || peer.isNone() || !mlagVxlanStatus()->sharedDynVlan(VlanId(peer)) || !isFree(peer)) return {};
        MDL_TRACE(8, "found vlan<->vni in mlagVxlanStatus ", peer, "<->", vni);
        return {peer, svi.source(), {}};
    }

    enum Rank { inForce, sharing, adopted, other, none };
    // Lower is better, for the rank and then for the favour.
    enum Favour { isKept, hasArrived, isOwn, neither };
    std::pair best{none, neither};
    Claim chosen;
    VlanIdOrNone const own = reverseDynVlanToVniMap(vni);
    auto const consider = [&](Rank rank, Claim const& claim, bool arrives) {
        if (claim.vlan.isNone() || (!(arrives && rank != other) && !isFree(claim.vlan))) return;
        // A change of the request in force moves no VNI off a grant that serves the request still.
        bool const isKeptVlan = rank == sharing && claim.vlan == own;
        std::pair const standing{isKeptVlan ? inForce : rank, isKeptVlan          ? isKept
                                                              : arrives           ? hasArrived
                                                              : claim.vlan == own ? isOwn
                                                                                  : neither};
        if (standing < best) {
            best = standing;
            chosen = claim;
        }
    };
    Shares const shares(svi);
    bool const hasMarks = !internalVlanConfigDir()->preferred().empty();
    for (VlanRequest const& request : requestsOf(vni)) {
        Mdl::String8 const source = request.source.stringValue();
        if (VlanIdOrNone const granted = shadowIVStatusMap(request); !granted.isNone()) {
            bool const isMade = internalVlanConfigDir()->config(request);
            Rank const rank = !isMade                    ? other
                              : source == shares.inForce ? inForce
                              : shares.carries(source)   ? sharing
                                                         : other;
            // A former source's grant carries the VNI for the request in force, which its binding names.
            bool const isFormer = !!svi && source != shares.inForce && !shares.carries(source);
            consider(rank, {granted, isFormer ? shares.inForce : source, source},
                     arrived != nullptr && *arrived == request);
        }
        // A mark counts while its VLAN carries the VNI, and the entry names the source of that binding
        // while it has a share in the request, and the mark's own source once it has none.
        if (VlanIdOrNone const marked = hasMarks ? internalVlanConfigDir()->preferred(request) : VlanIdOrNone();
            !marked.isNone()) {
            auto const named = [&](Mdl::String8 const& binder) { return shares.carries(binder) ? binder : source; };
            VniSourcePair const mapped = dynVlanToVniMap()->vlanToVniMap(VlanId(marked));
            VniSourcePair const bound = utils()->bindingOf(vni, VlanId(marked));
            if (mapped.vni == vni) consider(adopted, {marked, named(mapped.source), {}}, false);
            if (!!bound) consider(adopted, {marked, named(bound.source), {}}, false);
        }
    }
    return chosen;
}

// Of a VNI's requests those stand that serve it, as its pending request and its bindings are now:
// - none while a VTI carries the VNI on a binding that no dynamic source made, which needs no VLAN;
// - the one in force, unless the VNI stays on the grant of the source that shares the request, or
//   gives way to a dynamic binding that another source made;
// - that of the sharing source, while its grant carries the VNI;
// - that of a former source, while its grant carries the VNI and the source in force has none yet.
// Which sources ask is the merge's to say, through the pending request; our own requests only tell
// whether a grant is still wanted. `holder` is the source whose grant the VNI stands on. Returns
// whether the VNI may have to be placed anew: it asks for a VLAN that is granted already.
bool DynSviVtiSm::settleRequests(Vni vni, Mdl::String8 const& holder, bool givesWay) {
    VniSviInfo const svi = pendingVniMap()->config(vni);
    if (mlagSecondary(mlagStatus())) return false;
    if (!svi || hasFixedVlan(vni)) {
        withdrawAllRequests(vni);
        return false;
    }
    Shares const shares(svi);
    VlanRequest const request = vlanRequest(vni, shares.inForce);
    bool const onOthersGrant = !holder.empty() && holder != shares.inForce;
    bool const staysOnHolder =
        onOthersGrant && shares.carries(holder) && internalVlanConfigDir()->config(vlanRequest(vni, holder));
    bool const keepsHolder = onOthersGrant && (shares.carries(holder) || shadowIVStatusMap(request).isNone());
    bool const wantsOwn = !staysOnHolder && !givesWay;
    for (VlanRequest const& made : requestsOf(vni)) {
        Mdl::String8 const source = made.source.stringValue();
        bool const isWanted = source == shares.inForce ? wantsOwn : keepsHolder && source == holder;
        if (isWanted) continue;
        // A mark alone is an adoption's, which ends with its VLAN, or once the VNI stands on a grant.
        bool const isMark = !internalVlanConfigDir()->config(made);
        if (isMark && (holder.empty() || internalVlanConfigDir()->preferred(made).isNone())) continue;
        MDL_TRACE(9, givesWay ? "delete internal VLAN request " : "deleting IVConfig KSP ", made);
        withdraw(made);
    }
    if (!wantsOwn || stands(request)) return false;
    MDL_TRACE(9, "requesting/updating IVConfig KSP ", request);
    internalVlanConfigDir()->configIs(request, true);
    return !shadowIVStatusMap(request).isNone();
}

// Two VNIs can be granted one VLAN. The one that held it gives it up, and the other takes it.
void DynSviVtiSm::serveGrantsOf(VlanIdOrNone vlan, Vni leaving) {
    for (auto const& [request, granted] : shadowIVStatusMap()) {
        auto const vni = granted == vlan ? vniOf(request) : std::nullopt;
        if (vni && *vni != leaving) placeVni(*vni);
    }
}

}  // namespace Vxlan
