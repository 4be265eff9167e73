/*
 * Checks which of the controller's routers is served, and when. One router at a time gets a port
 * table, its routes and its MAC installed, and only while a client VTI is active; further routers
 * are refused with an error in their record. The router being served keeps its place until it goes
 * or the VTI becomes inactive, and then the first router by name is chosen. The restart tests
 * crash the agent, change the model while it is down, and check that the next run clears out what
 * no longer holds.
 */
#include <algorithm>
#include <array>

#include "tests/lr/RouterTest.h"

namespace Testing {
namespace {

class RouterSelection : public RouterTest {
protected:
    static inline std::string const config = "interface/config/eth/vxlan/vtiConfig[Vxlan1]";
    static inline std::string const refused = "More than one LR detected";

    void fillRouter() {
        setPort("10.1.0.1/24", 5000);
        setRoute("20.0.0.0/8", {"10.1.0.9"});
    }
    void expectServed() {
        EXPECT_THAT(ports(), ElementsAre("10.1.0.1/24 5000 local"));
        EXPECT_THAT(routes(), ElementsAre("20.0.0.0/8 10.1.0.9"));
        EXPECT_EQ(routerMac(), macA);
        EXPECT_THAT(errors(), IsEmpty());
    }
    void expectNothingWritten() {
        // The whole status is searched as text, so a table under any router's name is found, not
        // just that of "r1".
        EXPECT_THAT(get("vxlan/status"), Not(HasSubstr("zephiIpPortTable")));
        EXPECT_THAT(routes(), IsEmpty());
        EXPECT_EQ(routerMac(), noMac);
    }
};

TEST_F(RouterSelection, TheRouterIsServedInAnyOrderOfArrival) {
    // The steps must begin in sorted order: next_permutation then goes through all 24 orders and
    // reports false when it is back at the first.
    std::array steps{0, 1, 2, 3};
    std::array<std::function<void()>, steps.size()> const actions{
        [&] { fillRouter(); },
        [&] { addVti(); },
        [&] { script("add " + config + "\nset " + config + "/controllerClientMode True"); },
        [&] { start(); },
    };
    do {
        SCOPED_TRACE(testing::PrintToString(steps));
        reset();
        for (int const step : steps) {
            // Checked before each step, so three of the four steps, whichever they are, must not
            // be enough.
            expectNothingWritten();
            actions.at(step)();
        }
        expectServed();
    } while (std::ranges::next_permutation(steps).found);
}

TEST_F(RouterSelection, EverythingIsWithdrawnWithTheLastActiveVti) {
    std::vector<std::string> const causes{
        "set " + config + "/controllerClientMode False",
        "set " + config + "/enabledStateLocal False",
        "del ip/status/ipIntfStatus[Loopback0]",
        "del " + config,
        "stop",
    };
    for (std::string const& cause : causes) {
        SCOPED_TRACE(cause);
        startAfresh();
        fillRouter();
        router("r2");
        setUplink("10.9.0.1/24", {10, 20});
        claimForEvpn(5000);
        macErrors()->virtualMacErrorIs(macA, "taken");
        run();
        // The three are the VNI 5000 conflict with EVPN, the ambiguous uplink with VLANs 10 and
        // 20, and the MAC error.
        ASSERT_THAT(errors(), SizeIs(3));

        script(cause + "\nrun");
        expectNothingWritten();
        // The port, uplink and MAC errors have gone with the service. Only the creation error is
        // left, and "r2" keeps its refusal.
        EXPECT_THAT(errors(), ElementsAre("VXLAN inactive"));
        EXPECT_THAT(errors("r2"), ElementsAre(refused));
    }
}

TEST_F(RouterSelection, WhileInactiveChangesWaitForTheNextActivation) {
    start();
    vtiConfig()->controllerClientModeIs(false);
    fillRouter();
    router("r2");
    macErrors()->virtualMacErrorIs(macA, "taken");
    expectNothingWritten();
    EXPECT_THAT(errors(), ElementsAre("VXLAN inactive"));
    // No choice is made while inactive, so "r2" is not refused yet and has no record.
    EXPECT_THAT(errors("r2"), ElementsAre("no record"));

    macErrors()->virtualMacErrorDel(macA);
    vtiConfig()->controllerClientModeIs(true);
    expectServed();
    EXPECT_THAT(errors("r2"), ElementsAre(refused));

    vtiConfig()->controllerClientModeIs(false);
    // "r0" comes before "r1" by name. The next activation chooses afresh, so "r1" loses its place
    // although it was served before.
    router("r0");
    vtiConfig()->controllerClientModeIs(true);
    EXPECT_THAT(errors("r0"), IsEmpty());
    EXPECT_THAT(errors(), ElementsAre(refused));
}

// While no VTI is active the controller still reads the creation errors: a router that goes then takes
// its record with it, as a start would have none.
TEST_F(RouterSelection, ARouterThatGoesWhileInactiveTakesItsRecordWithIt) {
    fillRouter();
    router("r2");
    start();
    vtiConfig()->controllerClientModeIs(false);
    EXPECT_THAT(errors(), ElementsAre("VXLAN inactive"));
    EXPECT_THAT(errors("r2"), ElementsAre(refused));
    routers()->deleteEntity("r1");
    routers()->deleteEntity("r2");
    EXPECT_THAT(errors(), ElementsAre("no record"));
    EXPECT_THAT(errors("r2"), ElementsAre("no record"));
}

TEST_F(RouterSelection, TheServedRouterSitsOutAResynchronisation) {
    fillRouter();
    start();
    // While "r1" is being served, an earlier name does not displace it; "r0" is refused.
    router("r0");
    auto const original = table();
    routers()->entityPtrResync();
    addVti("Vxlan2")->controllerClientModeIs(true);
    script("del interface/config/eth/vxlan/vtiConfig[Vxlan2]");
    expectServed();
    // The same table object must still be there. One deleted and built again would have equal
    // contents but would have interrupted the service.
    EXPECT_EQ(table(), original);
    EXPECT_THAT(errors("r0"), ElementsAre(refused));
}

TEST_F(RouterSelection, TheSuccessorIsTheFirstEntryThatIsARouter) {
    fillRouter();
    start();
    // An entry of another type may come first by name; it is passed over and gets no record.
    routers()->createEntity<Mdl::Dir>("a");
    // "r3" is created before "r2", so the choice of "r2" below shows that the name decides and not
    // the arrival.
    router("r3");
    router("r2")->ipPortIs({"10.2.0.1/24", macB, 6000, here});
    router("r2")->routeIs({"30.0.0.0/8", {"10.2.0.9"}});
    EXPECT_FALSE(table("r2"));

    routers()->deleteEntity("r1");
    EXPECT_FALSE(table());
    EXPECT_TRUE(table("r2"));
    EXPECT_THAT(routes(), ElementsAre("30.0.0.0/8 10.2.0.9"));
    EXPECT_EQ(routerMac(), macB);
    EXPECT_THAT(errors("a"), ElementsAre("no record"));
    EXPECT_THAT(errors("r1"), ElementsAre("no record"));
    EXPECT_THAT(errors("r2"), IsEmpty());
    EXPECT_THAT(errors("r3"), ElementsAre(refused));

    routers()->deleteEntity("r3");
    EXPECT_THAT(errors("r3"), ElementsAre("no record"));
    EXPECT_TRUE(table("r2"));
    // Putting a plain directory under the name removes the router "r2". No other router is left,
    // so everything is withdrawn.
    routers()->createEntity<Mdl::Dir>("r2");
    expectNothingWritten();
}

TEST_F(RouterSelection, ARestartDropsWhatWentWhileTheAgentWasDown) {
    fillRouter();
    setPort("10.2.0.1/24", 6000, here, macB);
    setUplink("10.9.0.1/24", {10});
    // Both uplinks want VLAN 10, so the first run also leaves a conflict error, which
    // expectServed() must not find after the restart.
    setUplink("10.9.1.1/24", {10});
    setRoute("30.0.0.0/8", {"10.2.0.9"});
    controllerConfig()->vniWithoutVlanIs(6000, true);
    router("r2");
    start();
    ASSERT_TRUE(table()->transitVniEntry(6000));

    crash();
    router()->ipPortDel("10.2.0.1/24");
    router()->ipUplinkPortDelAll();
    router()->routeDel("30.0.0.0/8");
    routers()->deleteEntity("r2");
    // A table for a router that does not exist stands for one left by an earlier run.
    vxlanStatus()->zephiIpPortTableIs("r0");
    start();
    expectServed();
    EXPECT_THAT(table()->ipUplinkPortEntry(), IsEmpty());
    EXPECT_THAT(table()->transitVniEntry(), IsEmpty());
    EXPECT_FALSE(table("r0"));
    EXPECT_THAT(errors("r2"), ElementsAre("no record"));

    crash();
    routers()->deleteEntity("r1");
    start();
    expectNothingWritten();
}

TEST_F(RouterSelection, AStartWithoutAnActiveVtiWithdrawsTheEarlierRunsRouter) {
    fillRouter();
    start();
    crash();
    // The earlier run's table, routes and MAC are still in the model. The new run never has an
    // active VTI, so the withdrawal cannot depend on one being lost.
    vtiConfig()->enabledStateLocalIs(false);
    vtiStatus()->operStatusIs(Interface::IntfOperStatus::down);
    start();
    expectNothingWritten();
}

}  // namespace
}  // namespace Testing
