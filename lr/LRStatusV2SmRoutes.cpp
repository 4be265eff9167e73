// The router's static routes. One is refused while a next hop of it is an address of the router
// itself, so a change of those addresses marks the routes through them as stale, and no others.

#include "lr/LRStatusV2Sm.h"
#include "platform/rapidlog/Rapidlog.h"

MDL_TRACE_FACILITY("LogicalRouter");

namespace Vxlan {

using Routing::RouteKey;
using VxlanController::LRRouteV2;
using Wirekit::AddressFamily;
using Wirekit::IpGenAddr;
using Wirekit::IpGenPrefix;

namespace {

constexpr std::uint8_t routePreference = 1;
constexpr std::uint32_t noRouteTag = 0;

RouteKey routeKey(IpGenPrefix const& prefix) {
    return {prefix, routePreference};
}

}  // namespace

void LRStatusV2Sm::handleRoute() {
    if (!initialized()) return;
    MDL_TRACE(8, " router: ", name());
    RAPIDLOG("LRStatusV2Sm::handleRoute() router: %s", name());
    for (RouteKey const& key : routeInputDefaultVrfDir()->route().keys()) deleteUnconfiguredRoute(key);
    for (IpGenPrefix const& prefix : lRStatus()->route().keys()) handleRoute(prefix);
    staleRouteDelAll();
    MDL_TRACE(7, "() return");
}

void LRStatusV2Sm::handleStaleRoutes() {
    if (!initialized()) return;
    for (RouteKey const& key : staleRoute().keys()) {
        deleteUnconfiguredRoute(key);
        handleRoute(key.prefix);
        staleRouteDel(key);
    }
}

void LRStatusV2Sm::handleRoute(IpGenPrefix const& prefix) {
    if (!initialized()) return;
    MDL_TRACE(8, " router: ", name(), " prefix: ", prefix);
    RAPIDLOG("LRStatusV2Sm::handleRoute() router: %s prefix: %s", name(), prefix);
    if (prefix.af() != AddressFamily::ipv4) return;
    LRRouteV2 const route = lRStatus()->route(prefix);
    fileNextHops(prefix, route.nexthop);
    if (!route || !isRouteValid(route)) {
        MDL_TRACE(8, "Prefix: ", prefix, " deleted from collection");
        routeInputDefaultVrfDir()->routeDel(routeKey(prefix));
    } else {
        MDL_TRACE(8, "Prefix: ", prefix, " added to collection");
        installRoute(route);
    }
    staleRouteDel(routeKey(prefix));
    MDL_TRACE(7, "() return");
}

bool LRStatusV2Sm::isRouteValid(LRRouteV2 const& route) const {
    MDL_ASSERT(!!route);
    for (IpGenAddr const& hop : route.nexthop) {
        if (lRLocalIp().contains(hop)) {
            MDL_TRACE(7, hop, " local SVI");
            return false;
        }
        if (lRTransitIp().contains(hop)) {
            MDL_TRACE(7, hop, " local transit SVI");
            return false;
        }
    }
    MDL_TRACE(7, "() return valid");
    return true;
}

// The new vias come first, so that a route whose next hops change is never without one.
void LRStatusV2Sm::installRoute(LRRouteV2 const& route) {
    RouteKey const key = routeKey(route.prefix);
    // The creator would refuse a route that was left with another tag.
    auto installed = routeInputDefaultVrfDir()->route(key);
    if (!installed) installed = routeInputDefaultVrfDir()->routeIs(key, noRouteTag);
    for (IpGenAddr const& hop : route.nexthop) {
        if (hop.af() == AddressFamily::ipv4) installed->viaIs({.hop = hop, .mplsLabel = Routing::noMplsLabel}, true);
    }
    for (Routing::Via const& via : installed->via().keys()) {
        if (!route.nexthop.contains(via.hop)) installed->viaDel(via);
    }
}

void LRStatusV2Sm::deleteUnconfiguredRoute(RouteKey const& key) {
    if (!lRStatus()->route().contains(key.prefix)) routeInputDefaultVrfDir()->routeDel(key);
}

void LRStatusV2Sm::withdrawRoutes() {
    for (IpGenPrefix const& prefix : lRStatus()->route().keys()) routeInputDefaultVrfDir()->routeDel(routeKey(prefix));
}

void LRStatusV2Sm::fileNextHops(IpGenPrefix const& prefix, Addresses const& hops) {
    for (IpGenAddr const& hop : filedNextHops(prefix)) routesByNextHop_.erase({hop, prefix});
    for (IpGenAddr const& hop : hops) routesByNextHop_.emplace(hop, prefix);
    hops.empty() ? filedNextHopsDel(prefix) : filedNextHopsIs(prefix, hops);
}

void LRStatusV2Sm::fileTransitIps() {
    for (VniOrNone const vni : filedTransitIps().keys()) fileTransitIps(vni);
    for (VniOrNone const vni : lRVniToLocalIpMap()->vniToLocalIpMap().keys()) fileTransitIps(vni);
}

void LRStatusV2Sm::fileTransitIps(VniOrNone vni) {
    Addresses const addresses = lRVniToLocalIpMap()->vniToLocalIpMap(vni);
    for (IpGenAddr const& address : addresses) countOwnIp(lRTransitIp_, address, true);
    for (IpGenAddr const& address : filedTransitIps(vni)) countOwnIp(lRTransitIp_, address, false);
    addresses.empty() ? filedTransitIpsDel(vni) : filedTransitIpsIs(vni, addresses);
}

void LRStatusV2Sm::countOwnIp(Mdl::Map<IpGenAddr, unsigned>& counts, IpGenAddr const& address, bool add) {
    unsigned const before = counts.get(address);
    unsigned const after = add ? before + 1 : before - 1;
    after > 0 ? counts.set(address, after) : counts.erase(address);
    if (before > 0 && after > 0) return;
    auto route = routesByNextHop_.lower_bound({address, {}});
    for (; route != routesByNextHop_.end() && route->first == address; ++route) {
        staleRouteIs(routeKey(route->second), true);
    }
}

}  // namespace Vxlan
