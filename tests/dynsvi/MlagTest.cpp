/*
 * Checks which VLAN a VNI gets on a switch of an MLAG pair, and what happens to it when roles,
 * shared VLANs or grants change. A secondary takes VLANs from the peer's map and asks the
 * allocator for nothing; a primary asks, but may keep a VLAN that it had from the peer, shown as
 * "prefers". The tests write the pair's status by hand and choose between run(), which leaves the
 * allocator silent, and settle(), which answers. Several depend on two changes falling into the
 * same turn of the loop.
 */
#include "tests/dynsvi/DynSviTest.h"

namespace Testing {
namespace {

using Mlag::MlagState;

// Red is VNI 5000 throughout. The peer's map gives it VLAN 2000 from the start, whatever the role.
class MlagPair : public DynSviTest {
protected:
    /// Starts with a request for red, which the pair has on the shared VLAN 2000.
    void startAs(MlagState role) {
        startAfresh();
        mlagStatus()->mlagStateIs(role);
        pair()->sharedDynVlanIs(2000, true);
        pair()->vniToDynVlanMapIs(5000, 2000);
        vtiConfig()->vrfToVniMapIs("red", 5000);
        // Nothing is granted yet: a switch started as primary has an open request and no binding,
        // while a secondary already uses 2000.
        run();
    }
    Mdl::Ptr<Mlag::VxlanStatus> pair() const { return at<Mlag::VxlanStatus>("mlag/vxlan/status"); }
};

TEST_F(MlagPair, ThePrimaryIsGrantedOnlySharedVlans) {
    startAs(MlagState::disabled);
    // An entry that the pair does not share. The agent must remove it.
    allocatorInput()->whitelistIs(300, true);
    // The role decides only whether the list is applied. Its content stays the same in every role,
    // so it is ready when the switch becomes primary.
    for (auto const& [role, restricted] : {std::pair{MlagState::negotiating, true},
                                           {MlagState::inactive, false},
                                           {MlagState::primary, true},
                                           {MlagState::secondary, false},
                                           {MlagState::primary, true}}) {
        mlagStatus()->mlagStateIs(role);
        EXPECT_EQ(allocatorInput()->useWhitelist(), restricted);
        EXPECT_THAT(allocatorInput()->whitelist(), ElementsAre(Pair(2000, true)));
    }
    pair()->sharedDynVlanIs(2001, true);
    // An entry with the value false counts as not shared, just like one that is missing.
    pair()->sharedDynVlanIs(2000, false);
    EXPECT_THAT(allocatorInput()->whitelist(), ElementsAre(Pair(2001, true)));
}

TEST_F(MlagPair, TheSecondaryFollowsThePeerAndAsksForNothing) {
    startAs(MlagState::secondary);
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan2000 red"));
    // Each step builds on the one before. A VNI needs both halves: mapped to 2001, it has no
    // interface until 2001 is shared as well. 16777216 is 2^24, one more than a 24-bit VNI can
    // hold, so that entry must not take 2000 away from VNI 5000.
    std::vector<std::pair<std::string, Lines>> const steps{
        {"set mlag/vxlan/status/vniToDynVlanMap[5000] 2001", {}},
        {"set mlag/vxlan/status/sharedDynVlan[2001] True", {"evpn Vlan2001 red"}},
        {"del mlag/vxlan/status/sharedDynVlan[2001]", {}},
        {"set mlag/vxlan/status/vniToDynVlanMap[5000] 2000", {"evpn Vlan2000 red"}},
        {"set mlag/vxlan/status/vniToDynVlanMap[16777216] 2000", {"evpn Vlan2000 red"}},
        {"del mlag/vxlan/status/vniToDynVlanMap[5000]", {}},
        {"set mlag/vxlan/status/vniToDynVlanMap[5000] 2000", {"evpn Vlan2000 red"}},
        {"del interface/config/eth/vxlan/vtiConfig[Vxlan1]/vrfToVniMap[red]", {}},
    };
    for (auto const& [change, expected] : steps) {
        SCOPED_TRACE(change);
        script(change + "\nrun");
        EXPECT_EQ(svis(), expected);
        EXPECT_THAT(bindings(), SizeIs(expected.size()));
        EXPECT_THAT(requests(), IsEmpty());
    }
}

// Whatever the order in which the pair stopped sharing the VLAN and the switch became secondary.
TEST_F(MlagPair, ASecondaryCarriesAVniOnlyOnAVlanThatThePairShares) {
    startAs(MlagState::primary);
    // Here the VLAN comes from a grant, although the peer's map names the same one.
    grants()->statusIs({"5000", "evpn"}, 2000);
    run();
    ASSERT_THAT(svis(), ElementsAre("evpn Vlan2000 red"));
    // Both changes are made before the loop runs again, so the agent finds itself secondary with a
    // granted VLAN that is no longer shared.
    pair()->sharedDynVlanDel(2000);
    mlagStatus()->mlagStateIs(MlagState::secondary);
    settle();
    EXPECT_THAT(svis(), IsEmpty());
    EXPECT_THAT(bindings(), IsEmpty());
    // The peer's map still names 2000, so sharing it again is enough to bring the interface back.
    pair()->sharedDynVlanIs(2000, true);
    run();
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan2000 red"));
}

TEST_F(MlagPair, APrimaryKeepsAnAdoptedVlanOnlyWhileThePairSharesIt) {
    startAs(MlagState::secondary);
    mlagStatus()->mlagStateIs(MlagState::primary);
    run();
    // The VLAN is kept without a grant. When it is no longer shared, the preference turns into an
    // ordinary request and the binding goes at once, before any answer.
    ASSERT_THAT(requests(), ElementsAre("5000 evpn prefers 2000"));
    pair()->sharedDynVlanDel(2000);
    run();
    EXPECT_THAT(bindings(), IsEmpty());
    EXPECT_THAT(requests(), ElementsAre("5000 evpn"));
}

// The pair stops sharing the VLAN just before the switch becomes primary, under a running agent or
// while it is down: the VTI still carries the VNI there, but the peer will not.
TEST_F(MlagPair, ANewPrimaryAdoptsNoVlanThatThePairNoLongerShares) {
    for (bool const whileDown : {false, true}) {
        SCOPED_TRACE(whileDown ? "while down" : "while running");
        startAs(MlagState::secondary);
        ASSERT_THAT(bindings(), ElementsAre("2000 5000 evpn"));
        if (whileDown) crash();
        // The VLAN goes first and the role changes second, so the new primary must look at what is
        // shared now and not at the binding that it still has.
        script(Mdl::concat("del mlag/vxlan/status/sharedDynVlan[2000]\nset mlag/status/mlagState 3",
                           whileDown ? "\nstart" : "", "\nrun"));
        EXPECT_THAT(requests(), ElementsAre("5000 evpn"));
        EXPECT_THAT(bindings(), IsEmpty());
    }
}

// The allocator grants the adopted VLAN to another VNI in the same turn as the pair stops sharing it.
// The VLAN passes straight to that VNI, without a moment unbound.
TEST_F(MlagPair, TheVniGrantedAnAdoptedVlanKeepsItWhenThePairStopsSharingIt) {
    startAs(MlagState::secondary);
    vtiConfig()->vrfToVniMapIs("blue", 6000);
    mlagStatus()->mlagStateIs(MlagState::primary);
    run();
    ASSERT_THAT(requests(), ElementsAre("6000 evpn", "5000 evpn prefers 2000"));
    struct BindingSpy : Spy<Vxlan::VtiStatus> {
        void onVlanToVniMap(Bridging::VlanId const& vlan) override {
            // An unbinding in between would add a line of its own, so a single line shows that the
            // VLAN went over in one write.
            record(vlan, " ", notifier()->vlanToVniMap(vlan).vni);
        }
    };
    Lines writes;
    auto const spy = spyOn<BindingSpy>(vtiStatus(), writes);
    // The grant comes before the end of sharing, and both before the loop runs. Cleaning up after
    // VNI 5000 must not remove the binding that now belongs to 6000.
    grants()->statusIs({"6000", "evpn"}, 2000);
    pair()->sharedDynVlanDel(2000);
    run();
    EXPECT_THAT(writes, ElementsAre("2000 6000"));
    EXPECT_THAT(requests(), ElementsAre("5000 evpn", "6000 evpn"));
}

// Covers a grant that equals the peer's VLAN and one that differs, each used while still primary
// or arriving after the change of role.
TEST_F(MlagPair, ANewSecondaryEndsUpOnThePeersVlanWhateverItWasGranted) {
    for (int const granted : {2000, 1006}) {
        for (bool const late : {false, true}) {
            SCOPED_TRACE(Mdl::concat(granted, " late ", late));
            startAs(MlagState::primary);
            EXPECT_THAT(bindings(), IsEmpty());
            if (late) mlagStatus()->mlagStateIs(MlagState::secondary);
            grants()->statusIs({"5000", "evpn"}, granted);
            if (!late) run();
            mlagStatus()->mlagStateIs(MlagState::secondary);
            // The request is withdrawn together with the change of role, without a turn of the
            // loop.
            EXPECT_THAT(requests(), IsEmpty());
            // Takes the grant back as the allocator would once the request is gone. Only the
            // peer's map can provide the VLAN now.
            grants()->statusDelAll();
            run();
            EXPECT_THAT(svis(), ElementsAre("evpn Vlan2000 red"));
        }
    }
}

TEST_F(MlagPair, ALateGrantTakesNoVlanFromAnotherOfThePeersVnis) {
    startAs(MlagState::primary);
    pair()->sharedDynVlanIs(1006, true);
    pair()->vniToDynVlanMapIs(6000, 1006);
    vtiConfig()->vrfToVniMapIs("blue", 6000);
    mlagStatus()->mlagStateIs(MlagState::secondary);
    // The grant offers VNI 5000 the VLAN that the peer's map gives to 6000. As a secondary, the
    // switch must go by the map for both.
    grants()->statusIs({"5000", "evpn"}, 1006);
    settle();
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 blue", "evpn Vlan2000 red"));
}

TEST_F(MlagPair, AVniThatThePeerBrieflyDisplacesGetsItsVlanBack) {
    startAs(MlagState::secondary);
    vtiConfig()->vrfToVniMapIs("blue", 6000);
    pair()->sharedDynVlanIs(2001, true);
    // For a moment the map names 2000 for two VNIs. The next write moves 6000 on to 2001, and 5000
    // must not stay without a VLAN.
    pair()->vniToDynVlanMapIs(6000, 2000);
    pair()->vniToDynVlanMapIs(6000, 2001);
    run();
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan2000 red", "evpn Vlan2001 blue"));
}

TEST_F(MlagPair, AVniThatLosesTheVlanItKeptThroughAFailoverAsksForAnother) {
    std::string const bind = "set interface/config/eth/vxlan/vtiConfig[Vxlan1]/vlanToVniMap[2000] 7000";
    std::string const grant = R"(set vxlan/input/vniconfig/IpRib/vniSviInfo[7000] {'table': 'evpnrib', 'vni': 7000}
                                 set bridging/internalvlan/status/status[{'key': '7000', 'source': 'evpn'}] 2000)";
    struct Case {
        std::string whileRunning, whileDown;
    };
    // The VLAN is lost to a static binding or to a grant for VNI 7000, while the agent runs or
    // while it is down. In the last case the agent is stopped and started again, after which it
    // asks anew. The text "# nothing" is there because an empty second field means no restart.
    for (Case const& c : {Case{bind, ""}, {grant, ""}, {"", bind}, {"", grant}, {"stop", "# nothing"}}) {
        SCOPED_TRACE(c.whileRunning + " / " + c.whileDown);
        startAs(MlagState::secondary);
        mlagStatus()->mlagStateIs(MlagState::primary);
        settle();
        script(c.whileRunning);
        if (!c.whileDown.empty()) {
            crash();
            script(c.whileDown + "\nstart");
        }
        settle();
        // With the preference gone, VNI 5000 is an ordinary request and gets the lowest free VLAN.
        EXPECT_THAT(svis(), Contains("evpn Vlan1006 red"));
        EXPECT_THAT(allocatorInput()->preferred(), IsEmpty());
    }
}

TEST_F(MlagPair, AGrantThatOutlastsABriefTimeAsSecondaryStillCounts) {
    startAs(MlagState::primary);
    // Without the peer's map, VLAN 1006 can come only from the allocator.
    pair()->vniToDynVlanMapDelAll();
    settle();
    mlagStatus()->mlagStateIs(MlagState::secondary);
    // Must not be settle(), which would withdraw the grant because its request is gone.
    run();
    mlagStatus()->mlagStateIs(MlagState::primary);
    settle();
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 red"));
}

// The peer knows only VNI 5000, so 6000 gets 1006 from the allocator. Back as secondary, the
// switch drops 6000 altogether, since the map has no VLAN for it.
TEST_F(MlagPair, ANewPrimaryKeepsThePeersVlansAndAsksForTheRest) {
    startAs(MlagState::secondary);
    vtiConfig()->vrfToVniMapIs("blue", 6000);
    mlagStatus()->mlagStateIs(MlagState::primary);
    settle();
    EXPECT_THAT(requests(), ElementsAre("6000 evpn", "5000 evpn prefers 2000"));
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan1006 blue", "evpn Vlan2000 red"));

    mlagStatus()->mlagStateIs(MlagState::secondary);
    settle();
    EXPECT_THAT(requests(), IsEmpty());
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan2000 red"));
}

// The grant goes as the switch becomes secondary, in the same turn or a later one, and the peer gives the
// VNI the same VLAN. The switch that takes over holds the peer's VLAN in both.
TEST_F(MlagPair, ATakeOverKeepsThePeersVlanWhicheverTurnTheGrantWentIn) {
    for (bool const sameTurn : {true, false}) {
        SCOPED_TRACE(sameTurn ? "in the turn of the change of role" : "a turn later");
        startAs(MlagState::primary);
        // Leaves the grant as the only origin of VLAN 2000 until the peer's map names it later on.
        pair()->vniToDynVlanMapDelAll();
        grants()->statusIs({"5000", "evpn"}, 2000);
        run();
        mlagStatus()->mlagStateIs(MlagState::secondary);
        if (!sameTurn) run();
        grants()->statusDelAll();
        pair()->vniToDynVlanMapIs(5000, 2000);
        run();
        mlagStatus()->mlagStateIs(MlagState::primary);
        run();
        // The VLAN now counts as the peer's, so it is adopted. Had it still been taken for the
        // granted one, it would have gone with the grant.
        EXPECT_THAT(requests(), ElementsAre("5000 evpn prefers 2000"));
        EXPECT_THAT(svis(), ElementsAre("evpn Vlan2000 red"));
    }
}

TEST_F(MlagPair, ASecondaryKeepsItsInterfacesThroughARestart) {
    startAs(MlagState::secondary);
    crash();
    // While the agent is down, an entry without a VNI claims the same VLAN. It must not displace
    // VNI 5000 at the start.
    pair()->vniToDynVlanMapIs(Vxlan::VniOrNone::none, 2000);
    start();
    EXPECT_THAT(svis(), ElementsAre("evpn Vlan2000 red"));
    EXPECT_THAT(requests(), IsEmpty());
}

}  // namespace
}  // namespace Testing
