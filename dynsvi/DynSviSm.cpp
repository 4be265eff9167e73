#include "dynsvi/DynSviSm.h"

#include "agent/OverlayAgent.h"
#include "agent/Util.h"
#include "dynsvi/VtiSmUtils.h"

MDL_TRACE_FACILITY("VxlanDynSviSm");

namespace Vxlan {

using Bridging::VlanId;

MDL_REGISTER(DynSviSm, dynSviSmFactory, (doCleanup), (handleVniConfig), (maybeAddMergedVniSviConfig),
             (maybeDeleteMergedVniSviConfig));

void DynSviSm::handleInitialized() {
    MDL_TRACE(8);
    clockAttach(Mdl::ActivityFacility::clock());
    routerRequestClockAttach(Mdl::ActivityFacility::clock());
    initializedIs(true);
    registerRequestTables();
    createSourceEntities();
    for (auto const& [vti, reactor] : vtiStatus()) reactor->handleInitialized();
    // Without a VTI the requests wait for the next one, as they do after the last one has gone.
    if (!vtiStatus().empty()) handleVniConfigs();
    resyncWithVtis();
    handleMlagState();
    // Only now is it known which of an earlier run's SVIs are still wanted.
    cleanupStaleSviInput();
    intfIdListIs(Mdl::create<IntfIdList>());
    switchIntfConfigMonitorIs(intfIdList(), bridgingConfig(), clockReactor());
    triggerClock();
}

void DynSviSm::doCleanup() {
    MDL_TRACE(8, "init ", initialized());
    initializedIs(false);
}

void DynSviSm::registerRequestTables() {
    ipPortVniConfigIs(Mdl::create<VniSviConfig>(lrSource()));
    vniSviConfigInputIs(Mdl::create<VniSviConfigInput>());
    vniSviConfigInput()->vniInputIs(bfdSource(), bfdVniConfig());
    vniSviConfigInput()->vniInputIs(lrSource(), ipPortVniConfig());
    vniSviConfigInput()->vniInputIs(stringValue(VniSource::evpnCli), evpnCliVniConfig());
    vniSviConfigInput()->vniInputIs(stringValue(VniSource::evpnRib), evpnRibVniConfig());
}

void DynSviSm::createSourceEntities() {
    uplinkVlanIdSet();
    uplinkAllowedVlans();
    for (Mdl::Name const& source : {uplinkSource(), bfdSource(), lrSource(), evpnSource()}) vlanIntfsOf(source);
    auto const routedSources = {uplinkSource(), lrSource(), evpnSource(), bfdSource()};
    for (Mdl::Name const& source : routedSources) ipConfigOf(source);
    for (Mdl::Name const& source : routedSources) l3ConfigOf(source);
    evpnIp6Config();
}

// A request whose VNI is bound already counts as programmed there, so its SVI is updated in place.
void DynSviSm::resyncWithVtis() {
    for (auto [vni, svi] : pendingVniMap()->config()) {
        svi.vlan = overlayAgentSm()->vtiSmUtils()->hasVni(vni);
        MDL_TRACE(8, "vlan found in vtiStatus ", svi.vlan);
        if (!svi.vlan.isNone()) {
            recordProgrammed(svi);
            MDL_TRACE(8, svi, " shadowed");
            removeLeftovers(svi);
        }
        if (!hasVni(vni)) {
            MDL_TRACE(8, svi, " Deleted");
            deletePendingEntry(vni);
        }
    }
}

Mdl::Ptr<Interface::VlanIntfConfigDir> DynSviSm::vlanIntfsOf(Mdl::Name const& source) const {
    return dynVlanIntfDir()->createEntity<Interface::VlanIntfConfigDir>(source);
}

Mdl::Ptr<Ip::Config> DynSviSm::ipConfigOf(Mdl::Name const& source) const {
    return dynIpConfigDir()->createEntity<Ip::Config>(source);
}

Mdl::Ptr<L3::Intf::ConfigDir> DynSviSm::l3ConfigOf(Mdl::Name const& source) const {
    return dynL3ConfigDir()->createEntity<L3::Intf::ConfigDir>(source);
}

Mdl::Ptr<Ip6::Config> DynSviSm::evpnIp6Config() const {
    return dynIp6ConfigDir()->createEntity<Ip6::Config>(evpnSource());
}

Mdl::Ptr<Bridging::Input::VlanIdSet> DynSviSm::uplinkVlanIdSet() const {
    return dynVlanIdSetDir()->createEntity<Bridging::Input::VlanIdSet>(uplinkSource());
}

Mdl::Ptr<Bridging::Input::AllowedVlans> DynSviSm::uplinkAllowedVlans() const {
    return dynAllowedVlansDir()->createEntity<Bridging::Input::AllowedVlans>(uplinkSource());
}

void DynSviSm::MdlVtiStatus::onAttach() {
    handleInitialized();
    // A departed VTI took the pending entries with it, also of requests that are still in their tables.
    sm().handleVniConfigs();
}

void DynSviSm::MdlVtiStatus::onNotifier() {
    handleVlanToVniMap();
    handleControllerClientMode();
}

void DynSviSm::MdlVtiStatus::handleInitialized() {
    MDL_TRACE(8, "parent initialized ", sm().initialized());
    if (!sm().initialized()) return;
    initializedIs(true);
    handleControllerClientMode();
    handleVlanToVniMap();
}

// The blacklist serves every VTI: a VLAN that another VTI binds stays on it.
void DynSviSm::MdlVtiStatus::handleVlanToVniMap() {
    MDL_TRACE(8, "initialized ", initialized(), " vlanToVniMaps ", notifier()->vlanToVniMap().size());
    if (!initialized()) return;
    for (VlanId const vlan : sm().internalVlanConfigDir()->blacklist().keys()) {
        if (notifier()->isMapped(vlan) || sm().isBoundOtherwise(vlan)) continue;
        MDL_TRACE(8, "delete stale vlan  ", vlan);
        sm().internalVlanConfigDir()->blacklistDel(vlan);
    }
    for (VlanId const vlan : notifier()->vlanToVniMap().keys()) handleVlanToVniMap(vlan);
}

// A VLAN that the operator or the controller has bound must not be granted to another VNI.
void DynSviSm::MdlVtiStatus::handleVlanToVniMap(VlanId vlan) {
    MDL_TRACE(8, "initialized ", initialized(), " vlanId ", vlan);
    if (!initialized()) return;
    VniSourcePair const binding = notifier()->vlanToVniMap(vlan);
    MDL_TRACE(8, !binding ? "delete vlan " : "add/update vlan ", vlan, " source ", binding.source);
    if (!binding || isSviSource(binding.source)) {
        if (!!binding) MDL_TRACE(8, "delete vlan ", vlan);
        if (!sm().isBoundOtherwise(vlan)) sm().internalVlanConfigDir()->blacklistDel(vlan);
    } else {
        MDL_TRACE(8, "add vlan ", vlan);
        sm().internalVlanConfigDir()->blacklistIs(vlan, true);
    }
    // An earlier run's SVI that has had no status yet will see none withdrawn.
    VniOrNone const holder = sm().reverseShadowPendingStatus(vlan);
    if (!holder.isNone() && holder != binding.vni && sm().pendingVniMap()->status(Vni(holder)).isNone()) {
        sm().unprogram(Vni(holder));
    }
}

void DynSviSm::MdlVtiStatus::handleControllerClientMode() {
    bool const isClient = notifier()->controllerClientMode();
    MDL_TRACE(8, "initialized ", initialized(), " controller client mode ", isClient);
    auto const routers = sm().vxlanStatus(notifier()->intfId());
    if (!initialized() || !routers) return;
    if (isClient) {
        routers->handleInitialized();
    } else {
        routers->doCleanup();
    }
}

void DynSviSm::MdlVtiStatus::doCleanup() {
    MDL_TRACE(8, "initialized ", initialized());
    if (initialized() && sm().initialized()) {
        if (auto const routers = sm().vxlanStatus(notifier()->intfId())) routers->doCleanup();
        for (Vni const vni : sm().pendingVniMap()->config().keys()) sm().deletePendingEntry(vni);
        sm().internalVlanConfigDir()->configDelAll();
        sm().internalVlanConfigDir()->preferredDelAll();
        // Where two VTIs had a VNI on two VLANs, the start spared an SVI that no request owns.
        sm().cleanupStaleSviInput();
        if (!sm().vtiStatusDir()->vtiStatus().empty()) sm().takeUpRemainingVtis(notifier()->intfId());
    } else {
        MDL_TRACE(6, "parent uninited, return");
    }
    initializedIs(false);
}

// The VTI that went took every request with it, and the blacklist of its VLANs. The VTIs that remain
// take theirs up again, as new ones would.
void DynSviSm::takeUpRemainingVtis(Wirekit::IntfId departed) {
    remakeRouterRequests(departed);
    handleVniConfigs();
    // This status has left the directory already; the blacklist is the others'.
    for (auto const& [vti, remaining] : vtiStatus()) remaining->handleVlanToVniMap();
}

// The one that went may have shared them.
void DynSviSm::remakeRouterRequests(Wirekit::IntfId departed) {
    for (auto const& [vti, routers] : vxlanStatus()) {
        if (vti == departed || !routers->initialized()) continue;
        for (auto const& [router, table] : routers->ipPortTable()) table->handleIpPortEntry();
    }
}

bool DynSviSm::isBoundOtherwise(VlanId vlan) const {
    return std::ranges::any_of(vtiStatusDir()->vtiStatus(), [vlan](auto const& entry) {
        VniSourcePair const binding = entry.second->vlanToVniMap(vlan);
        return !!binding && !isSviSource(binding.source);
    });
}

}  // namespace Vxlan
