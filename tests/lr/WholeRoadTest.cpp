/*
 * Runs the agent from the controller's router through to the SVIs and back. Ports and uplinks
 * become entries in the "lr" and "uplink" IP configuration, and errors reported against those SVIs
 * return to the router's record under the port's address. The fixture starts the agent, fills the
 * router and plays the part of the VLAN allocator, so each test begins with the router fully
 * served.
 */
#include "tests/lr/RouterTest.h"

namespace Testing {
namespace {

/// A router with a port on VNI 5000, which has been granted VLAN 1006, and two uplinks that want VLAN 30.
class RouterRoad : public RouterTest {
protected:
    RouterRoad() {
        addSwitchport("Ethernet1", Bridging::SwitchportMode::trunk);
        start();
        setPort("10.1.0.1/24", 5000);
        // A remote port: it gets no SVI, and its MAC must not become the router's.
        setPort("10.2.0.1/24", 6000, elsewhere, macB);
        setUplink("10.9.0.1/24", {30});
        setUplink("10.9.1.1/24", {30});
        setRoute("0.0.0.0/0", {"10.9.0.254"});
        // The run comes first so that the agent has handled the ports before the VLAN for VNI 5000
        // is granted by hand.
        script("run\nset bridging/internalvlan/status/status[{'key': '5000', 'source': 'lr'}] 1006");
    }

    /// "INTERFACE ADDRESS" for each SVI of the router.
    Lines svis() {
        // Lets pending work finish, as the SVIs follow from the port table in further steps.
        run();
        Lines lines;
        for (auto const& [intf, config] : ipConfig("lr")->ipIntfConfig()) {
            lines.push_back(Mdl::concat(intf, " ", config->virtualAddrWithMask()));
        }
        for (auto const& [intf, config] : ipConfig("uplink")->ipIntfConfig()) {
            lines.push_back(Mdl::concat(intf, " ", config->addrWithMask()));
        }
        return lines;
    }
    void expectServed() {
        EXPECT_THAT(svis(), ElementsAre("Vlan1006 10.1.0.1/24", "Vlan30 10.9.0.1/24"));
        EXPECT_EQ(vtiStatus()->vlanToVniMap(1006), (Vxlan::VniSourcePair{5000, "lr"}));
        EXPECT_TRUE(vtiStatus()->controllerClientL3Mode());
        EXPECT_THAT(routes(), ElementsAre("0.0.0.0/0 10.9.0.254"));
        EXPECT_EQ(routerMac(), macA);
    }
};

TEST_F(RouterRoad, TheRecordBecomesSvisAndTheirErrorsComeBack) {
    expectServed();
    ipErrors("lr")->ipIntfConfigErrorIs("Vlan1006", "overlaps");
    vlanErrors("uplink")->vlanIntfConfigErrorIs("Vlan30", "no room");
    macErrors()->virtualMacErrorIs(macA, "taken");
    Lines const reported{"port 10.1.0.1/24 overlaps", "uplink 10.9.0.1/24 no room", "uplink 10.9.1.1/24 VLAN conflict",
                         "02:00:00:00:00:0a: taken"};
    EXPECT_EQ(errors(), reported);

    crash();
    start();
    expectServed();
    // The reports still stand in the model, so the new run must build the same record from them.
    EXPECT_EQ(errors(), reported);

    router()->ipUplinkPortDel("10.9.0.1/24");
    EXPECT_THAT(svis(), ElementsAre("Vlan1006 10.1.0.1/24", "Vlan30 10.9.1.1/24"));
    EXPECT_THAT(errors(), ElementsAre(reported[0], "uplink 10.9.1.1/24 no room", reported[3]));

    routers()->deleteEntity("r1");
    EXPECT_THAT(svis(), IsEmpty());
    EXPECT_FALSE(vtiStatus()->controllerClientL3Mode());
    // The request for an internal VLAN must go too, or the VLAN would stay reserved.
    EXPECT_THAT(get("bridging/input/internalvlan/config/config"), IsEmpty());
}

TEST_F(RouterRoad, TheSvisGoAndComeWithTheClientMode) {
    expectServed();
    vtiConfig()->controllerClientModeIs(false);
    EXPECT_THAT(svis(), IsEmpty());
    vtiConfig()->controllerClientModeIs(true);
    expectServed();
}

TEST_F(RouterRoad, APortThatLosesItsVniToEvpnHasAnErrorInPlaceOfItsSvi) {
    expectServed();
    claimForEvpn(5000);
    EXPECT_THAT(svis(), ElementsAre("Vlan30 10.9.0.1/24"));
    // Contains, because the conflict between the two uplinks is in the record as well.
    EXPECT_THAT(errors(), Contains("port 10.1.0.1/24 VNI conflict with source evpn for VNI 5000"));
    releaseFromEvpn(5000);
    expectServed();
    EXPECT_THAT(errors(), ElementsAre("uplink 10.9.1.1/24 VLAN conflict"));
}

}  // namespace
}  // namespace Testing
