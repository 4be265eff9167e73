/*
 * Follows the routes set on router "r1" into the route input and checks which of them are
 * installed, and with which hops. A route is held back while one of its hops is an address of the
 * switch itself, either that of a local IP port or one listed for a transit VNI. It comes in once
 * the last such address has gone. The tests change the routes, the ports or the transit addresses
 * and then compare what is installed.
 */
#include "tests/lr/RouterTest.h"

namespace Testing {
namespace {

class RouterRoutes : public RouterTest {
protected:
    Mdl::Ptr<Vxlan::LRVniToLocalIpMap> transitIps() const {
        return at<Vxlan::LRVniToLocalIpMap>("vxlan/lRVniToLocalIpMap");
    }

    struct ViaSpy : Spy<Routing::Route> {
        // The via is looked up again after the change: one that is found was added, one that is
        // missing was removed.
        void onVia(Routing::Via const& via) override { record(notifier()->via(via) ? "+" : "-", via.hop); }
    };
};

TEST_F(RouterRoutes, OnlyIpv4IsInstalled) {
    start();
    setRoute("0.0.0.0/0", {});
    setRoute("20.0.0.0/8", {"10.1.0.9", "2001:db8::9"});
    setRoute("30.0.0.0/8", {"2001:db8::9"});
    setRoute("2001:db8:1::/48", {"10.1.0.9"});
    EXPECT_THAT(routes(), ElementsAre("0.0.0.0/0", "20.0.0.0/8 10.1.0.9", "30.0.0.0/8"));
    Routing::Via const via{.hop = "10.1.0.9", .mplsLabel = 1048576, .vni = Vxlan::VniOrNone::none};
    EXPECT_THAT(routeInput()->route({"20.0.0.0/8", 1})->via(), ElementsAre(Pair(via, true)));

    // This address is a hop of both remaining routes, so both go: an IPv6 hop is not installed,
    // yet it still counts for the refusal.
    setPort("2001:db8::9/64", 5000);
    router()->routeDel("0.0.0.0/0");
    EXPECT_THAT(routes(), IsEmpty());
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(RouterRoutes, NewNextHopsComeBeforeTheOldOnesGo) {
    setRoute("20.0.0.0/8", {"10.1.0.7", "10.1.0.8"});
    start();
    Lines events;
    auto const spy = spyOn<ViaSpy>(routeInput()->route({"20.0.0.0/8", 1}), events);
    setRoute("20.0.0.0/8", {"10.1.0.8", "10.1.0.9"});
    EXPECT_THAT(events, ElementsAre("+10.1.0.9", "-10.1.0.7"));
}

TEST_F(RouterRoutes, ARouteIsRefusedWhileAnyLocalPortHasANextHopOfIt) {
    setRoute("20.0.0.0/8", {"10.1.0.1", "10.1.0.9"});
    setRoute("30.0.0.0/8", {"10.1.0.9"});
    setPort("10.1.0.1/24", 5000, elsewhere);
    start();
    EXPECT_THAT(routes(), SizeIs(2));

    setPort("10.1.0.1/24", 5000);
    setPort("10.1.0.1/16", 6000);
    router()->ipPortResync();
    router()->ipPortDel("10.1.0.1/24");
    EXPECT_THAT(routes(), ElementsAre("30.0.0.0/8 10.1.0.9"));

    setRoute("30.0.0.0/8", {"10.1.0.1"});
    EXPECT_THAT(routes(), IsEmpty());
    router()->ipPortDel("10.1.0.1/16");
    EXPECT_THAT(routes(), ElementsAre("20.0.0.0/8 10.1.0.1 10.1.0.9", "30.0.0.0/8 10.1.0.1"));
}

TEST_F(RouterRoutes, ARouteIsRefusedWhileAnyTransitSviHasANextHopOfIt) {
    setRoute("20.0.0.0/8", {"10.1.0.1"});
    setRoute("30.0.0.0/8", {"10.2.0.1"});
    transitIps()->vniToLocalIpMapIs(5000, {"10.1.0.1"});
    start();
    EXPECT_THAT(routes(), ElementsAre("30.0.0.0/8 10.2.0.1"));

    transitIps()->vniToLocalIpMapIs(6000, {"10.1.0.1"});
    transitIps()->vniToLocalIpMapIs(5000, {"10.2.0.1"});
    transitIps()->vniToLocalIpMapResync();
    EXPECT_THAT(routes(), IsEmpty());
    transitIps()->vniToLocalIpMapDel(6000);
    EXPECT_THAT(routes(), ElementsAre("20.0.0.0/8 10.1.0.1"));
}

TEST_F(RouterRoutes, AChangeOfAPortPutsTheRouteInputRight) {
    setRoute("20.0.0.0/8", {"10.1.0.9"});
    start();
    routeInput()->routeDelAll();
    routeInput()->routeIs({"30.0.0.0/8", 5}, 0U);
    setPort("10.2.0.1/24", 5000, elsewhere);
    EXPECT_THAT(routes(), ElementsAre("20.0.0.0/8 10.1.0.9"));
}

}  // namespace
}  // namespace Testing
