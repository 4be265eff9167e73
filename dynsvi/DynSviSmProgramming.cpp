// The VLAN interface of a VNI that has its VLAN, as inputs of the interface, L3, IP and IPv6 agents.

#include "Vxlan/Vxlan.h"
#include "agent/OverlayAgent.h"
#include "agent/Util.h"
#include "dynsvi/DynSviSm.h"
#include "dynsvi/VtiSmUtils.h"

// Turns the request for a VNI, once it has a VLAN, into VLAN interface, L3 and IP entries under
// the request's source, with IPv6 entries for the EVPN source alone, and takes them away again. A
// status change enters at handlePendingVniMapStatus, which compares the request with the shadow of
// what was last programmed, deletes what no longer fits and only then writes. The shadow by VNI
// and its reverse map by VLAN have to change together, because they decide whose SVI may be
// deleted. removeLeftovers and cleanupStaleSviInput go by the stored entries instead, and so reach
// input that the shadows do not know.
MDL_TRACE_FACILITY("VxlanDynSviSm");

namespace Vxlan {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;
using Wirekit::AddressFamily;
using Wirekit::IntfId;
using Wirekit::IpGenAddrWithMask;

namespace {

// The request must have its VLAN filled in by now. The interface follows from the VLAN alone, so
// two VNIs on one VLAN would write to the same entries.
IntfId intfOf(VniSviInfo const& svi) {
    return Bridging::sviOf(VlanId(svi.vlan));
}

void programRouting(auto& config, VniSviInfo const& svi, Mdl::Ptr<L3::Intf::Config const> const& l3) {
    config.forceDpRoutingEnabledIs(svi.force);
    config.noArpIs(svi.force);
    config.configSourceIs(svi.source());
    config.l3ConfigIs(l3);
}

void programIp6(Ip6::IntfConfig& ip6, VniSviInfo const& svi, Mdl::Ptr<L3::Intf::Config const> const& l3) {
    ip6.enableIs(true);
    programRouting(ip6, svi, l3);
    // Only the surplus is removed, so an address that stays wanted is not withdrawn in between.
    for (IpGenAddrWithMask const& address : ip6.addr().keys()) {
        if (address.af() == AddressFamily::ipv6 && svi.sviIp.contains(address)) continue;
        MDL_TRACE(8, "remove ipv6 address ", address, " on ", ip6.intfId());
        ip6.addrDel(address);
    }
    for (IpGenAddrWithMask const& address : svi.sviIp) {
        if (address.af() != AddressFamily::ipv6) continue;
        MDL_TRACE(8, "set ipv6 address ", address, " on ", ip6.intfId());
        ip6.addrIs({address});
    }
}

/// A virtual address that is still wanted stays; otherwise the lowest address takes its place.
void programIp(Ip::IpIntfConfig& ip, VniSviInfo const& svi, Mdl::Ptr<L3::Intf::Config const> const& l3) {
    programRouting(ip, svi, l3);
    auto const isWanted = [&](Wirekit::IpAddrWithMask const& v4) { return svi.sviIp.contains(IpGenAddrWithMask(v4)); };
    for (Wirekit::IpAddrWithMask const& address : ip.virtualSecondaryWithMask().keys()) {
        if (isWanted(address)) continue;
        MDL_TRACE(8, "remove virtual secondary ip address", address, " on ", ip.intfId());
        ip.virtualSecondaryWithMaskDel(address);
    }
    for (IpGenAddrWithMask const& wanted : svi.sviIp) {
        if (wanted.af() != AddressFamily::ipv4) continue;
        Wirekit::IpAddrWithMask const address = wanted.v4AddrWithMask();
        if (!isWanted(ip.virtualAddrWithMask())) {
            MDL_TRACE(8, "set new virtual ip address ", address, " on ", ip.intfId());
            ip.virtualAddrWithMaskIs(address);
            ip.virtualSecondaryWithMaskDel(address);
        } else if (address != ip.virtualAddrWithMask()) {
            MDL_TRACE(8, "set secondary virtual ip address ", address, " on ", ip.intfId());
            ip.virtualSecondaryWithMaskIs(address, true);
        }
    }
}

bool needsIp(VniSviInfo const& svi) {
    return svi.force || svi.sviIpHasAf(AddressFamily::ipv4);
}

bool needsIp6(VniSviInfo const& svi) {
    return svi.source() == DynSviSm::evpnSource() && (svi.force || svi.sviIpHasAf(AddressFamily::ipv6));
}

// Source and VLAN are not compared here, since maybeDeleteOldDynSviInput has ruled out a change of
// either before it asks.
bool isSameSvi(VniSviInfo const& a, VniSviInfo const& b) {
    return a.force == b.force && a.isSviIpEqual(b) && a.mac == b.mac && a.vrf == b.vrf;
}

}  // namespace

void DynSviSm::handlePendingVniMapStatus(Vni vni) {
    MDL_TRACE(8, "initialized ", initialized(), " vni ", vni);
    if (!initialized()) return;
    VniSviInfo svi = pendingVniMap()->config(vni);
    VlanIdOrNone const vlan = pendingVniMap()->status(vni);
    if (!svi || vlan.isNone()) {
        unprogram(vni);
        return;
    }
    // A VLAN that passes from one VNI to another must keep nothing of the first one's SVI.
    if (VniOrNone const holder = reverseShadowPendingStatus(vlan); !holder.isNone() && holder != vni) {
        // This has to precede the programming below, as both VNIs use the same interface. If VLAN
        // 100 passes from VNI 5000 to 6000, the SVI of 5000 is deleted first and 6000 starts
        // afresh. A later call for 5000 finds no shadow and leaves VLAN 100 alone.
        unprogram(Vni(holder));
    }
    svi.vlan = vlan;
    MDL_TRACE(6, "create svi for vlanToVni mapping ", vlan, "<=>", vni, " from source ", svi.source());
    addOrUpdateDynSviInput(svi, shadowPendingConfig(vni));
    recordProgrammed(svi);
    pendingVniMap()->configIs(vni, svi);
}

void DynSviSm::recordProgrammed(VniSviInfo const& svi) {
    Vni const vni(svi.vni);
    // The old VLAN has to be read before the shadow is overwritten. When a VNI moves from VLAN 10
    // to 20, this is what lets the reverse entry of 10 be dropped.
    VlanIdOrNone const oldVlan = shadowPendingConfig(vni).vlan;
    if (reverseShadowPendingStatus(oldVlan) == vni) reverseShadowPendingStatusDel(oldVlan);
    shadowPendingConfigIs(vni, svi);
    reverseShadowPendingStatusIs(svi.vlan, vni);
}

void DynSviSm::unprogram(Vni vni) {
    VniSviInfo const old = shadowPendingConfig(vni);
    shadowPendingConfigDel(vni);
    // The interface belongs to the VNI that the reverse map names. Without this check, a VNI that
    // was never programmed, or that has lost its VLAN to another, could delete an SVI that is not
    // its own.
    if (reverseShadowPendingStatus(old.vlan) != vni) return;
    reverseShadowPendingStatusDel(old.vlan);
    deleteDynSviInput(old);
}

void DynSviSm::addOrUpdateDynSviInput(VniSviInfo const& svi, VniSviInfo const& oldSvi) {
    // Old input goes before new input is written: the two often share an interface, and a later
    // deletion would take the new entries with it.
    if (!!oldSvi) maybeDeleteOldDynSviInput(svi, oldSvi);
    addOrUpdateVlanIntf(svi);
    if (!svi.hasSvi) return;

    Mdl::String8 const source = svi.source();
    IntfId const intf = intfOf(svi);
    bool const isEvpn = source == evpnSource();
    MDL_TRACE(6, "creating svi ", intf, " source ", source, " vrf ", svi.vrf);
    // The IP and L3 entries are created as a pair even if no address family needs programming.
    // cleanupStaleSviInput relies on this when it finds L3 entries through the IP ones.
    auto const ip = ipConfigOf(source)->ipIntfConfigIs(intf);
    auto const l3 = l3ConfigOf(source)->intfConfigIs(intf);
    l3->vrfIs(isEvpn && !svi.vrf.empty() ? svi.vrf : L3::defaultVrf);

    if (needsIp6(svi)) {
        programIp6(*evpnIp6Config()->intfIs(intf), svi, l3);
    } else if (svi.sviIpHasAf(AddressFamily::ipv6)) {
        MDL_TRACE(6, "skipping ipv6 addresses on ", intf, " source ", source);
    }
    if (needsIp(svi)) programIp(*ip, svi, l3);
}

void DynSviSm::addOrUpdateVlanIntf(VniSviInfo const& svi) {
    IntfId const intf = intfOf(svi);
    MDL_TRACE(6, "creating vlan ", intf, " source ", svi.source(), " hasSvi ", svi.hasSvi);
    auto const config = vlanIntfsOf(svi.source())->intfConfigIs(intf);
    // The subtraction is unsigned. A maximum of 40 with a header of 50 would give an MTU of
    // 4294967286, so the MTU is left as it was unless the result is above zero.
    if (maxFrameSizeWithoutL2Encapsulation() <= vxlanUntaggedPktHdrSize) return;
    std::uint32_t const mtu = maxFrameSizeWithoutL2Encapsulation() - vxlanUntaggedPktHdrSize;
    MDL_TRACE(6, "setting mtu for ", intf, " source ", svi.source(), " mtu ", mtu);
    config->mtuIs(mtu);
}

void DynSviSm::maybeDeleteOldDynSviInput(VniSviInfo const& svi, VniSviInfo const& oldSvi) {
    // Each of these changes leaves entries that the new programming would not fully overwrite:
    // another source has its own configuration, another VLAN means another interface, and without
    // an SVI the routing part is not visited at all.
    if (svi.source() != oldSvi.source()) {
        MDL_TRACE(9, "Source changed from ", oldSvi.source(), " to ", svi.source());
    } else if (svi.vlan != oldSvi.vlan) {
        MDL_TRACE(9, "Vlan changed from ", oldSvi.vlan, " to ", svi.vlan);
    } else if (oldSvi.hasSvi && !svi.hasSvi) {
        MDL_TRACE(9, "hasSvi was turned off");
    } else if (oldSvi.hasSvi && !isSameSvi(oldSvi, svi)) {
        MDL_TRACE(9, "svi info (force, IP, mac, vrf) changed");
    } else {
        // This includes an SVI that has just been turned on: there is no old routing input to
        // remove, and the caller adds the new one to the VLAN interface that stays.
        MDL_TRACE(9, "No change");
        return;
    }
    deleteDynSviInput(oldSvi);
}

void DynSviSm::deleteDynSviInput(VniSviInfo const& svi) {
    MDL_TRACE(8, "delete vsi ", svi);
    Mdl::String8 const source = svi.source();
    IntfId const intf = intfOf(svi);
    vlanIntfsOf(source)->intfConfigDel(intf);
    if (svi.hasSvi) {
        deleteRouting(source, intf);
    } else {
        MDL_TRACE(8, "hasSvi is false.");
    }
}

void DynSviSm::deleteRouting(Mdl::Name const& source, IntfId intf) {
    // The IP and IPv6 entries refer to the L3 entry, so they go before it.
    ipConfigOf(source)->ipIntfConfigDel(intf);
    if (source == evpnSource()) evpnIp6Config()->intfDel(intf);
    l3ConfigOf(source)->intfConfigDel(intf);
}

// The request may have changed while the agent was down. What programming it anew would not
// overwrite has to go now, since nothing remembers it afterwards.
void DynSviSm::removeLeftovers(VniSviInfo const& svi) {
    IntfId const intf = intfOf(svi);
    for (Mdl::Name const& source : sviSources()) {
        if (source != svi.source()) vlanIntfsOf(source)->intfConfigDel(intf);
        if (source != svi.source() || !svi.hasSvi) deleteRouting(source, intf);
    }
    if (!needsIp6(svi)) evpnIp6Config()->intfDel(intf);
    auto const ip = ipConfigOf(svi.source())->ipIntfConfig(intf);
    if (!ip || svi.sviIpHasAf(AddressFamily::ipv4)) return;
    if (ip->virtualAddrWithMask() != Wirekit::IpAddrWithMask() || ip->forceDpRoutingEnabled() != svi.force) {
        ipConfigOf(svi.source())->ipIntfConfigDel(intf);
    }
}

bool DynSviSm::hasVlan(VlanId vlan) const {
    VniOrNone const vni = overlayAgentSm()->vtiSmUtils()->hasVlan(vlan).vni;
    if (vni.isNone()) {
        MDL_TRACE(8, vlan, " has no vni ");
        return false;
    }
    bool const isRequested = pendingVniMap()->config().contains(Vni(vni));
    if (!isRequested) MDL_TRACE(8, vni, " not in pendingVniMap");
    return isRequested;
}

void DynSviSm::cleanupStaleSviInput() {
    MDL_TRACE(8, "initialized ", initialized());
    auto const isStale = [this](Mdl::Name const& source, IntfId intf) {
        VlanIdOrNone const vlan = Bridging::vlanOf(intf);
        // An interface that maps to no VLAN is stale as well. Otherwise its VLAN must carry a VNI
        // on a VTI, and that VNI must still be requested.
        if (!vlan.isNone() && hasVlan(VlanId(vlan))) return false;
        MDL_TRACE(8, "deleting stale input of source ", source, " for ", intf);
        return true;
    };
    for (Mdl::Name const& source : sviSources()) {
        for (IntfId const intf : vlanIntfsOf(source)->intfConfig().keys()) {
            if (isStale(source, intf)) vlanIntfsOf(source)->intfConfigDel(intf);
        }
        for (IntfId const intf : ipConfigOf(source)->ipIntfConfig().keys()) {
            if (!isStale(source, intf)) continue;
            ipConfigOf(source)->ipIntfConfigDel(intf);
            l3ConfigOf(source)->intfConfigDel(intf);
        }
    }
    // IPv6 entries are swept by their own keys, so that an interface whose IP entry is gone
    // already still loses its IPv6 and L3 entries.
    for (IntfId const intf : evpnIp6Config()->intf().keys()) {
        if (!isStale(evpnSource(), intf)) continue;
        evpnIp6Config()->intfDel(intf);
        l3ConfigOf(evpnSource())->intfConfigDel(intf);
    }
}

}  // namespace Vxlan
