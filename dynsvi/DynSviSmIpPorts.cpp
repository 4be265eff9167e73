// The logical router's requests: one per VNI, with the addresses of all its ports on this switch.

#include "dynsvi/DynSviSm.h"

MDL_TRACE_FACILITY("VxlanDynSviSm");

namespace Vxlan {

void DynSviSm::MdlVxlanStatus::handleInitialized() {
    MDL_TRACE(8, "parent initialized ", sm().initialized());
    if (!sm().initialized()) return;
    auto const vti = sm().vtiStatusDir()->vtiStatus(notifier()->intfId());
    if (!vti) {
        MDL_TRACE(8, "no vtiStatus");
        return;
    }
    initializedIs(true);
    if (!vti->controllerClientMode()) return;
    for (auto const& [router, table] : ipPortTable()) table->handleInitialized();
}

void DynSviSm::MdlVxlanStatus::doCleanup() {
    MDL_TRACE(8, "initialized ", initialized());
    if (initialized() && sm().initialized()) {
        for (auto const& [router, table] : ipPortTable()) table->doCleanup();
    } else {
        MDL_TRACE(8, "parent uninited, return");
    }
    initializedIs(false);
}

void DynSviSm::MdlVxlanStatus::MdlIpPortTable::handleInitialized() {
    MDL_TRACE(8, "parent initialized ", sm().initialized());
    if (!sm().initialized()) return;
    initializedIs(true);
    handleIpPortEntry();
    manager().triggerClock();
}

void DynSviSm::MdlVxlanStatus::MdlIpPortTable::onRetire() {
    doCleanup();
    // The uplink pass reads a table whether or not it has started.
    manager().triggerClock();
}

void DynSviSm::MdlVxlanStatus::MdlIpPortTable::doCleanup() {
    MDL_TRACE(8, "initialized ", initialized());
    if (initialized() && sm().initialized()) {
        for (auto const& [address, port] : notifier()->ipPortEntry()) {
            manager().ipPortVniConfig()->vniSviInfoDel(port.vni);
            ipAddrToVniMapDel(address);
        }
        manager().triggerClock();
    } else {
        MDL_TRACE(6, "parent uninited, return");
    }
    initializedIs(false);
}

void DynSviSm::MdlVxlanStatus::MdlIpPortTable::handleIpUplinkPortEntry(Address const& address) {
    if (!initialized()) return;
    MDL_TRACE(6, !notifier()->ipUplinkPortEntry(address) ? "uplink port deletion" : "uplink port addition ", address);
    manager().triggerClock();
}

void DynSviSm::MdlVxlanStatus::MdlIpPortTable::handleIpPortEntry() {
    MDL_TRACE(8, "initialized ", initialized());
    if (!initialized()) return;
    for (Address const& address : notifier()->ipPortEntry().keys()) handleIpPortEntry(address);
}

void DynSviSm::MdlVxlanStatus::MdlIpPortTable::handleIpPortEntry(Address const& address) {
    MDL_TRACE(8, "initialized ", initialized(), " ip ", address);
    if (!initialized()) return;
    VniOrNone const oldVni = ipAddrToVniMap(address);
    if (!wantsSvi(address)) {
        ipAddrToVniMapDel(address);
        manager().deleteIpFromSviInfo(oldVni, address);
        return;
    }
    IpPortEntry const port = notifier()->ipPortEntry(address);
    MDL_TRACE(6, "ipPort add: ip ", address, " vni ", port.vni);
    if (!oldVni.isNone() && oldVni != port.vni) {
        MDL_TRACE(6, address, " vni changed from ", oldVni, " to ", port.vni);
        manager().deleteIpFromSviInfo(oldVni, address);
    }
    addToRequest(port);
}

bool DynSviSm::MdlVxlanStatus::MdlIpPortTable::wantsSvi(Address const& address) const {
    IpPortEntry const port = notifier()->ipPortEntry(address);
    if (!port) {
        MDL_TRACE(6, "ipPort delete: ip ", address, " oldVni ", ipAddrToVniMap(address));
        if (ipAddrToVniMap(address).isNone()) MDL_TRACE(6, "no local svi for ip ", address);
    } else if (!port.forLocalConfig) {
        MDL_TRACE(6, "ipPort forLocalConfig is False");
    } else if (port.vni.isNone()) {
        MDL_TRACE(6, "ipPort ", address, " has no vni");
    } else if (notifier()->name().size() > L3::VrfName::maxBytes) {
        MDL_TRACE(6, "router ", notifier()->name(), ": ", L3::VrfNameLimit::error);
    } else {
        return true;
    }
    return false;
}

// The request is built anew each time, so it has the MAC of the port handled last.
void DynSviSm::MdlVxlanStatus::MdlIpPortTable::addToRequest(IpPortEntry const& port) {
    auto const requests = manager().ipPortVniConfig();
    VniSviInfo const previous = requests->vniSviInfo(port.vni);
    if (!previous) {
        MDL_TRACE(6, "create new svi info for vni ", port.vni);
    } else {
        MDL_TRACE(6, "svi info already exists for vni ", port.vni, " vlan ", previous.vlan);
    }
    VniSviInfo request{
        .table = lrSource(),
        .priority = VniSviInfo::VniPriority::lr,
        .vni = port.vni,
        .hasSvi = true,
        .vrf = notifier()->name(),
        .sviIp = previous.sviIp,
        .mac = port.mac,
    };
    if (request.sviIp.insert(port.ip).second) {
        if (!!previous) MDL_TRACE(6, "multiple ips mapped to vni ", port.vni);
        ipAddrToVniMapIs(port.ip, port.vni);
    }
    requests->vniSviInfoIs(request);
}

void DynSviSm::deleteIpFromSviInfo(VniOrNone vni, Wirekit::IpGenAddrWithMask const& address) {
    MDL_TRACE(8, "vni ", vni, " ip ", address);
    VniSviInfo request = ipPortVniConfig()->vniSviInfo(vni);
    if (request.sviIp.erase(address) == 0) return;
    if (request.sviIp.empty()) {
        ipPortVniConfig()->vniSviInfoDel(vni);
    } else {
        ipPortVniConfig()->vniSviInfoIs(request);
    }
}

}  // namespace Vxlan
