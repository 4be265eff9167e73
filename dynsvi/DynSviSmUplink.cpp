// The uplink pass. It rebuilds the VLANs and SVIs of the routers' uplink ports from all their
// entries, and keeps nothing between runs but what it wrote into entities.

#include "agent/Util.h"
#include "dynsvi/DynSviSm.h"
#include "platform/brixutils/VlanIdSet.h"

// Collects the locally configured uplink entries of every VTI and router into one set of SVIs by
// VLAN and one set of ports, then makes the stored entries match them. The work is done in
// handleClock, which triggerClock schedules. Both sets are complete before anything is written,
// because each later step deletes whatever they do not contain. An entry that is filtered out in
// processUplinkPort therefore loses its earlier input in the same pass, with no deletion of its
// own.
MDL_TRACE_FACILITY("VxlanDynSviSm");

namespace Vxlan {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;
using Wirekit::IntfId;

namespace {

/// A pair without a VLAN stands for its port's access VLAN, which may not be set yet.
VlanIdOrNone vlanOnPort(Bridging::Config const& bridging, IntfId port, VlanIdOrNone named) {
    if (!named.isNone()) return named;
    MDL_TRACE(6, "no vlan for port ", port);
    VlanIdOrNone const vlan = nativeVlanOf(bridging, port);
    if (vlan.isNone()) {
        MDL_TRACE(9, "Interface (", port, ") setup is not complete yet");
    } else {
        MDL_TRACE(9, "mapped vlan 0 to ", vlan, " from access port ", port);
    }
    return vlan;
}

/// The VLANs that each trunk port has to allow. An access port is in its VLAN anyway.
std::map<IntfId, BrixUtils::VlanIdSet> vlansByTrunk(Bridging::Config const& bridging, UplinkSviSet const& sviSet) {
    std::map<IntfId, BrixUtils::VlanIdSet> result;
    for (auto const& [vlan, svi] : sviSet) {
        // A port without switchport configuration counts as a trunk here, so its VLANs are listed
        // until it is known to be an access port.
        auto const switchport = bridging.switchIntfConfig(svi.port);
        if (switchport && switchport->switchportModeAndNativeVlan().mode == Bridging::SwitchportMode::access) {
            MDL_TRACE(6, "access port, skip ", svi.port);
        } else {
            if (!result.contains(svi.port)) MDL_TRACE(4, "create vlanIdSet, port ", svi.port);
            MDL_TRACE(4, "port ", svi.port, " add vlan ", vlan);
            result[svi.port].doAdd(vlan.value());
        }
    }
    return result;
}

// An interface that maps to no VLAN is never an uplink SVI, so the cleanup removes it.
bool isUplinkSvi(UplinkSviSet const& sviSet, IntfId intf) {
    VlanIdOrNone const vlan = Bridging::vlanOf(intf);
    return !vlan.isNone() && sviSet.contains(VlanId(vlan));
}

}  // namespace

void DynSviSm::triggerClock() {
    // The pass is scheduled rather than run here, so the caller does not re-enter the tables while
    // it is still changing them.
    if (initialized()) clockReactor()->timeMinIs(Mdl::now());
}

void DynSviSm::handleClock() {
    MDL_TRACE(8, "initialized ", initialized());
    if (!initialized()) return;
    UplinkSviSet sviSet;
    UplinkPortSet portSet;
    for (auto const& [vti, status] : vxlanStatusDir()->vxlanStatus()) {
        for (auto const& [router, table] : status->zephiIpPortTable()) {
            for (auto const& [ip, entry] : table->ipUplinkPortEntry()) {
                processUplinkPort(sviSet, portSet, router, vti, entry);
            }
        }
    }
    // The port list is updated even when no SVI results, so that a port whose entry was refused is
    // still watched and can start a better pass.
    updateMonitoredSwitchIntfList(portSet);
    // Deletions come first, so that an address that moves is never on two SVIs.
    cleanupStaleUplinkSviInput(sviSet);
    refreshUplinkAllowedVlans(sviSet);
    addOrUpdateUplinkSviInput(sviSet);
}

void DynSviSm::processUplinkPort(UplinkSviSet& sviSet, UplinkPortSet& portSet, Mdl::String8 const& vrf, IntfId vti,
                                 IpUplinkPortEntry const& entry) const {
    if (!entry.forLocalConfig) return;
    // The IPv4 check is what allows addOrUpdateUplinkSviInput to take the IPv4 address of each
    // entry without asking again.
    if (entry.portVlan.empty() || entry.ip.af() != Wirekit::AddressFamily::ipv4) {
        MDL_TRACE(6, "uplink ", entry.ip, " has no port or no IPv4 address, skipped");
        return;
    }
    // Only the first pair of an entry is used; further pairs have no effect.
    VxlanController::PortVlanPairV2 const& pair = *entry.portVlan.begin();
    MDL_TRACE(6, "uplink port for vti ", vti, " vrf ", vrf, " ip ", entry.ip, " port ", pair.port, " vlan ", pair.vlan);
    IntfId port;
    // The port used from here on is the one that this call fills in, which need not be the one
    // that the pair names.
    if (!monitorSwitchIntf(pair.port, &port, mlagStatus(), mlagConfig(), uplinkSource())) {
        MDL_TRACE(6, "not valid port");
        return;
    }
    // Watched even if the entry is refused below: a change of the port may make it good.
    portSet.insert(port);
    if (!validMapping(bridgingConfig(), mlagStatus(), mlagConfig(), pair, uplinkSource())) {
        MDL_TRACE(6, "not valid port-vlan pair");
        return;
    }
    VlanIdOrNone const vlan = vlanOnPort(*bridgingConfig(), port, pair.vlan);
    if (vlan.isNone()) return;
    UplinkSviInfo const svi{VlanId(vlan), vrf, entry.ip, entry.mac, port};
    if (!sviSet.try_emplace(svi.vlan, svi).second) MDL_TRACE(6, "multiple ips point to vlan ", vlan);
}

void DynSviSm::updateMonitoredSwitchIntfList(UplinkPortSet const& portSet) {
    MDL_TRACE(6, "update switch intf list ");
    for (IntfId const port : intfIdList()->intfId().keys()) {
        if (!portSet.contains(port)) intfIdList()->intfIdDel(port);
    }
    for (IntfId const port : portSet) intfIdList()->intfIdIs(port, true);
}

void DynSviSm::cleanupStaleUplinkSviInput(UplinkSviSet const& sviSet) {
    MDL_TRACE(6, "cleanup uplink port stale entries");
    auto const vlanIntfs = vlanIntfsOf(uplinkSource());
    // Only VLANs that have left the set are removed. An SVI that stays keeps its entries, and
    // addOrUpdateUplinkSviInput overwrites their values in place.
    for (IntfId const intf : vlanIntfs->intfConfig().keys()) {
        if (isUplinkSvi(sviSet, intf)) continue;
        MDL_TRACE(6, "deleting svi for vlan ", Bridging::vlanOf(intf));
        vlanIntfs->intfConfigDel(intf);
    }
    auto const ipConfig = ipConfigOf(uplinkSource());
    for (IntfId const intf : ipConfig->ipIntfConfig().keys()) {
        if (isUplinkSvi(sviSet, intf)) continue;
        MDL_TRACE(6, "deleting ip config for svi ", Bridging::vlanOf(intf));
        ipConfig->ipIntfConfigDel(intf);
        // L3 entries are reached through the IP entries, with which they are created, and go after
        // them because the IP entry refers to the L3 one.
        l3ConfigOf(uplinkSource())->intfConfigDel(intf);
    }
}

void DynSviSm::refreshUplinkAllowedVlans(UplinkSviSet const& sviSet) {
    MDL_TRACE(6, "program vlan inputs for uplink ports");
    auto const trunks = vlansByTrunk(*bridgingConfig(), sviSet);
    auto const allowedVlans = uplinkAllowedVlans();
    for (IntfId const port : allowedVlans->vlans().keys()) {
        if (trunks.contains(port)) continue;
        MDL_TRACE(6, "no vlans for port ", port);
        allowedVlans->vlansDel(port);
    }
    for (auto const& [port, vlans] : trunks) {
        MDL_TRACE(6, "port ", port, " vlans added ", vlans.multiRangeString());
        // The whole list of the port is replaced, so a VLAN that has left a port which still has
        // others needs no removal of its own.
        allowedVlans->vlansByIntfIdIs(port, vlans.multiRangeString());
    }
    // Unlike the lists by port, this set includes the VLANs of access ports. With VLAN 10 on a
    // trunk and VLAN 20 on an access port, only the trunk gets a list, holding 10, while this set
    // holds 10 and 20. Without uplink SVIs an empty set is written, which clears the previous one.
    BrixUtils::VlanIdSet all;
    for (auto const& [vlan, svi] : sviSet) all.doAdd(vlan.value());
    MDL_TRACE(6, "vlans added ", all.multiRangeString());
    uplinkVlanIdSet()->vlansIs(all.multiRangeString());
}

void DynSviSm::addOrUpdateUplinkSviInput(UplinkSviSet const& sviSet) {
    MDL_TRACE(6, "program svi inputs for uplink ports");
    for (auto const& [vlan, svi] : sviSet) {
        IntfId const intf = Bridging::sviOf(vlan);
        MDL_TRACE(6, "creating uplink l3 svi ", intf);
        vlanIntfsOf(uplinkSource())->intfConfigIs(intf);
        auto const ip = ipConfigOf(uplinkSource())->ipIntfConfigIs(intf);
        auto const l3 = l3ConfigOf(uplinkSource())->intfConfigIs(intf);
        // Uplink SVIs are placed in the default VRF, whichever router their entry came from.
        l3->vrfIs(L3::defaultVrf);
        ip->configSourceIs(uplinkSource());
        ip->l3ConfigIs(l3);
        // The uplink address is the interface's own address, not a virtual one as for the SVIs of
        // VNIs. Setting it replaces the previous address, so a changed entry needs no deletion
        // first.
        ip->addrWithMaskIs(svi.ip.v4AddrWithMask());
    }
}

}  // namespace Vxlan
