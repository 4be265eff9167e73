// The logical router's requests: one per VNI, with the addresses of all its ports on this switch.

#include "dynsvi/DynSviSm.h"

// Turns the routers' port entries into SVI requests. Port handlers don't write to ipPortVniConfig
// themselves: they edit entries of a batch, changedRouterRequests_, got through routerRequest, and
// writeRouterRequests then stores or deletes each entry. ipAddrToVniMap remembers which VNI an
// address was requested under, so that a later change can take it out of the old request. Start
// and cleanup pass from the manager through the VTI's status to its port tables, and each level
// does nothing until its parent is initialized.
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
    // This level counts as initialized even when the VTI is not in controller client mode; its
    // port tables are then not started from here.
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
    // The flag has to be set first, because handleIpPortEntry returns at once while it is clear.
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
            // The whole request is emptied, not just this address, so ports that share a VNI
            // simply empty it again. The write after the loop turns an empty request into a
            // deletion.
            if (!port.vni.isNone()) manager().routerRequest(port.vni) = {};
            ipAddrToVniMapDel(address);
        }
        manager().writeRouterRequests();
        manager().triggerClock();
    } else {
        MDL_TRACE(6, "parent uninited, return");
    }
    initializedIs(false);
}

void DynSviSm::MdlVxlanStatus::MdlIpPortTable::handleIpUplinkPortEntry(Address const& address) {
    if (!initialized()) return;
    MDL_TRACE(6, !notifier()->ipUplinkPortEntry(address) ? "uplink port deletion" : "uplink port addition ", address);
    // Uplink ports have no part in the SVI requests, so a change only triggers the clock.
    manager().triggerClock();
}

void DynSviSm::MdlVxlanStatus::MdlIpPortTable::handleIpPortEntry() {
    MDL_TRACE(8, "initialized ", initialized());
    if (!initialized()) return;
    for (Address const& address : notifier()->ipPortEntry().keys()) handleIpPortEntry(address);
    // A start finds the requests in their table, as one that follows a restart must.
    manager().writeRouterRequests();
}

void DynSviSm::MdlVxlanStatus::MdlIpPortTable::handleIpPortEntry(Address const& address) {
    MDL_TRACE(8, "initialized ", initialized(), " ip ", address);
    if (!initialized()) return;
    // Read before anything else, since ipAddrToVniMapDel below forgets it. If an address moves
    // from VNI 100 to VNI 200, this is 100: the address leaves that request and then joins the one
    // for 200.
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

// A port gets an SVI if it exists, is meant for local config, has a VNI and its router's name fits
// a VRF name, as that name becomes the request's vrf. A name of exactly maxBytes still fits.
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

// The request takes the router and the MAC of the port handled last, and keeps the other addresses.
void DynSviSm::MdlVxlanStatus::MdlIpPortTable::addToRequest(IpPortEntry const& port) {
    VniSviInfo& request = manager().routerRequest(port.vni);
    if (!request) {
        MDL_TRACE(6, "create new svi info for vni ", port.vni);
    } else {
        MDL_TRACE(6, "svi info already exists for vni ", port.vni, " vlan ", request.vlan);
    }
    // Taken before the assignments below, which fill in the batched request in place.
    bool const isFirst = !request;
    request.table = lrSource();
    request.priority = VniSviInfo::VniPriority::lr;
    request.vni = port.vni;
    request.hasSvi = true;
    request.vrf = notifier()->name();
    request.mac = port.mac;
    if (request.sviIp.insert(port.ip).second) {
        if (!isFirst) MDL_TRACE(6, "multiple ips mapped to vni ", port.vni);
        ipAddrToVniMapIs(port.ip, port.vni);
    }
}

void DynSviSm::deleteIpFromSviInfo(VniOrNone vni, Wirekit::IpGenAddrWithMask const& address) {
    MDL_TRACE(8, "vni ", vni, " ip ", address);
    if (vni.isNone()) return;
    VniSviInfo& request = routerRequest(vni);
    // With addresses A and B, removing A keeps the request for B, and removing B then empties it
    // so that the next write deletes it. An address that was not in the request changes nothing.
    if (request.sviIp.erase(address) == 1 && request.sviIp.empty()) request = {};
}

VniSviInfo& DynSviSm::routerRequest(VniOrNone vni) {
    // Must be tested before the insertion below: the first entry of a batch schedules the reactor,
    // and later ones share that wakeup.
    if (changedRouterRequests_.empty()) routerRequestClockReactor()->timeMinIs(Mdl::now());
    auto const [entry, isNew] = changedRouterRequests_.try_emplace(vni);
    // A new entry starts from the stored request, so addresses added earlier survive the edit. A
    // VNI already in the batch keeps its pending edits instead of being reloaded.
    if (isNew) entry->second = ipPortVniConfig()->vniSviInfo(vni);
    return entry->second;
}

void DynSviSm::writeRouterRequests() {
    MDL_TRACE(8, "initialized ", initialized(), " requests ", changedRouterRequests_.size());
    // The batch is emptied before the check and the writes. Edits made while the manager is
    // uninitialized are therefore dropped, and a request made during the loop opens a new batch
    // rather than altering the one being walked.
    auto const changed = std::exchange(changedRouterRequests_, {});
    if (!initialized()) return;
    for (auto const& [vni, request] : changed) {
        if (!request) {
            ipPortVniConfig()->vniSviInfoDel(vni);
        } else {
            ipPortVniConfig()->vniSviInfoIs(request);
        }
    }
}

}  // namespace Vxlan
