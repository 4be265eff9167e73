#include "tests/lr/RouterTest.h"

namespace Testing {
namespace {

class RouterIpPorts : public RouterTest {
protected:
    std::vector<Vxlan::Vni> transitVnis() {
        run();
        auto const vnis = table()->transitVniEntry().keys();
        return {vnis.begin(), vnis.end()};
    }
};

TEST_F(RouterIpPorts, APortIsLocalOnAnyVtepAddressOfTheSwitch) {
    setPort("10.1.0.1/24", 1, here);
    setPort("10.2.0.1/24", 2, "127.0.0.1");
    setPort("10.3.0.1/24", 3, elsewhere);
    setPort("10.4.0.1/24", 4, "0.0.0.0");
    setPort("10.5.0.1/24", 5, "a00:1::");
    start();
    EXPECT_THAT(ports(), ElementsAre("10.1.0.1/24 1 local", "10.2.0.1/24 2 local", "10.3.0.1/24 3 remote",
                                     "10.4.0.1/24 4 local", "10.5.0.1/24 5 remote"));

    ipStatus()->ipIntfStatus("Loopback0")->activeSecondaryWithMaskIs("10.0.0.2/32", true);
    ipStatus()->ipIntfStatus("Loopback0")->activeAddrWithMaskIs("10.0.0.3/32");
    EXPECT_THAT(ports(), ElementsAre("10.1.0.1/24 1 remote", "10.2.0.1/24 2 local", "10.3.0.1/24 3 local",
                                     "10.4.0.1/24 4 remote", "10.5.0.1/24 5 remote"));
}

TEST_F(RouterIpPorts, OnRequestAPortIsLocalOnlyWhileTheSwitchHasItsVni) {
    using Switcher = std::function<void(bool)>;
    std::vector<std::pair<char const*, Switcher>> const reasons{
        {"binding", [&](bool on) { on ? vtiConfig()->vlanToVniMapIs(10, 5000) : vtiConfig()->vlanToVniMapDel(10); }},
        {"transit",
         [&](bool on) {
             on ? controllerConfig()->vniWithoutVlanIs(5000, true) : controllerConfig()->vniWithoutVlanDel(5000);
         }},
        {"second VTI",
         [&](bool on) {
             on ? addVti("Vxlan2")->vlanToVniMapIs(10, 5000)
                : void(script("del interface/config/eth/vxlan/vtiConfig[Vxlan2]"));
         }},
        {"request withdrawn", [&](bool on) { router()->createLocalIpPortsOnlyIs(!on); }},
    };
    for (auto const& [reason, turn] : reasons) {
        SCOPED_TRACE(reason);
        startAfresh();
        router()->createLocalIpPortsOnlyIs(true);
        setPort("10.1.0.1/24", 5000);
        setPort("10.1.0.2/24", 5000);
        setPort("10.1.0.3/24", 5000, elsewhere);
        setRoute("20.0.0.0/8", {"10.1.0.2"});
        for (bool const on : {false, true, false}) {
            turn(on);
            run();
            std::string const locality = on ? " 5000 local" : " 5000 remote";
            EXPECT_THAT(ports(),
                        ElementsAre("10.1.0.1/24" + locality, "10.1.0.2/24" + locality, "10.1.0.3/24 5000 remote"));
            EXPECT_EQ(routerMac(), on ? macA : noMac);
            EXPECT_THAT(routes(), SizeIs(on ? 0 : 1));
        }
    }
}

TEST_F(RouterIpPorts, TheRoutersOwnBindingDoesNotKeepItsPortLocal) {
    router()->createLocalIpPortsOnlyIs(true);
    setPort("10.1.0.1/24", 5000);
    vtiConfig()->vlanToVniMapIs(10, 5000);
    start();
    ASSERT_THAT(ports(), ElementsAre("10.1.0.1/24 5000 local"));

    vtiConfig()->vlanToVniMapDel(10);
    agent().dynVlanToVniMap()->vlanToVniMapIs(10, {5000, "lr"});
    run();
    EXPECT_THAT(ports(), ElementsAre("10.1.0.1/24 5000 remote"));
}

TEST_F(RouterIpPorts, ATransitVniIsListedWhileAPortHasIt) {
    for (int const vni : {5000, 6000, 7000}) controllerConfig()->vniWithoutVlanIs(vni, true);
    setPort("10.1.0.1/24", 5000);
    setPort("10.1.0.2/24", 5000, elsewhere);
    setPort("10.2.0.1/24", 8000);
    start();
    EXPECT_THAT(transitVnis(), ElementsAre(5000));
    router()->ipPortDel("10.1.0.1/24");
    EXPECT_THAT(transitVnis(), ElementsAre(5000));
    setPort("10.1.0.2/24", 6000, elsewhere);
    EXPECT_THAT(transitVnis(), ElementsAre(6000));
    controllerConfig()->vniWithoutVlanIs(8000, true);
    router()->ipPortDel("10.1.0.2/24");
    EXPECT_THAT(transitVnis(), ElementsAre(8000));
    controllerConfig()->vniWithoutVlanDel(8000);
    EXPECT_THAT(transitVnis(), IsEmpty());
}

TEST_F(RouterIpPorts, APortWithoutAVniStopsNothing) {
    setPort("10.1.0.1/24", Vxlan::VniOrNone::none, here, macB);
    setPort("10.2.0.1/24", 5000, elsewhere);
    setRoute("20.0.0.0/8", {"10.2.0.9"});
    start();
    EXPECT_THAT(ports(), ElementsAre("10.1.0.1/24 16777216 local", "10.2.0.1/24 5000 remote"));
    EXPECT_THAT(routes(), SizeIs(1));
    EXPECT_EQ(routerMac(), macB);

    router()->createLocalIpPortsOnlyIs(true);
    EXPECT_THAT(ports(), Contains("10.1.0.1/24 16777216 remote"));
    router()->createLocalIpPortsOnlyIs(false);
    router()->ipPortDel("10.1.0.1/24");
    EXPECT_THAT(ports(), SizeIs(1));
    EXPECT_EQ(routerMac(), noMac);
}

TEST_F(RouterIpPorts, TheRouterMacIsTheLatestLocalPortsOrElseTheFirstOnes) {
    start();
    setPort("10.1.0.1/24", 1, elsewhere, macB);
    EXPECT_EQ(routerMac(), noMac);
    setPort("10.2.0.1/24", 2, here, macA);
    setPort("10.3.0.1/24", 3, here, macB);
    EXPECT_EQ(routerMac(), macB);
    routers()->entityPtrResync();
    EXPECT_EQ(routerMac(), macB);
    router()->ipPortDel("10.1.0.1/24");
    EXPECT_EQ(routerMac(), macA);
    setPort("10.2.0.1/24", 2, elsewhere, macA);
    EXPECT_EQ(routerMac(), macB);
    router()->ipPortDel("10.3.0.1/24");
    EXPECT_EQ(routerMac(), noMac);
}

TEST_F(RouterIpPorts, TheWholeTableMovesWithTheFirstVxlanStatus) {
    script("del interface/config/eth/vxlan/vtiConfig[Vxlan1]");
    addVti("Vxlan2")->controllerClientModeIs(true);
    router()->createLocalIpPortsOnlyIs(true);
    setPort("10.1.0.1/24", 5000);
    setPort("10.2.0.1/24", 6000);
    setUplink("10.9.0.1/24", {30});
    vtiConfig("Vxlan2")->vlanToVniMapIs(10, 5000);
    start();
    Lines const before = ports("Vxlan2");
    ASSERT_THAT(before, ElementsAre("10.1.0.1/24 5000 local", "10.2.0.1/24 6000 remote"));

    addVti();
    EXPECT_EQ(ports(), before);
    EXPECT_THAT(table()->ipUplinkPortEntry(), SizeIs(1));
    router()->ipPortDel("10.2.0.1/24");
    router()->ipUplinkPortDelAll();
    vtiConfig("Vxlan2")->vlanToVniMapDel(10);
    run();

    script("del interface/config/eth/vxlan/vtiConfig[Vxlan1]");
    setPort("10.3.0.1/24", 7000);
    EXPECT_THAT(ports("Vxlan2"), ElementsAre("10.1.0.1/24 5000 remote", "10.3.0.1/24 7000 remote"));
    EXPECT_THAT(table("r1", "Vxlan2")->ipUplinkPortEntry(), IsEmpty());

    addVti();
    routers()->deleteEntity("r1");
    EXPECT_THAT(get("vxlan/status"), Not(HasSubstr("zephiIpPortTable")));
}

}  // namespace
}  // namespace Testing
