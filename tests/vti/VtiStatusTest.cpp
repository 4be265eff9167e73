/*
 * Puts VTIs through changes of their configuration, their source interface and the controller, and
 * checks what the agent writes to their status, to its table of SVI requests and to its logs. A
 * test sets inputs through the fixture's accessors or script lines, brings the agent up with
 * start() and compares. Inputs set before start() test the first pass, those set after it the
 * reactions. Most expectations follow a change directly; a run() before one marks a result that is
 * awaited only after a turn of the agent.
 */
#include "tests/support/Switch.h"

namespace Testing {
namespace {

using Wirekit::IpAddr;
using Texts = std::vector<std::string>;

class Vti : public SwitchTest {
protected:
    auto loopback() const { return ipStatus()->ipIntfStatusIs("Loopback0"); }

    /// "VNI VRF" for each request for a VRF's SVI.
    Texts vrfRequests() const {
        Texts requests;
        for (auto const& [vni, request] : agent().evpnCliVniConfig()->vniSviInfo()) {
            requests.push_back(Mdl::concat(vni, " ", request.vrf));
        }
        return requests;
    }
};

TEST_F(Vti, IsServedExactlyWhileItIsInAllThreeDirectories) {
    start();
    addVti();
    // Each round takes one entry away and puts it back, so the next begins with all three present
    // and each is shown to be needed by itself. With || in the first check and && in the second,
    // either status left alone fails the test.
    for (std::string const entry : {"interface/config/eth/vxlan/vtiConfig[Vxlan1]", "vxlan/config/vxlanConfig[Vxlan1]",
                                    "vxlan/counterconfig/vxlanCounterConfig[Vxlan1]"}) {
        script("del " + entry);
        EXPECT_FALSE(vtiStatus() || vxlanStatus()) << entry;
        script("add " + entry);
        EXPECT_TRUE(vtiStatus() && vxlanStatus()) << entry;
    }
}

TEST_F(Vti, CopiesTheConfigurationAtFirstAndOnEveryChange) {
    auto const configure = [&](std::uint8_t ttl, std::uint16_t port, bool arp, Wirekit::EthAddr mac) {
        vtiConfig()->ttlIs(ttl);
        vtiConfig()->udpPortIs(port);
        vtiConfig()->arpReplyRelayIs(arp);
        vtiConfig()->arpLocalAddressIs(arp);
        bridgingConfig()->bridgeMacAddrIs(mac);
    };
    auto const copies = [&] {
        auto const s = vtiStatus();
        return Mdl::concat(s->ttl(), " ", s->udpPort(), " ", s->arpReplyRelay(), " ", s->arpLocalAddress(), " ",
                           s->bridgeMacAddr());
    };
    // Configured ahead of start(), so the first comparison covers the copy made as the agent comes
    // up. The second set of values differs in each field, so a field that is not followed would
    // show.
    addVti();
    configure(10, 8472, true, "02:00:00:00:00:01");
    start();
    EXPECT_EQ(copies(), "10 8472 True True 02:00:00:00:00:01");
    configure(20, 4789, false, "02:00:00:00:00:02");
    EXPECT_EQ(copies(), "20 4789 False False 02:00:00:00:00:02");
}

TEST_F(Vti, TakesItsAddressesFromTheSourceInterface) {
    addVti();
    start();
    EXPECT_EQ(vtiStatus()->srcIntfKernelName(), "lo0");
    loopback()->activeSecondaryWithMaskIs("10.0.0.8/32", true);
    EXPECT_EQ(vtiStatus()->anyGwVtepAddr(), "10.0.0.8");
    loopback()->activeSecondaryWithMaskIs("10.0.0.9/32", true);
    EXPECT_EQ(vtiStatus()->anyGwVtepAddr(), "0.0.0.0");
    EXPECT_THAT(takeLogs(), ElementsAre("log 3 VXLAN_INVALID_ANYGW_VTEP_ADDRESS: ANYGW VTEP configuration has been "
                                        "ignored due to multiple secondary IP addresses on Loopback0. "));
    loopback()->activeSecondaryWithMaskDel("10.0.0.8/32");
    EXPECT_EQ(vtiStatus()->anyGwVtepAddr(), "10.0.0.9");

    // Loopback1 has no status yet, so the address that Loopback0 gets next must no longer reach
    // the VTI, whose addresses read 0.0.0.0.
    vtiConfig()->srcIpIntfIs("Loopback1");
    loopback()->activeAddrWithMaskIs("10.0.0.2/32");
    EXPECT_EQ(vtiStatus()->localVtepAddr(), "0.0.0.0");
    EXPECT_EQ(vtiStatus()->anyGwVtepAddr(), "0.0.0.0");
    ipStatus()->ipIntfStatusIs("Loopback1")->activeAddrWithMaskIs("10.1.0.1/24");
    ipStatus()->ipIntfStatusResync();
    EXPECT_EQ(vtiStatus()->localVtepAddr(), "10.1.0.1");
    ipStatus()->ipIntfStatusDel("Loopback1");
    EXPECT_EQ(vtiStatus()->localVtepAddr(), "0.0.0.0");
}

TEST_F(Vti, IsUpWithAnAddressAndAReasonToCarryTrafficUnlessShutDown) {
    std::string const config = " interface/config/eth/vxlan/vtiConfig[Vxlan1]/";
    std::string const flooding = " vxlan/config/vxlanConfig[Vxlan1]/";
    std::vector<std::pair<std::string, std::string>> const reasons{
        {"set" + flooding + "floodVtepList[10.0.0.2] True", "del" + flooding + "floodVtepList[10.0.0.2]"},
        {"add" + flooding + "vlanToVtepList[10]", "del" + flooding + "vlanToVtepList[10]"},
        {"set" + config + "controllerClientMode True", "set" + config + "controllerClientMode False"},
        {"set" + config + "vrfToVniMap[red] 5000", "set" + config + "vrfToVniMap[red] 16777216"},
        {"set" + config + "floodMcastGrp '239.1.1.1'", "set" + config + "floodMcastGrp '224.0.0.5'"},
        {"set" + config + "vlanToGroup[10] '239.1.1.1'", "del" + config + "vlanToGroup[10]"},
        {"add vxlan/clientDir/evpn Vxlan::VxlanClientConfig", "del vxlan/clientDir/evpn"},
    };
    // Notes the writes of both states in the order made, so the matchers below also fail on a
    // repeated write or on an operational state written before the link state.
    struct StateSpy : Spy<Vxlan::VtiStatus> {
        void onLinkStatus() override { record("link ", notifier()->linkStatus()); }
        void onOperStatus() override { record("oper ", notifier()->operStatus()); }
    };
    addVti()->vlanToVniMapIs(10, 100);
    start();
    Texts writes;
    auto const spy = spyOn<StateSpy>(vtiStatus(), writes);
    auto const up = ElementsAre("link 2", "oper 1");
    auto const down = ElementsAre("link 1", "oper 2");
    for (auto const& [give, takeAway] : reasons) {
        script(give);
        EXPECT_THAT(std::exchange(writes, {}), up) << give;
        script(takeAway);
        EXPECT_THAT(std::exchange(writes, {}), down) << takeAway;
    }
    vtiConfig()->controllerClientModeIs(true);
    vtiConfig()->enabledStateLocalIs(false);
    EXPECT_FALSE(vtiStatus()->isUp());
    vtiConfig()->enabledStateLocalIs(true);
    EXPECT_TRUE(vtiStatus()->isUp());
    loopback()->activeAddrWithMaskIs({});
    EXPECT_FALSE(vtiStatus()->isUp());
}

TEST_F(Vti, LeavesOnlyItsPortModeAtCleanUp) {
    addVti()->vrfToVniMapIs("red", 5000);
    start();
    script("stop");
    EXPECT_THAT(vrfRequests(), IsEmpty());
    EXPECT_FALSE(vtiStatus() || vxlanStatus() || agent().vniToVlanMaps()->vtiVniToVlanMap(vti));
    EXPECT_EQ(get("bridging/input/config/vxlan"),
              "add bridging/input/config/vxlan Bridging::Input::Config\n"
              "set bridging/input/config/vxlan/priority 200\n");
    EXPECT_EQ(value("stp/portMode/vxlan/portMode[Vxlan1]"), "1");
}

TEST_F(Vti, TakesOverTheStatusOfAnEarlierRunAndThenCorrectsIt) {
    addVti()->vlanToVniMapIs(10, 100);
    vtiConfig()->vlanToVniMapIs(20, 200);
    // This flood list entry is the reason for the VTI to be up, before the crash and after the
    // restart, so a write of operStatus in between would be a needless flap.
    vxlanConfig()->floodVtepListIs("10.0.0.2", true);
    start();
    crash();
    vtiConfig()->vlanToVniMapDel(20);
    vtiStatus()->vlanToVniMapIs(30, {Vxlan::VniOrNone::none, "odd"});
    vtiStatus()->bfdVlanIs(20);
    vtiStatus()->controllerClientL3ModeIs(true);

    struct OperSpy : Spy<Vxlan::VtiStatus> {
        void onOperStatus() override { record("flap"); }
    };
    Texts flaps;
    auto const spy = spyOn<OperSpy>(vtiStatus(), flaps);
    script("start");
    // Straight after the start the reverse map mirrors the status that was taken over: VLAN 20 is
    // still in it, though its configuration is gone, and VLAN 30 is not, as its binding has no
    // VNI. Only the turn in run() brings the bindings into line with the configuration.
    auto const reverse = agent().vniToVlanMaps()->vtiVniToVlanMap(vti);
    EXPECT_THAT(reverse->vniToVlanMap(), ElementsAre(Pair(100, 10), Pair(200, 20)));
    EXPECT_EQ(vtiStatus()->bfdVlan(), 0);
    EXPECT_FALSE(vtiStatus()->controllerClientL3Mode());
    run();
    EXPECT_THAT(vtiStatus()->vlanToVniMap().keys(), ElementsAre(10));
    EXPECT_THAT(vxlanStatus()->vlanToVtepList().keys(), ElementsAre(10));
    EXPECT_THAT(flaps, IsEmpty());
}

TEST_F(Vti, HoldsTheMulticastGroupsThatAreNotReserved) {
    auto const config = addVti();
    config->mcastGrpDecapIs("239.0.0.1", false);
    config->mcastGrpDecapIs("224.0.0.5", true);
    config->floodMcastGrpIs("239.1.1.1");
    for (int vlan : {10, 20}) config->vlanToVniMapIs(vlan, vlan);
    for (int vlan : {20, 30}) config->vlanToGroupIs(vlan, "239.2.2.2");
    start();
    EXPECT_THAT(vtiStatus()->mcastGrpDecap(), ElementsAre(Pair(IpAddr("239.0.0.1"), true)));
    EXPECT_THAT(vtiStatus()->vlanToGroup(), ElementsAre(Pair(10, IpAddr("239.1.1.1")), Pair(20, IpAddr("239.2.2.2"))));

    config->floodMcastGrpIs("224.0.0.9");
    EXPECT_THAT(vtiStatus()->vlanToGroup(), ElementsAre(Pair(20, IpAddr("239.2.2.2"))));
    config->mcastGrpDecapDel("239.0.0.1");
    config->vlanToVniMapDel(20);
    run();
    EXPECT_THAT(vtiStatus()->mcastGrpDecap(), IsEmpty());
    EXPECT_THAT(vtiStatus()->vlanToGroup(), IsEmpty());
}

TEST_F(Vti, AsksForTheSviOfEachVrfWhileItIsUp) {
    auto const config = addVti();
    config->vrfToVniMapIs("blue", 5000);
    start();
    EXPECT_EQ(agent().evpnCliVniConfig()->vniSviInfo(5000),
              (Vxlan::VniSviInfo{.table = "evpncli", .vni = 5000, .hasSvi = true, .force = true, .vrf = "blue"}));

    // A slip that is put right must not cost the other VRF its request.
    config->vrfToVniMapIs("red", 5000);
    // A VNI has one request, and here red, bound to it later, takes it over from blue, which gets
    // it back when red moves to 6000.
    EXPECT_THAT(vrfRequests(), ElementsAre("5000 red"));
    config->vrfToVniMapIs("red", 6000);
    EXPECT_THAT(vrfRequests(), ElementsAre("5000 blue", "6000 red"));

    // A shutdown withdraws the requests of all VRFs. What changes meanwhile counts once the VTI is
    // up again: blue, deleted in between, does not come back.
    config->enabledStateLocalIs(false);
    EXPECT_THAT(vrfRequests(), IsEmpty());
    config->vrfToVniMapDel("blue");
    config->enabledStateLocalIs(true);
    EXPECT_THAT(vrfRequests(), ElementsAre("6000 red"));

    // After a restart the status that the VTI takes over holds its VRFs already.
    config->vrfToVniMapIs("blue", 6000);
    crash();
    start();
    EXPECT_THAT(vrfRequests(), ElementsAre("6000 red"));
    vtiConfig()->vrfToVniMapDel("red");
    EXPECT_THAT(vrfRequests(), ElementsAre("6000 blue"));
}

// A VRF's request is the first in VNI order that names it, and one that it leaves passes to the first
// VRF in name order that the first VTI that is up still binds to the VNI.
TEST_F(Vti, SharesTheVrfRequestsWithAnotherVtiInKeyOrder) {
    auto const first = addVti();
    auto const second = addVti("Vxlan2");
    start();
    first->vrfToVniMapIs("blue", 5000);
    first->vrfToVniMapIs("amber", 5000);
    EXPECT_THAT(vrfRequests(), ElementsAre("5000 amber"));
    first->vrfToVniMapIs("amber", 6000);
    EXPECT_THAT(vrfRequests(), ElementsAre("5000 blue", "6000 amber"));

    // Requests are kept by VNI, so amber may have several, here one for each VTI's binding. When
    // the first VTI moves amber from 6000 to 8000, no VRF is left on 6000 and that request goes,
    // while 7000 stays.
    second->vrfToVniMapIs("amber", 7000);
    EXPECT_THAT(vrfRequests(), ElementsAre("5000 blue", "6000 amber", "7000 amber"));
    first->vrfToVniMapIs("amber", 8000);
    EXPECT_THAT(vrfRequests(), ElementsAre("5000 blue", "7000 amber", "8000 amber"));

    second->vrfToVniMapIs("aqua", 5000);
    second->vrfToVniMapIs("azure", 5000);
    EXPECT_THAT(vrfRequests(), ElementsAre("5000 azure", "7000 amber", "8000 amber"));
    // The second VTI still binds aqua to 5000, yet the request goes to blue, since the first VTI
    // in key order has precedence.
    second->vrfToVniMapDel("azure");
    EXPECT_THAT(vrfRequests(), ElementsAre("5000 blue", "7000 amber", "8000 amber"));

    // The teardown of a VTI empties the table, and the other asks again for what it binds.
    script("del interface/config/eth/vxlan/vtiConfig[Vxlan2]");
    EXPECT_THAT(vrfRequests(), ElementsAre("5000 blue", "8000 amber"));
}

TEST_F(Vti, FollowsTheControllerOnlyWhileItIsAClient) {
    script("add vxlancontroller/version2/dynVtepConfig/junk Mlag::Status");
    addVti()->zephiDataPathLearningIs(true);
    controllerConfig()->arpReplyRelayIs(true);
    controllerConfig()->arpSmacTypeIs(VxlanController::VtepArpSmacTypeV2{2});
    start();
    // A client entry that does not exist reads as an empty text, which leaves two blanks in a row
    // in the expected string.
    auto const followed = [&] {
        return Mdl::concat(vtiStatus()->arpReplyRelay(), " ", vtiStatus()->vtepArpSmacType(), " ",
                           value("vxlan/clientDir/quarl/vxlanDatapathLearning"), " ",
                           value("bridging/l2Rib/inputDir/quarl/initialized"));
    };
    EXPECT_EQ(followed(), "False 0  False");
    vtiConfig()->controllerClientModeIs(true);
    EXPECT_EQ(followed(), "True 2 False True");
    controllerConfig()->dataPathLearningIs(true);
    vtiConfig()->arpReplyRelayIs(true);
    vtiConfig()->arpReplyRelayIs(false);
    script("del vxlancontroller/version2/dynVtepConfig/junk");
    EXPECT_EQ(followed(), "True 2 True True");
    // With the last source, the operator's wish stands, as at a start.
    controllerConfig()->dataPathLearningIs(false);
    script("del vxlancontroller/version2/dynVtepConfig/quarl");
    EXPECT_EQ(followed(), "False 0 True True");
    vtiConfig()->zephiDataPathLearningIs(false);
    EXPECT_EQ(followed(), "False 0 False True");
    vtiConfig()->controllerClientModeIs(false);
    EXPECT_EQ(followed(), "False 0  False");
}

TEST_F(Vti, AControllersNameThatIsNoInterfaceIsLogged) {
    start();
    script(R"(add vxlancontroller/version2/dynVtepConfig/quarl VxlanController::VtepConfigDirV2
              add vxlancontroller/version2/dynVtepConfig/quarl/vtepConfig[tunnel0])");
    EXPECT_THAT(takeLogs(), ElementsAre("log 4 VXLAN_DYNA_INVALID_PORT_NAME: Dynamic Port-VLAN pair from dynVtepConfig "
                                        "has been ignored: unknown interface name tunnel0."));
}

}  // namespace
}  // namespace Testing
