/*
 * Checks how VNIs get VLANs from the allocator and how interfaces follow. A test changes
 * configuration, RIB, router or grants, lets the agent work, and mostly compares whole lists of
 * requests, bindings and SVIs, so that a leftover entry fails it as surely as a missing one. As
 * used here, run() leaves requests unanswered unless the test writes a grant itself, while
 * settle() also brings the allocator's answers. Restart tests call crash(), change the stored
 * state while the agent is down, and then start().
 */
#include "dynsvi/VtiSmUtils.h"
#include "tests/dynsvi/DynSviTest.h"

namespace Testing {
namespace {

class Allocation : public DynSviTest {
protected:
    /// Starts with red on Vlan1006.
    void SetUp() override {
        // Tests that play several cases call SetUp() again between them, so it has to drop
        // whatever the last case left.
        startAfresh();
        vtiConfig()->vrfToVniMapIs("red", 5000);
        settle();
    }
};

TEST_F(Allocation, AVrfGetsItsVlanAndThenItsInterface) {
    vtiConfig()->vrfToVniMapIs("blue", 10010);
    run();
    EXPECT_THAT(requests(), ElementsAre("10010 evpn", "5000 evpn"));
    // The grant alone changes nothing: the interface appears only after the next run().
    grants()->statusIs({"10010", "evpn"}, 1007);
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red"));

    run();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1007 10010 evpn"));
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red", "evpn Vlan1007 blue"));
    EXPECT_EQ(value("bridging/input/dynvlan/vlan/evpn/vlans"), "'1006-1007'");
    EXPECT_EQ(value("interface/input/dynvlanintf/evpn/intfConfig[Vlan1007]/mtu"), "9164");
    EXPECT_EQ(value("ip6/input/dynIpConfig/evpn/intf[Vlan1007]/enable"), "True");
    for (std::string const entry :
         {"ip/input/dynIpConfig/evpn/ipIntfConfig[Vlan1007]", "ip6/input/dynIpConfig/evpn/intf[Vlan1007]"}) {
        EXPECT_EQ(value(entry + "/forceDpRoutingEnabled"), "True");
        EXPECT_EQ(value(entry + "/noArp"), "True");
        EXPECT_EQ(value(entry + "/configSource"), "'evpn'");
        EXPECT_EQ(value(entry + "/l3Config"), "'l3/intf/input/dynL3Config/evpn/intfConfig[Vlan1007]'");
    }

    vtiConfig()->vrfToVniMapDel("red");
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1007 blue"));
    EXPECT_THAT(requests(), ElementsAre("10010 evpn"));
    settle();
    EXPECT_THAT(bindings(), ElementsAre("1007 10010 evpn"));
}

TEST_F(Allocation, TheInterfaceFollowsItsGrant) {
    // The two ends of the VLAN range. The same grant is rewritten, so each pass also shows that
    // the interface on the earlier VLAN, first 1006 and then 1, is gone.
    for (int const vlan : {1, 4094}) {
        grants()->statusIs({"5000", "evpn"}, vlan);
        run();
        EXPECT_THAT(svis(), ElementsAre(Mdl::concat("evpn Vlan", vlan, " red")));
    }
    // Red still maps 5000, so the request must outlast its grant; otherwise the allocator would
    // have nothing to answer.
    grants()->statusDelAll();
    run();
    EXPECT_THAT(svis(), IsEmpty());
    EXPECT_THAT(bindings(), IsEmpty());
    EXPECT_THAT(requests(), ElementsAre("5000 evpn"));
}

TEST_F(Allocation, TwoVnisCanSwapTheirGrants) {
    rib()->vniSviInfoIs(ribRequest(6000, "blue", {"2001:db8::1/64"}));
    settle();
    // 5000 holds 1006 and 6000 holds 1007. After this first write both are granted 1007, and run()
    // comes only once the second has resolved it.
    grants()->statusIs({"5000", "evpn"}, 1007);
    grants()->statusIs({"6000", "evpn"}, 1006);
    run();
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 blue 2001:db8::1/64", "evpn Vlan1007 red"));
}

TEST_F(Allocation, AStaticBindingTakesOverAndGivesWayAgain) {
    vtiConfig()->vlanToVniMapIs(20, 5000);
    run();
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan20 red"));
    EXPECT_THAT(requests(), IsEmpty());
    EXPECT_THAT(allocatorInput()->blacklist(), ElementsAre(Pair(20, true)));
    settle();

    // The settle() above let the grant of the withdrawn request go. Hence red has no VLAN after
    // this run() and gets 1006 back only when its new request is answered.
    vtiConfig()->vlanToVniMapDel(20);
    run();
    EXPECT_THAT(svis(), IsEmpty());
    settle();
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red"));
    EXPECT_THAT(allocatorInput()->blacklist(), IsEmpty());
}

// Once the VRF asks no more, the router's request keeps the VRF's VLAN only until its own grant comes.
TEST_F(Allocation, AVniThatChangesHandsKeepsAnInterfaceAndLeavesNothingBehind) {
    addPort("10.1.0.1/24", 5000);
    run();
    // Only the router is left to ask for 5000. Interface and binding change source at once but
    // stay on 1006, until its own grant moves both to 1007.
    vtiConfig()->vrfToVniMapDelAll();
    run();
    EXPECT_THAT(svis(), ElementsAre("lr Vlan1006 default 10.1.0.1/24"));
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 lr"));
    settle();
    EXPECT_THAT(svis(), ElementsAre("lr Vlan1007 default 10.1.0.1/24"));
    EXPECT_THAT(bindings(), ElementsAre("1007 5000 lr"));
    EXPECT_THAT(requests(), ElementsAre("5000 lr"));

    router()->ipPortEntryDelAll();
    settle();
    EXPECT_THAT(requests(), IsEmpty());
    EXPECT_THAT(bindings(), IsEmpty());
}

// A binding that no dynamic source made needs no VLAN of the allocator's, whatever VLAN it is on: the
// VRF's own, or another.
TEST_F(Allocation, ABindingOfTheOperatorOrTheControllerEndsTheRequest) {
    for (std::string const binding : {"set interface/config/eth/vxlan/vtiConfig[Vxlan1]/vlanToVniMap[1006] 5000",
                                      "set interface/config/eth/vxlan/vtiConfig[Vxlan1]/vlanToVniMap[30] 5000",
                                      "set vxlancontroller/version2/dynVtepConfig/quarl/vtepConfig[Vxlan1]/"
                                      "vlanToVniMap[{'port': 'Ethernet1', 'vlan': 1006}] 5000"}) {
        SCOPED_TRACE(binding);
        SetUp();
        addSwitchport("Ethernet1", Bridging::SwitchportMode::trunk);
        controllerConfig();
        script(binding);
        settle();
        EXPECT_THAT(requests(), IsEmpty());
        EXPECT_THAT(grants()->status(), IsEmpty());
        EXPECT_THAT(svis(), ElementsAre(HasSubstr("evpn Vlan")));
        // One binding for 5000, without the evpn mark, although the interface above is still
        // evpn's.
        EXPECT_THAT(bindings(), ElementsAre(AllOf(HasSubstr(" 5000"), Not(HasSubstr("evpn")))));
    }
}

// A router's port rides on the VLAN that BFD asks for its VNI. When BFD asks no more, its request goes
// once the router has a VLAN of its own.
TEST_F(Allocation, ARouterStopsRidingOnAVlanWhoseSourceAsksNoMore) {
    script("set bridging/hwcapabilities/vxlanBfdSupported True");
    controllerConfig()->bfdVniIs(6000);
    settle();
    addPort("10.6.0.1/24", 6000);
    settle();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1007 6000 bfd"));
    EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 bfd"));

    // The binding becomes the router's at once but stays on 1007. The bfd request has to remain
    // beside the new one, as withdrawing it would give up the VLAN under the router's port; the
    // grant of 1008 ends that need.
    controllerConfig()->bfdVniIs(Vxlan::VniOrNone::none);
    run();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1007 6000 lr"));
    EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 bfd", "6000 lr"));
    settle();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1008 6000 lr"));
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red", "lr Vlan1008 default 10.6.0.1/24"));
    EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 lr"));
}

// A change of the request in force moves a VNI only once no source of its VLAN asks for it any more.
TEST_F(Allocation, AVniKeepsItsVlanWhileItsSourceHasAShareAndThenMovesToItsOwnSources) {
    script("set bridging/hwcapabilities/vxlanBfdSupported True");
    controllerConfig()->bfdVniIs(6000);
    settle();
    // Blue finds 6000 already carried for bfd and shares its VLAN: binding and request stay bfd's
    // while the interface is evpn's, and no second request is made.
    vtiConfig()->vrfToVniMapIs("blue", 6000);
    settle();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1007 6000 bfd"));
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red", "evpn Vlan1007 blue"));
    EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 bfd"));

    // Now no source of 1007 asks for 6000, so blue gets a request of its own and moves to 1008.
    // The next step plays it the other way round and ends on 1007 again.
    controllerConfig()->bfdVniIs(Vxlan::VniOrNone::none);
    settle();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1008 6000 evpn"));
    EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 evpn"));

    controllerConfig()->bfdVniIs(6000);
    vtiConfig()->vrfToVniMapDel("blue");
    settle();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1007 6000 bfd"));
    EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 bfd"));

    mlagStatus()->mlagStateIs(Mlag::MlagState::inactive);
    settle();
    vtiConfig()->vrfToVniMapIs("green", 7000);
    settle();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1007 6000 bfd", "1008 7000 evpn"));
    EXPECT_EQ(vtiStatus()->bfdVlan(), 1007);
}

TEST_F(Allocation, AVniIsServedAgainOnceAStrayGrantOfItsVlanGoes) {
    for (std::string const source : {"evpn", "lr"}) {
        // Nothing here asks for 6000, and 1006 already carries 5000. The grant is tried under the
        // source that 5000 uses and under another; once it is gone, red's binding, interface and
        // map entry must be as before.
        grants()->statusIs({"6000", source}, 1006);
        run();
        grants()->statusDel({"6000", source});
        run();
        EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn"));
        EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red"));
        EXPECT_EQ(value("vxlan/vrfToIntfMap/injectIntf[red]"), "'Vlan1006'");
    }
}

// The allocator is another agent: its grants come when they come, also for requests that were
// withdrawn meanwhile. Each ends with the grant in force serving its VNI alone.
TEST_F(Allocation, AVniIsServedHoweverLateTheAllocatorAnswers) {
    script("set bridging/hwcapabilities/vxlanBfdSupported True");
    controllerConfig()->bfdVniIs(6000);
    run();
    // The bfd grant arrives first, blue joins, an evpn grant for the same VNI follows, and the bfd
    // grant goes. The VNI has to end on 1008, the one grant left to it.
    grants()->statusIs({"6000", "bfd"}, 1007);
    vtiConfig()->vrfToVniMapIs("blue", 6000);
    run();
    grants()->statusIs({"6000", "evpn"}, 1008);
    run();
    grants()->statusDel({"6000", "bfd"});
    run();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1008 6000 evpn"));
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red", "evpn Vlan1008 blue"));
    EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 evpn"));

    vtiConfig()->vrfToVniMapDel("blue");
    controllerConfig()->bfdVniIs(Vxlan::VniOrNone::none);
    settle();
    controllerConfig()->bfdVniIs(6000);
    rib()->vniSviInfoIs(ribRequest(6000, "green"));
    // Both grants and the withdrawal of green's request come before one run(), so 1016 answers a
    // request that is no longer wanted. Only 1022 may be used.
    grants()->statusIs({"6000", "evpn"}, 1016);
    grants()->statusIs({"6000", "bfd"}, 1022);
    rib()->vniSviInfoDel(6000);
    run();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1022 6000 bfd"));
    EXPECT_EQ(vtiStatus()->bfdVlan(), 1022);
    EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 bfd"));
}

TEST_F(Allocation, ALateGrantToAFormerSourceLeavesTheVniWithARequest) {
    addPort("10.1.0.1/24", 6000);
    rib()->vniSviInfoIs(ribRequest(6000, "blue"));
    // The router's key is granted 1010 while the RIB asks for the same VNI. The VNI must not be
    // stuck there: it ends on 1007 under evpn.
    grants()->statusIs({"6000", "lr"}, 1010);
    settle();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn", "1007 6000 evpn"));
}

TEST_F(Allocation, ANewVtiServesTheRequestsThatOutlivedTheLastOne) {
    rib()->vniSviInfoIs(ribRequest(6000, "blue"));
    settle();
    script("del interface/config/eth/vxlan/vtiConfig[Vxlan1]");
    EXPECT_THAT(svis(), IsEmpty());
    EXPECT_THAT(requests(), IsEmpty());
    rib()->vniSviInfoIs(ribRequest(6000, "green"));
    rib()->vniSviInfoIs(ribRequest(7000, "blue"));
    rib()->vniSviInfoDel(7000);
    settle();
    EXPECT_THAT(requests(), IsEmpty());
    rib()->vniSviInfoIs(ribRequest(6000, "blue"));

    // The new VTI maps no VRF, so red does not return and 6000 is the first to be granted a VLAN,
    // 1006.
    addVti();
    settle();
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 blue"));
}

TEST_F(Allocation, TheEndOfOneBindingHidesNoOther) {
    auto const vlanOf = [&](Vxlan::Vni vni) {
        run();
        return agent().vtiSmUtils()->hasVni(vni);
    };
    // VNI 0 is a real VNI and must not be taken for none; the last line of the test looks it up.
    vtiConfig()->vlanToVniMapIs(10, 0);
    vtiConfig()->vlanToVniMapIs(20, 200);
    vtiConfig()->vlanToVniMapIs(30, 300);
    run();
    // 200 and 300 trade VLANs. Between the two writes 300 is on both 20 and 30, and the end of its
    // binding on 30 must not erase the one on 20.
    vtiConfig()->vlanToVniMapIs(20, 300);
    vtiConfig()->vlanToVniMapIs(30, 200);
    EXPECT_EQ(vlanOf(300), 20);
    EXPECT_EQ(vlanOf(200), 30);

    addVti("Vxlan2")->vlanToVniMapIs(40, 200);
    EXPECT_EQ(vlanOf(200), 40);
    // 200 is now found on 40, so the end of the older binding on 30 must leave that answer alone.
    // Once Vxlan2 goes too, no binding of 200 is left.
    vtiConfig()->vlanToVniMapDel(30);
    EXPECT_EQ(vlanOf(200), 40);
    script("del interface/config/eth/vxlan/vtiConfig[Vxlan2]");
    EXPECT_TRUE(vlanOf(200).isNone());
    EXPECT_EQ(vlanOf(5000), 1006);
    EXPECT_EQ(vlanOf(0), 10);
}

// The VTIs share one table of VRF requests and one pending map. A second VTI, also one that maps the
// same VRF, leaves the first one's VRFs served while it is there and once it has gone.
TEST_F(Allocation, AVtiThatComesAndGoesLeavesTheOthersVrfsServed) {
    rib()->vniSviInfoIs(ribRequest(6000, "blue"));
    settle();
    for (bool const mapsRed : {false, true}) {
        SCOPED_TRACE(mapsRed);
        auto const second = addVti("Vxlan2");
        if (mapsRed) second->vrfToVniMapIs("red", 5000);
        settle();
        // Requests are keyed by VNI and source, so red on both VTIs makes one entry, which must
        // survive the loss of Vxlan2's share.
        EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 evpn"));
        script("del interface/config/eth/vxlan/vtiConfig[Vxlan2]");
        settle();
        EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 evpn"));
        EXPECT_THAT(svis(), ElementsAre(HasSubstr(" red"), HasSubstr(" blue")));
    }
}

// While both are there, the second takes the first's blacklist and VRF interface with its own.
TEST_F(Allocation, AVtiThatComesAndGoesLeavesTheOthersBlacklistAndVrfInterfaces) {
    vtiConfig()->vlanToVniMapIs(10, 10010);
    settle();
    addVti("Vxlan2")->vlanToVniMapIs(30, 7000);
    settle();
    script("del interface/config/eth/vxlan/vtiConfig[Vxlan2]");
    settle();
    EXPECT_EQ(get("bridging/input/internalvlan/config/blacklist"),
              "set bridging/input/internalvlan/config/blacklist[10] True\n");
    EXPECT_EQ(value("vxlan/vrfToIntfMap/injectIntf[red]"), "'Vlan1006'");
}

// The grant of red's VLAN is taken back while the VTI still carries 5000 there. However a VTI that sorts
// first bound that VLAN meanwhile, and whether the agent stopped before it heard of it, the VNI asks
// for a VLAN again, as a fresh start does, rather than keeping the old one with a mark alone.
TEST_F(Allocation, AVniWhoseGrantIsTakenBackAsksAgainWhoeverElseBoundItsVlan) {
    struct Road {
        char const* name;
        std::function<void()> play;
    };
    Road const roads[] = {
        {"a VTI that sorts first binds the VLAN, and goes in the turn in which the grant goes",
         [this] {
             addVti("Vxlan0")->vlanToVniMapIs(1006, 10010);
             run();
             // No run() stands between the loss of the grant and the removal of Vxlan0, so neither
             // is handled on its own first.
             grants()->statusDel({"5000", "evpn"});
             script("del interface/config/eth/vxlan/vtiConfig[Vxlan0]");
         }},
        {"its controller binds the VLAN, and it goes in the turn in which the grant goes",
         [this] {
             addSwitchport("Ethernet1", Bridging::SwitchportMode::trunk);
             addVti("Vxlan0")->controllerClientModeIs(true);
             script(R"(add vxlancontroller/version2/dynVtepConfig/quarl VxlanController::VtepConfigDirV2
                 add vxlancontroller/version2/dynVtepConfig/quarl/vtepConfig[Vxlan0]
                 set vxlancontroller/version2/dynVtepConfig/quarl/vtepConfig[Vxlan0]/vlanToVniMap[{'port': 'Ethernet1', 'vlan': 1006}] 10010)");
             run();
             grants()->statusDel({"5000", "evpn"});
             script("del interface/config/eth/vxlan/vtiConfig[Vxlan0]");
         }},
        {"the agent stops before it hears that the grant went",
         [this] {
             crash();
             grants()->statusDel({"5000", "evpn"});
             start();
         }},
    };
    for (Road const& road : roads) {
        SCOPED_TRACE(road.name);
        SetUp();
        road.play();
        run();
        // Checked before settle(), which would also bring the answer: the request is what tells a
        // fresh ask from a binding merely kept.
        EXPECT_THAT(requests(), ElementsAre("5000 evpn"));
        settle();
        EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn"));
        EXPECT_THAT(grants()->status(), ElementsAre(Pair(Bridging::InternalVlanKeySourcePair{"5000", "evpn"}, 1006)));
    }
}

using SviRestart = Allocation;

TEST_F(SviRestart, WantedInterfacesStayOnTheirVlansAndStaleOnesGo) {
    rib()->vniSviInfoIs(ribRequest(6000, "blue", {"10.1.0.1/24", "2001:db8::1/64"}));
    rib()->vniSviInfoIs(ribRequest(7000, "green", {"10.2.0.1/24", "10.3.0.1/24", "2001:db8:2::1/64"}));
    settle();
    crash();
    rib()->vniSviInfoDel(6000);
    rib()->vniSviInfoIs(ribRequest(7000, "green", {"10.0.9.1/24", "10.2.0.1/24", "2001:db8:3::1/64"}));
    script(R"(add interface/input/dynvlanintf/lr/intfConfig[Vlan30]
              add ip/input/dynIpConfig/bfd/ipIntfConfig[Ethernet1]
              add ip/input/dynIpConfig/uplink/ipIntfConfig[Vlan40]
              set bridging/input/internalvlan/config/blacklist[50] True)");
    std::string const red = "interface/input/dynvlanintf/evpn/intfConfig[Vlan1006]";
    // Compared after the restart to show that red's interface is the same entity, not one deleted
    // and made again.
    auto const before = at<Mdl::Entity>(red);
    start();
    EXPECT_THAT(svis(),
                ElementsAre("evpn Vlan1006 red", "evpn Vlan1008 green 10.2.0.1/24 +10.0.9.1/24 2001:db8:3::1/64"));
    EXPECT_EQ(at<Mdl::Entity>(red), before);
    EXPECT_THAT(requests(), ElementsAre("5000 evpn", "7000 evpn"));
    EXPECT_THAT(allocatorInput()->blacklist(), IsEmpty());
}

TEST_F(SviRestart, NothingStaysOfWhatARequestNoLongerAsksFor) {
    rib()->vniSviInfoIs(ribRequest(6000, "blue", {"10.1.0.1/24", "2001:db8::1/64"}));
    rib()->vniSviInfoIs(ribRequest(7000, "green", {"10.2.0.1/24"}));
    settle();
    crash();
    rib()->vniSviInfoIs(ribRequest(6000, "blue"));
    // No VRF and no addresses: the interface stays on its VLAN, stripped of both.
    rib()->vniSviInfoIs({.table = "evpnrib", .vni = 7000});
    script(R"(add interface/input/dynvlanintf/lr/intfConfig[Vlan1006]
              add ip/input/dynIpConfig/lr/ipIntfConfig[Vlan1006])");
    start();
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red", "evpn Vlan1007 blue", "evpn Vlan1008"));
}

TEST_F(SviRestart, AnInterfaceGoesWithAVlanThatItsVniLosesAtOnce) {
    vtiConfig()->vlanToVniMapIs(10, 100);
    run();
    crash();
    // 10 already carries 100 for the operator, so 5000 cannot move there, and it has lost 1006.
    // Its old interface must go during start(), with no settle() needed.
    grants()->statusIs({"5000", "evpn"}, 10);
    start();
    EXPECT_THAT(bindings(), ElementsAre("10 100"));
    EXPECT_THAT(svis(), IsEmpty());
}

TEST_F(SviRestart, ABindingWithoutARequestIsAdoptedUntilItsVniGoes) {
    crash();
    // Only the binding of 5000 to 1006 is left. The agent asks again with 1006 as its preference
    // and keeps the interface there before any grant.
    allocatorInput()->configDelAll();
    grants()->statusDelAll();
    start();
    EXPECT_THAT(requests(), ElementsAre("5000 evpn prefers 1006"));
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red"));

    vtiConfig()->vrfToVniMapDelAll();
    run();
    EXPECT_THAT(requests(), IsEmpty());
    EXPECT_THAT(bindings(), IsEmpty());
}

TEST_F(SviRestart, AnUnusableKeyEndsNoPass) {
    crash();
    // None is a VNI of 24 bits: the first is negative, the second is 2^24, one past the largest,
    // and the third does not even fit in 32 bits.
    for (char const* key : {"-1", "16777216", "9999999999"}) {
        allocatorInput()->configIs({key, "evpn"}, true);
        allocatorInput()->preferredIs({key, "evpn"}, 2000);
        grants()->statusIs({key, "evpn"}, 2000);
    }
    allocatorInput()->configIs({"7000", "lr"}, true);
    rib()->vniSviInfoIs(ribRequest(Vxlan::VniOrNone::none, "blue"));
    // Unlike none in the line above, 0 is a valid VNI and must get a request.
    rib()->vniSviInfoIs(ribRequest(0, "blue"));
    start();
    EXPECT_THAT(bindings(), ElementsAre("1006 5000 evpn"));
    EXPECT_THAT(requests(), AllOf(Contains("0 evpn"), Not(Contains("7000 lr"))));
}

TEST_F(SviRestart, StoppingUndoesNothing) {
    // Unlike the removal of a VTI, which takes interfaces and requests with it, a stop leaves both
    // in place.
    script("stop\nrun");
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red"));
    EXPECT_THAT(requests(), ElementsAre("5000 evpn"));
}

}  // namespace
}  // namespace Testing
