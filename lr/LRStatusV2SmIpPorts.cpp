// The router's ports on VNIs: their entries in the table, and their filing by VNI and locality.

#include "lr/LRStatusV2Sm.h"
#include "lr/LogicalRouterSm.h"
#include "platform/rapidlog/Rapidlog.h"

MDL_TRACE_FACILITY("LogicalRouter");

namespace Vxlan {

using VxlanController::LRIpPortV2;

// Removes before it writes, and looks for leftovers in two places: the table may hold entries of
// an earlier run that were never filed here, and the filing may hold ports that the current table
// lacks.
void LRStatusV2Sm::handleIpPort() {
    if (!initialized()) return;
    MDL_TRACE(8, " router: ", name());
    RAPIDLOG("LRStatusV2Sm::handleIpPort() router: %s", name());
    auto const removeUnconfigured = [&](auto const& addresses) {
        for (Address const& ip : addresses) {
            if (!!lRStatus()->ipPort(ip)) continue;
            MDL_TRACE(8, " removing  ", ip, " as it's no longer configured");
            removeIpPort(existingTable(), ip);
        }
    };
    if (auto const table = existingTable()) removeUnconfigured(table->ipPortEntry().keys());
    if (parent()->getVxlanStatus()) removeUnconfigured(filedIpPort().keys());
    for (Address const& ip : lRStatus()->ipPort().keys()) handleIpPort(ip);
    // Writing or removing a port drops only the VNI it was filed under, so transit entries for
    // VNIs that no filed port ever named are left to this pass.
    if (auto const table = existingTable()) {
        for (Vni const vni : table->transitVniEntry().keys()) dropUnusedTransitVni(*table, vni);
    }
    MDL_TRACE(7, " return");
}

// While a VNI has local ports, its other ports are other switches', and no binding changes those.
void LRStatusV2Sm::handleIpPortInRecord(VniOrNone vni) {
    if (!initialized()) return;
    MDL_TRACE(8, " vni: ", vni);
    RAPIDLOG("LRStatusV2Sm::handleIpPortInRecord() vni: %s", vni);
    auto const ports = lRVniToIp(vni) ? lRVniToIp(vni) : lRVniToIpNonLocal(vni);
    if (!ports) return;
    for (Address const& ip : ports->ipCollection().keys()) handleIpPort(ip);
    handleStaleRoutes();
}

void LRStatusV2Sm::handleIpPort(Address const& ip) {
    if (!initialized()) return;
    MDL_TRACE(8, " Ip: ", ip);
    RAPIDLOG("LRStatusV2Sm::handleIpPort() Ip: %s", ip);
    // If the status is new, this call has already written the whole router, this port included.
    // The write below then repeats it with the same filing, so no count changes.
    auto const status = followVxlanStatus();
    if (!status) return;
    if (LRIpPortV2 const port = lRStatus()->ipPort(ip); !port) {
        MDL_TRACE(8, " vrf ", name(), " del ip port ", ip);
        removeIpPort(status->zephiIpPortTable(name()), ip);
        parent()->pickNextVirtualRouterMac(false);
    } else {
        MDL_TRACE(8, " vrf ", name(), " add ip port ", ip);
        writeIpPort(*status, port);
    }
    MDL_TRACE(7, " return");
}

void LRStatusV2Sm::writeIpPort(VxlanStatus& status, LRIpPortV2 const& port) {
    IpPortEntry const entry{port.ip, port.vni, port.mac, isLocal(port)};
    // Read before fileIpPort overwrites it. When the last port on VNI 10 moves to 20, the filing
    // empties 10, and only then can dropUnusedTransitVni remove the transit entry of 10.
    VniOrNone const oldVni = filedIpPort(port.ip).vni;
    auto const table = status.zephiIpPortTableIs(name());
    // Filed first: the entry may cause a VNI conflict, which is reported before the write returns.
    fileIpPort(entry);
    MDL_TRACE(7, " creating ipPortEntry ");
    table->ipPortEntryIs(entry);
    updateVniError(port.ip);
    dropUnusedTransitVni(*table, oldVni);
    updateTransitVni(status.intfId(), *table, port.vni);
    if (entry.forLocalConfig) {
        parent()->programVirtualRouterMac(port.mac);
    } else {
        parent()->pickNextVirtualRouterMac(false);
    }
}

void LRStatusV2Sm::removeIpPort(Mdl::Ptr<IpPortTable> const& table, Address const& ip) {
    IpPortEntry const old = filedIpPort(ip);
    // An address found only in the table has no filing to undo. The filing goes even when there is
    // no table, and before the two calls below that judge by what is still filed.
    if (filedIpPort().contains(ip)) addOrRemoveLRVniToIp(old.vni, ip, false, old.forLocalConfig);
    filedIpPortDel(ip);
    updateVniError(ip);
    if (!table) return;
    table->ipPortEntryDel(ip);
    dropUnusedTransitVni(*table, old.vni);
}

// Without createLocalIpPortsOnly, the VTEP alone decides, and even a port with no VNI can be
// local. With it, the port also needs a VNI for which the parent has a local port.
bool LRStatusV2Sm::isLocal(LRIpPortV2 const& port) const {
    if (!parent()->isMyVtep(port.vtep)) return false;
    if (!lRStatus()->createLocalIpPortsOnly()) return true;
    return !port.vni.isNone() && parent()->localPortExists(Vni(port.vni));
}

void LRStatusV2Sm::fileIpPort(IpPortEntry const& entry) {
    if (filedIpPort().contains(entry.ip)) {
        IpPortEntry const old = filedIpPort(entry.ip);
        MDL_TRACE(7, " ipPortEntry exists. oldIpPortVni: ", old.vni, " newVni: ", entry.vni,
                  " oldForLocalConfig: ", old.forLocalConfig, " newForLocalConfig: ", entry.forLocalConfig);
        // Keeps a port in one collection at a time. One that turns from local to non-local on VNI
        // 10 leaves lRVniToIp here and enters lRVniToIpNonLocal below; an unchanged one stays put,
        // so its address count does not dip.
        if (old.vni != entry.vni || old.forLocalConfig != entry.forLocalConfig) {
            MDL_TRACE(7, " deleting previous vniToIp(", old.vni, "), local: ", old.forLocalConfig);
            addOrRemoveLRVniToIp(old.vni, entry.ip, false, old.forLocalConfig);
        }
    }
    MDL_TRACE(7, " adding to lRVniToIp map, local ", entry.forLocalConfig, " VNI ", entry.vni, " ip ", entry.ip);
    if (!entry.forLocalConfig) {
        MDL_ASSERT(!lRStatus()->createLocalIpPortsOnly() || !lRVniToIp(entry.vni) ||
                       !lRVniToIp(entry.vni)->ipCollection(entry.ip),
                   "!lRStatus()->createLocalIpPortsOnly() || !lRVniToIp( newVni ) || !lRVniToIp( newVni "
                   ")->ipCollection( ip )");
    }
    addOrRemoveLRVniToIp(entry.vni, entry.ip, true, entry.forLocalConfig);
    filedIpPortIs(entry.ip, entry);
}

void LRStatusV2Sm::addOrRemoveLRVniToIp(VniOrNone vni, Address const& ip, bool add, bool isLocal) {
    MDL_TRACE(8, " VNI: ", vni, " ip: ", ip, " add: ", add, " to local: ", isLocal);
    auto const ports = isLocal ? lRVniToIpIs(vni) : lRVniToIpNonLocalIs(vni);
    // Compared before the collection changes, so that adding a port twice counts once. The count
    // goes by the address without its mask: two local ports that differ only in the mask make 2.
    if (isLocal && ports->ipCollection(ip) != add) countOwnIp(lRLocalIp_, ip.address(), add);
    add ? ports->ipCollectionIs(ip, true) : ports->ipCollectionDel(ip);
    // An empty collection is deleted, also one just created for a removal, because other methods
    // take a non-null collection as proof that the VNI has ports.
    if (!ports->ipCollection().empty()) return;
    isLocal ? lRVniToIpDel(vni) : lRVniToIpNonLocalDel(vni);
}

void LRStatusV2Sm::updateTransitVni(Wirekit::IntfId vti, IpPortTable& table, VniOrNone vni) {
    if (vni.isNone()) return;
    auto const transit = parent()->lRTransitVniSm(vti);
    if (transit && transit->carries(Vni(vni))) {
        table.transitVniEntryIs(Vni(vni), true);
    } else {
        table.transitVniEntryDel(Vni(vni));
    }
}

// Ports of either kind keep the entry: if VNI 10 loses its last local port but still has a
// non-local one filed, its transit entry stays.
void LRStatusV2Sm::dropUnusedTransitVni(IpPortTable& table, VniOrNone vni) {
    if (vni.isNone() || lRVniToIp(vni) || lRVniToIpNonLocal(vni) || !table.transitVniEntry().contains(Vni(vni))) return;
    MDL_TRACE(8, " removing transit vni  ", vni, " as it's no longer configured");
    table.transitVniEntryDel(Vni(vni));
}

}  // namespace Vxlan
