// The router's ports on switch ports and VLANs. On this switch a VLAN carries one uplink address:
// the first port to ask holds the VLAN, and the others are parked outside the table until it is free.

#include <algorithm>

#include "lr/LRStatusV2Sm.h"
#include "lr/LogicalRouterSm.h"
#include "platform/rapidlog/Rapidlog.h"

MDL_TRACE_FACILITY("LogicalRouter");

namespace Vxlan {

using Bridging::VlanIdOrNone;
using VxlanController::PortVlanPairV2;

namespace {

/// The VLAN of the first pair. Access ports, and ports without pairs, all compete for VLAN 0.
VlanIdOrNone vlanOf(std::set<PortVlanPairV2> const& pairs) {
    return pairs.empty() ? VlanIdOrNone::none : pairs.begin()->vlan;
}

bool isAmbiguous(std::set<PortVlanPairV2> const& pairs) {
    auto const other = std::ranges::find_if(pairs, [&](auto const& pair) { return pair.vlan != vlanOf(pairs); });
    if (other == pairs.end()) return false;
    MDL_TRACE(7, " ERROR: multiple vlans spotted in portVlan: ", vlanOf(pairs), ", ", other->vlan);
    return true;
}

}  // namespace

// Whoever held a VLAN in an earlier run keeps it, so that a restart does not readdress its SVI.
void LRStatusV2Sm::takeOverUplinkVlans() {
    auto const table = existingTable();
    if (!table) return;
    for (auto const& [ip, entry] : table->ipUplinkPortEntry()) {
        if (entry.forLocalConfig && !lRVlanToIp().contains(vlanOf(entry.portVlan))) holdVlan(entry);
    }
}

void LRStatusV2Sm::handleIpUplinkPort() {
    MDL_TRACE(8, " router: ", name());
    RAPIDLOG("LRStatusV2Sm::handleIpUplinkPort() router: %s", name());
    auto const removeUnconfigured = [&](auto const& addresses) {
        for (Address const& ip : addresses) {
            if (!!lRStatus()->ipUplinkPort(ip)) continue;
            MDL_TRACE(8, " removing  ", ip, " as it's no longer configured");
            RAPIDLOG("removing %s as it's no longer configured", ip);
            handleIpUplinkPort(ip);
        }
    };
    // The refused ones first, or a holder's removal could promote a port that is gone too.
    removeUnconfigured(uplinkRefusal().keys());
    removeUnconfigured(lRIpToVlan().keys());
    if (auto const table = existingTable()) removeUnconfigured(table->ipUplinkPortEntry().keys());
    for (Address const& ip : lRStatus()->ipUplinkPort().keys()) handleIpUplinkPort(ip);
    MDL_TRACE(7, " return");
}

void LRStatusV2Sm::handleIpUplinkPort(Address const& ip) {
    MDL_TRACE(8, " Ip: ", ip);
    RAPIDLOG("LRStatusV2Sm::handleIpUplinkPort() Ip: %s", ip);
    if (!initialized()) return;
    auto const status = followVxlanStatus();
    if (!status) return;
    if (auto const port = lRStatus()->ipUplinkPort(ip); !port) {
        MDL_TRACE(8, " vrf ", name(), " del ip port ", ip);
        withdrawUplink(status, ip);
        withdrawUplinkRefusal(ip);
    } else if (isAmbiguous(port.portVlan)) {
        withdrawUplink(status, ip);
        reportUplinkRefusal(ip, "Ambiguous portVlan mapping");
        return;  // a refusal ends without the closing trace
    } else if (!placeUplink(status, {ip, port.mac, port.portVlan, parent()->isMyVtep(port.vtep)})) {
        return;
    }
    MDL_TRACE(7, " return");
}

bool LRStatusV2Sm::placeUplink(Mdl::Ptr<VxlanStatus> const& status, IpUplinkPortEntry const& entry) {
    VlanIdOrNone const vlan = vlanOf(entry.portVlan);
    auto const table = status->zephiIpPortTableIs(name());
    auto const oldVlan = releaseVlan(entry.ip);
    if (oldVlan) {
        MDL_TRACE(7, " ipUplinkPortEntry exists. ", "oldIpUplinkPortVlan: ", *oldVlan, " newVlan: ", vlan,
                  " forLocalConfig: ", entry.forLocalConfig);
    }
    if (pendingIpUplinkEntry().contains(entry.ip)) {
        MDL_TRACE(7, " pendingIpUplinkEntry exists. oldVlan: ", vlanOf(pendingIpUplinkEntry(entry.ip).portVlan),
                  " newVlan: ", vlan, " forLocalConfig: ", entry.forLocalConfig);
    }
    bool const conflicts = entry.forLocalConfig && lRVlanToIp().contains(vlan);
    if (conflicts) {
        MDL_TRACE(8, " ipUplinkPortEntry with same vlan found");
        table->ipUplinkPortEntryDel(entry.ip);
        park(entry);
        reportUplinkRefusal(entry.ip, "VLAN conflict");
    } else {
        MDL_TRACE(7, " creating ipUplinkPortEntry ");
        admitUplink(*table, entry);
    }
    // A port that stays on its VLAN has taken it again by now.
    if (oldVlan && !lRVlanToIp().contains(*oldVlan)) checkPendingIpUplinkEntry(status, *oldVlan);
    return !conflicts;
}

void LRStatusV2Sm::withdrawUplink(Mdl::Ptr<VxlanStatus> const& status, Address const& ip) {
    unpark(ip);
    if (auto const table = status->zephiIpPortTable(name())) table->ipUplinkPortEntryDel(ip);
    if (auto const vlan = releaseVlan(ip)) checkPendingIpUplinkEntry(status, *vlan);
}

void LRStatusV2Sm::admitUplink(IpPortTable& table, IpUplinkPortEntry const& entry) {
    table.ipUplinkPortEntryIs(entry);
    if (entry.forLocalConfig) holdVlan(entry);
    unpark(entry.ip);
    withdrawUplinkRefusal(entry.ip);
}

void LRStatusV2Sm::checkPendingIpUplinkEntry(Mdl::Ptr<VxlanStatus> const& status, VlanIdOrNone vlan) {
    MDL_TRACE(8, " vlan: ", vlan);
    RAPIDLOG("LRStatusV2Sm::checkPendingIpUplinkEntry() vlan: %s", vlan);
    if (auto const waiting = pendingVlanEntry(vlan)) {
        admitUplink(*status->zephiIpPortTableIs(name()), waiting->portCollection().front().second);
    }
    MDL_TRACE(7, " return");
}

void LRStatusV2Sm::holdVlan(IpUplinkPortEntry const& entry) {
    lRVlanToIpIs(vlanOf(entry.portVlan), entry.ip);
    lRIpToVlanIs(entry.ip, vlanOf(entry.portVlan));
}

// Returns the VLAN that the port held, if it held one.
std::optional<VlanIdOrNone> LRStatusV2Sm::releaseVlan(Address const& ip) {
    auto const vlan = lRIpToVlan_.take(ip);
    if (vlan) lRVlanToIpDel(*vlan);
    return vlan;
}

void LRStatusV2Sm::park(IpUplinkPortEntry const& entry) {
    unpark(entry.ip);
    pendingVlanEntryIs(vlanOf(entry.portVlan))->portCollectionIs(entry.ip, entry);
    pendingIpUplinkEntryIs(entry.ip, entry);
}

void LRStatusV2Sm::unpark(Address const& ip) {
    auto const entry = pendingIpUplinkEntry_.take(ip);
    if (!entry) return;
    auto const waiting = pendingVlanEntry(vlanOf(entry->portVlan));
    waiting->portCollectionDel(ip);
    if (waiting->portCollection().empty()) pendingVlanEntryDel(waiting->vlan());
}

}  // namespace Vxlan
