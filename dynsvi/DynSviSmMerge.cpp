// From the request tables to one pending entry per VNI. An entry is the request of its leading table
// merged with every other request that agrees with it, and it keeps its VLAN through every rewrite.

#include "Vxlan/Vxlan.h"
#include "agent/Util.h"
#include "dynsvi/DynSviSm.h"

MDL_TRACE_FACILITY("VxlanDynSviSm");

namespace Vxlan {

using Bridging::VlanIdOrNone;
using Mdl::String8;

namespace {

bool namesTable(VniSviInfo const& entry, String8 const& table) {
    return entry.table == table || entry.secondTable == table || entry.outranked == table;
}

// A router's port may be local only through the binding of a request that the router's outranks, and
// is then served on that request's VLAN. So a router's entry names such a table beside the one that
// it merged with, and the allocator hears of it when that table stops asking.
VniSviInfo withOutranked(VniSviInfo entry, String8 const& table) {
    if (entry.table == stringValue(VniSource::lr) && entry.outranked.empty()) entry.outranked = table;
    return entry;
}

}  // namespace

VniSviInfo DynSviSm::requestOf(String8 const& table, VniOrNone vni) const {
    auto const input = vniSviConfigInput()->vniInput(table);
    if (!input || !input->vniSviInfo().contains(vni)) return {};
    VniSviInfo request = input->vniSviInfo(vni);
    if (vni.isNone() || request.table != table || !request.vlan.isNone()) {
        MDL_TRACE(6, "ignoring invalid request in table ", table, ": ", request);
        return {};
    }
    // Only a merge can tell who else has a share in an entry.
    request.secondTable.clear();
    request.outranked.clear();
    return request;
}

bool DynSviSm::hasVni(VniOrNone vni) const {
    for (String8 const& table : vniSviConfigInput()->vniInput().keys()) {
        if (!!requestOf(table, vni)) return true;
    }
    return false;
}

void DynSviSm::handleVniConfigs() {
    MDL_TRACE(8, "initialized ", initialized());
    if (!initialized()) return;
    for (auto const& [table, input] : vniSviConfigInput()->vniInput()) {
        if (!input) continue;
        for (VniOrNone const vni : input->vniSviInfo().keys()) {
            if (vni.isNone() || !pendingVniMap()->config().contains(Vni(vni))) handleVniConfig(table, vni);
        }
    }
}

void DynSviSm::handleVniConfig(String8 const& table, VniOrNone vni) {
    MDL_TRACE(8, "initialized ", initialized(), " table ", table, " vni ", vni);
    if (!initialized()) return;
    if (vtiStatus().empty()) {
        // As at a start without a VTI, the requests wait for the next one.
        MDL_TRACE(8, "no VTI, vni ", vni, " waits");
        return;
    }
    // The router's requests of this turn came first, and the merge is to see them so.
    if (table != lrSource()) writeRouterRequests();
    if (VniSviInfo const request = requestOf(table, vni); !request) {
        MDL_TRACE(8, "handleVniConfig delete from table ", table, " vni ", vni);
        maybeDeleteMergedVniSviConfig(table, vni);
    } else {
        MDL_TRACE(8, "handleVniConfig add/update from table ", table, " vni ", vni, " vlan ", request.vlan);
        maybeAddMergedVniSviConfig(request);
    }
}

void DynSviSm::maybeAddMergedVniSviConfig(VniSviInfo const& svi) {
    MDL_TRACE(8, "initialized ", initialized(), " ", svi);
    if (!initialized()) return;
    if (svi.vni.isNone()) {
        MDL_TRACE(6, "attempt to add invalid VNI from source ", svi.source(), " vrf ", svi.vrf);
        return;
    }
    Vni const vni(svi.vni);
    VniSviInfo const old = pendingVniMap()->config(vni);
    if (!old) {
        MDL_TRACE(6, "vsi does not exist - add for vni ", vni, " source ", svi.source(), " vrf ", svi.vrf);
        pendingVniMap()->configIs(vni, mergeOtherTables(svi, VlanIdOrNone::none));
    } else if (svi.table == old.table) {
        MDL_TRACE(6, "update for vni vlan ", old.vlan, " hasSvi ", svi.hasSvi, " vrf ", svi.vrf);
        rewritePendingEntry(mergeOtherTables(svi, old.vlan));
    } else {
        rewritePendingEntry(join(svi, withoutShareOf(svi.table, old)));
    }
    updateVniError(vni, svi.table, old.table);
}

void DynSviSm::maybeDeleteMergedVniSviConfig(String8 const& table, VniOrNone vni) {
    MDL_TRACE(8, "initialized ", initialized(), " table ", table, " vni ", vni);
    if (!initialized() || vni.isNone()) return;
    VniSviInfo const old = pendingVniMap()->config(Vni(vni));
    if (namesTable(old, table)) {
        MDL_TRACE(6, "deleting vni ", vni, " for table ", table,
                  ". Existing entry in pendingVni from table/second table ", old.table, "/", old.secondTable);
        if (VniSviInfo const replacement = replacementFor(table, old); !!replacement) {
            rewritePendingEntry(replacement);
        } else {
            MDL_TRACE(6, "no replacement found for vni ", vni);
            deletePendingEntry(Vni(vni));
        }
    } else if (!!old) {
        MDL_TRACE(6, "not deleting for vni ", vni, " table ", table, " is not in output: output table ", old.table,
                  " second ", old.secondTable);
        // An entry names two tables, but a third can have a share in it, the force of the entry
        // among it: the entry is made anew of the requests that remain.
        if (VniSviInfo const lead = requestOf(old.table, old.vni); !!lead) {
            rewritePendingEntry(mergeOtherTables(lead, old.vlan, table));
        }
    }
    updateVniError(Vni(vni), table, old.table);
}

VniSviInfo DynSviSm::join(VniSviInfo const& svi, VniSviInfo const& entry) const {
    if (!svi.isConflicting(entry)) {
        if (svi.source() == entry.source()) {
            MDL_TRACE(6, "merge from table ", svi.table, " into table ", entry.table, " for vni ", svi.vni);
        }
        VniSviInfo merged = svi.merge(entry);
        MDL_TRACE(6, "merging vni ", svi.vni, " existing table ", entry.table, " added ", svi.table, " new table ",
                  merged.table, " second table ", merged.secondTable);
        return merged;
    }
    if (svi < entry) {
        MDL_TRACE(6, "overriding existing for vni ", svi.vni, " old source ", entry.source(), " new ", svi.source(),
                  " old priority ", entry.priority, " new ", svi.priority);
        return mergeOtherTables(svi, entry.vlan);
    }
    MDL_TRACE(6, "existing wins for vni ", svi.vni, " existing source ", entry.source(), " new ", svi.source());
    return withOutranked(entry, svi.table);
}

// The entry is made anew of its lead's request and those that agree with it, leaving out the earlier
// request of `table`, which would otherwise outlive its withdrawal and conflict with its own successor.
VniSviInfo DynSviSm::withoutShareOf(String8 const& table, VniSviInfo const& entry) const {
    VniSviInfo lead = requestOf(entry.table, entry.vni);
    if (!lead) return entry;
    // A lead that asks for an SVI takes over the entry's force, so that the SVI keeps it: a request that
    // joins an entry and takes the lead leaves the entry its force, which may differ from the one that the
    // lead's own request asks for. A lead that asks for no SVI has no say in the force and keeps its own;
    // the requests merged with it that ask for an SVI give the force, as in any merge.
    if (lead.hasSvi) lead.force = entry.force;
    return mergeOtherTables(lead, entry.vlan, table);
}

VniSviInfo DynSviSm::replacementFor(String8 const& table, VniSviInfo const& entry) const {
    for (String8 const& other : vniSviConfigInput()->vniInput().keys()) {
        VniSviInfo const first = other == table ? VniSviInfo{} : requestOf(other, entry.vni);
        if (!first) continue;
        MDL_TRACE(6, "replacement found for vni ", entry.vni, " table ", first.table);
        return mergeOtherTables(first, entry.vlan, table);
    }
    return {};
}

// A request that conflicts and wins takes the lead. Each new lead outranks the last, so this ends.
VniSviInfo DynSviSm::mergeOtherTables(VniSviInfo lead, VlanIdOrNone vlan, String8 const& leftOut) const {
    lead.vlan = vlan;
    VniSviInfo entry = lead;
    for (String8 const& table : vniSviConfigInput()->vniInput().keys()) {
        VniSviInfo info = table == lead.table || table == leftOut ? VniSviInfo{} : requestOf(table, lead.vni);
        if (!info) continue;
        info.vlan = vlan;
        if (!info.isConflicting(entry)) {
            entry = info.merge(entry);
            MDL_TRACE(6, "merging replacement vni ", lead.vni, " added ", table, " new table ", entry.table,
                      " second table ", entry.secondTable);
        } else if (info < entry) {
            MDL_TRACE(6, "ignoring first replacement for vni ", lead.vni, " from table ", entry.table,
                      " instead using table ", table);
            return mergeOtherTables(info, vlan, leftOut);
        } else {
            MDL_TRACE(6, "ignoring second replacement for vni ", lead.vni, " from table ", table,
                      " instead using table ", entry.table);
            entry = withOutranked(entry, table);
        }
    }
    return entry;
}

// The manager hears only of `status`, so an SVI that has its VLAN already is brought up to date here.
void DynSviSm::rewritePendingEntry(VniSviInfo const& entry) {
    Vni const vni(entry.vni);
    pendingVniMap()->configIs(vni, entry);
    if (!pendingVniMap()->status(vni).isNone()) handlePendingVniMapStatus(vni);
}

void DynSviSm::deletePendingEntry(Vni vni) {
    pendingVniMap()->configDel(vni);
    // The SVI goes with the VNI's status, unless it is an earlier run's and has not had one yet.
    unprogram(vni);
}

void DynSviSm::updateVniError(Vni vni, String8 const& changedTable, String8 const& formerLead) {
    VniSviInfo const request = requestOf(lrSource(), vni);
    VniSviInfo const entry = pendingVniMap()->config(vni);
    String8 const error = dynVniConfigErr()->vniToError(vni);
    bool const competes = !!request && !!entry;
    bool const routerChanged = changedTable == lrSource();
    if (competes && !namesTable(entry, lrSource()) && request.isConflicting(entry)) {
        if (!error.empty() && !routerChanged) return;
        MDL_TRACE(6, "error to lrSource loser vni ", vni);
        dynVniConfigErr()->vniToErrorIs(vni,
                                        Mdl::concat("VNI conflict with source ", entry.source(), " for VNI ", vni));
        Mdl::log(VXLAN_DYNA_VNI_CONFLICT_SOURCE, vni, lrSource(), vni, entry.source());
    } else if (!error.empty()) {
        MDL_TRACE(6, "delete dynVniConfigErr vni ", vni, " err ", error);
        if (competes) {
            Mdl::log(VXLAN_DYNA_VNI_CONFLICT_REMOVED, vni, lrSource(), routerChanged ? formerLead : changedTable);
        }
        dynVniConfigErr()->vniToErrorDel(vni);
    }
}

}  // namespace Vxlan
