#include "tests/vnistatus/VniStatusFixture.h"
#include "vnistatus/FdbHelper.h"

namespace Testing {
namespace {

using Bridging::EntryType;
using Mlag::MlagState;
using Wirekit::IpAddr;

class VniPublishing : public VniStatusFixture {
protected:
    auto vtepRecord() const { return agent().vtepStatusDirV2()->vtepStatusV2Is(vti.stringValue()); }
};

TEST_F(VniPublishing, RecordsExistOnlyWhileEveryConditionHolds) {
    auto const loopback = ipStatus()->ipIntfStatus("Loopback0");
    std::map<std::string, std::function<void(bool)>> const conditions{
        {"client", [&](bool holds) { vtiConfig()->controllerClientModeIs(holds); }},
        {"role", [&](bool holds) { mlagStatus()->mlagStateIs(holds ? MlagState::primary : MlagState::secondary); }},
        {"enabled", [&](bool holds) { vtiConfig()->enabledStateLocalIs(holds); }},
        {"address", [&](bool holds) { loopback->activeAddrWithMaskIs({holds ? IpAddr("10.0.0.1") : IpAddr(), 32}); }},
    };
    learn(10, hostA);
    for (auto const& [name, conditionIs] : conditions) {
        SCOPED_TRACE(name);
        conditionIs(false);
        run();
        learn(20, hostB);
        EXPECT_THAT(vnis(), IsEmpty());
        conditionIs(true);
        run();
        EXPECT_THAT(macs(100), ElementsAre(hostA));
        EXPECT_THAT(macs(200), ElementsAre(hostB));
        forget(20, hostB);
    }
}

TEST_F(VniPublishing, RecordsGoWithTheVtiButOutliveTheAgent) {
    learn(10, hostA);
    std::string const published = get("vxlan/version2/vniStatusDir");
    script("stop");
    EXPECT_EQ(get("vxlan/version2/vniStatusDir"), published);

    crash();
    start();
    EXPECT_THAT(vnis(), ElementsAre(100, 200));
    script("del interface/config/eth/vxlan/vtiConfig[Vxlan1]\nrun");
    EXPECT_THAT(vnis(), IsEmpty());
}

TEST_F(VniPublishing, ARecordNeedsABindingAndAVlanAndIsNotForBfd) {
    learn(10, hostA);
    bridgingConfig()->vlanConfigDel(10);
    EXPECT_THAT(vnis(), ElementsAre(200));
    bridgingConfig()->vlanConfigIs(10);
    EXPECT_THAT(macs(100), ElementsAre(hostA));

    bind({{10, 0}, {20, Vxlan::VniOrNone::none}});
    EXPECT_THAT(vnis(), ElementsAre(0));
    EXPECT_THAT(macs(0), ElementsAre(hostA));

    bridgingConfig()->vlanConfigIs(30);
    vtepRecord()->bfdVniIs(300);
    vtiStatus()->vlanToVniMapIs(30, {300, ""});
    vtiStatus()->vlanToVniMapIs(20, {400, "bfd"});
    EXPECT_THAT(vnis(), ElementsAre(0));
    vtepRecord()->bfdVniIs(0);
    EXPECT_THAT(vnis(), ElementsAre(300));
}

TEST_F(VniPublishing, ANewVtepAddressIsPublishedEverywhere) {
    learn(10, hostA);
    ipStatus()->ipIntfStatus("Loopback0")->activeAddrWithMaskIs("10.0.0.2/32");
    EXPECT_EQ(record(100).macVtepTable(hostA).vtepIp, IpAddr("10.0.0.2"));
    ASSERT_THAT(record(200).macVtepFloodListTable().keys(), ElementsAre(EthAddr()));
    EXPECT_THAT(record(200).macVtepFloodListTable({})->vtepIpFloodList(), ElementsAre(Pair(IpAddr("10.0.0.2"), true)));
}

TEST_F(VniPublishing, DatapathLearningKeepsHostsUnpublished) {
    learn(10, hostA);
    datapathLearningIs(true);
    learn(10, hostB);
    EXPECT_THAT(macs(100), IsEmpty());
    EXPECT_THAT(record(100).macVtepFloodListTable(), SizeIs(1));
    datapathLearningIs(false);
    EXPECT_THAT(macs(100), ElementsAre(hostA, hostB));
}

TEST_F(VniPublishing, HostsAreAdvertisedByTypeAndMlagRole) {
    struct Case {
        EntryType type;
        int preferenceAlone;  // 0: not advertised
        int preferenceAsPrimary;
    };
    auto const expectPreference = [&](int preference) {
        MacVtep const entry{hostA, "10.0.0.1", 7, static_cast<std::uint8_t>(preference)};
        EXPECT_EQ(record(100).macVtepTable(hostA), preference ? entry : MacVtep{});
    };
    for (Case const& row :
         {Case{EntryType::learned, 16, 16}, Case{EntryType::configured, 64, 64}, Case{EntryType{1}, 0, 0},
          Case{EntryType::peerLearned, 0, 16}, Case{EntryType::peerConfigured, 0, 16}}) {
        SCOPED_TRACE(static_cast<int>(row.type));
        learn(10, hostA, row.type);
        expectPreference(row.preferenceAlone);
        mlagStatus()->mlagStateIs(MlagState::primary);
        expectPreference(row.preferenceAsPrimary);
        mlagStatus()->mlagStateIs(MlagState::negotiating);
        expectPreference(row.preferenceAlone);
    }
}

TEST_F(VniPublishing, NoRoadPublishesAHostOnARecirculationChannel) {
    Wirekit::IntfId const recirc{"Recirc-Channel1"};
    learn(10, hostA, EntryType::learned, recirc);
    learn(10, hostB);
    std::pair<std::string, std::function<void()>> const roads[] = {
        {"host by host", [] {}},
        {"rebuild",
         [&] {
             bridgingConfig()->vlanConfigDel(10);
             bridgingConfig()->vlanConfigIs(10);
         }},
        {"learning off",
         [&] {
             datapathLearningIs(true);
             datapathLearningIs(false);
         }},
        {"restart",
         [&] {
             crash();
             start();
         }},
    };
    for (auto const& [name, travel] : roads) {
        travel();
        EXPECT_THAT(macs(100), ElementsAre(hostB)) << name;
    }
    // The host-by-host path leaves the entry of a host that moves onto the channel, a start does not.
    learn(10, hostC);
    learn(10, hostC, EntryType::learned, recirc);
    EXPECT_THAT(macs(100), ElementsAre(hostB, hostC));
    crash();
    start();
    EXPECT_THAT(macs(100), ElementsAre(hostB));
}

TEST_F(VniPublishing, ARebuildFollowsTheFidMap) {
    bridgingConfig()->vidToFidMapIs(20, 5000);
    learn(5000, hostB);
    learn(0, hostC);
    EXPECT_THAT(macs(200), IsEmpty());
    bind({{10, 101}, {20, 201}});
    EXPECT_THAT(macs(201), ElementsAre(hostB));

    auto const helper = Vxlan::fdbHelperFactory({agent().bridgingStatus(), bridgingConfig(), mlagStatus()});
    auto const host = Mdl::invoke(*helper, "getLearnedHost", {hostB, Bridging::VlanId(20)});
    EXPECT_EQ(std::any_cast<Bridging::LearnedHost>(host).mac, hostB);
}

TEST_F(VniPublishing, AVniBoundTwiceHoldsOneVlansHostsAndReturnsToTheOther) {
    learn(10, hostA);
    learn(30, hostB);
    bridgingConfig()->vlanConfigIs(30);
    vtiStatus()->vlanToVniMapIs(30, {100, ""});
    learn(10, hostC);
    EXPECT_THAT(macs(100), ElementsAre(hostB));
    vtiStatus()->vlanToVniMapDel(30);
    EXPECT_THAT(macs(100), ElementsAre(hostA, hostC));
}

TEST_F(VniPublishing, ARestartRemovesOnlyWhatHasLostItsSource) {
    struct MacSpy : Spy<VxlanController::VniStatusV2> {
        void onMacVtepTable(EthAddr const& mac) override { record(mac); }
    };
    learn(10, hostA);
    learn(10, hostB);
    learn(10, hostC);
    learn(20, hostA);
    crash();
    forget(10, hostB);
    learn(10, hostC, EntryType::peerLearned);
    fdbTable()->fdbStatusDel(20);
    records()->vniStatusV2Is(999);
    std::vector<std::string> changed;
    auto const spy = spyOn<MacSpy>(records()->vniStatusV2(100), changed);
    start();
    EXPECT_THAT(vnis(), ElementsAre(100, 200));
    EXPECT_THAT(macs(100), ElementsAre(hostA));
    EXPECT_THAT(macs(200), IsEmpty());
    EXPECT_THAT(changed, ElementsAre(hostB.stringValue(), hostC.stringValue()));

    crash();
    datapathLearningIs(true);
    start();
    EXPECT_THAT(macs(100), IsEmpty());

    crash();
    mlagStatus()->mlagStateIs(MlagState::secondary);
    start();
    EXPECT_THAT(vnis(), IsEmpty());
}

TEST_F(VniPublishing, BindingsReachTheVtepRecordWhetherOrNotRecordsArePublished) {
    mlagStatus()->mlagStateIs(MlagState::secondary);
    vtepRecord();
    bind({{10, 200}, {20, 300}});
    EXPECT_THAT(vtepRecord()->vniToVlanMap(), ElementsAre(Pair(200, 10), Pair(300, 20)));

    vtepRecord()->vniToVlanMapIs(999, 99);
    vtepRecord()->vniToVlanMapDel(200);
    crash();
    start();
    EXPECT_THAT(vtepRecord()->vniToVlanMap(), ElementsAre(Pair(200, 10), Pair(300, 20)));
}

class RoutableMacs : public VniStatusFixture {
protected:
    static inline EthAddr const bridge{"02:00:00:00:01:00"};
    static inline EthAddr const anycast{"02:00:00:00:02:00"};

    RoutableMacs() {
        bridgingConfig()->bridgeMacAddrIs(bridge);
        anycastMacIs(anycast);
        ipStatus()->ipIntfStatus("Loopback0")->activeSecondaryWithMaskIs("10.0.0.9/32", true);
        svi()->activeAddrWithMaskIs("10.1.0.1/24");
        svi()->useVirtualAddrIs(true);
    }

    Mdl::Ptr<Ip::IpIntfStatus> svi() const { return ipStatus()->ipIntfStatusIs("Vlan10"); }
    void anycastMacIs(EthAddr mac) {
        at<Routing::Fhrp::VirtualRouterMacStatus>("routing/fhrp/vrMacStatus")->anygwVirtualMacIs(mac);
    }
    auto floodList() const { return record(100).macVtepFloodListTable({})->vtepIpFloodList().keys(); }
};

TEST_F(RoutableMacs, FollowTheSviWhetherItChangesOrTheRecordIsRebuilt) {
    struct Case {
        bool address, isVirtual, virtualRouter, learning;
        bool bridgeMac, anycastMac, anycastFlood;
    };
    // clang-format off
    Case const cases[] = {
        {true,  false, false, false,   true,  false, false},
        {true,  true,  false, false,   true,  true,  true},
        {false, true,  false, false,   false, false, false},
        {false, false, true,  false,   true,  true,  true},
        {true,  true,  false, true,    false, false, true},
        {true,  true,  false, false,   true,  true,  true},
    };
    // clang-format on
    auto const fhrp = at<Routing::Fhrp::StatusV4>("routing/fhrp/status");
    for (Case const& row : cases) {
        SCOPED_TRACE(&row - cases);
        svi()->activeAddrWithMaskIs({row.address ? IpAddr("10.1.0.1") : IpAddr(), 24});
        svi()->useVirtualAddrIs(row.isVirtual);
        row.virtualRouter ? fhrp->vrIntfStatusIs("Vlan10", false) : fhrp->vrIntfStatusDel("Vlan10");
        datapathLearningIs(row.learning);
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(record(100).macVtepTable(bridge),
                      (row.bridgeMac ? MacVtep{bridge, "10.0.0.1", 1, 64} : MacVtep{}));
            EXPECT_EQ(record(100).macVtepTable(anycast),
                      (row.anycastMac ? MacVtep{anycast, "10.0.0.9", 1, 64} : MacVtep{}));
            EXPECT_THAT(floodList(), SizeIs(row.anycastFlood ? 2 : 1));
            bridgingConfig()->vlanConfigDel(10);
            bridgingConfig()->vlanConfigIs(10);
        }
    }
    ipStatus()->ipIntfStatusDel("Vlan10");
    EXPECT_THAT(macs(100), IsEmpty());
    EXPECT_THAT(floodList(), ElementsAre(IpAddr("10.0.0.1")));
}

TEST_F(RoutableMacs, AChangedMacIsWithdrawn) {
    bridgingConfig()->bridgeMacAddrIs(hostA);
    EXPECT_THAT(macs(100), ElementsAre(hostA, anycast));
    anycastMacIs(hostB);
    EXPECT_THAT(macs(100), ElementsAre(hostA, hostB));
    bridgingConfig()->bridgeMacAddrIs({});
    anycastMacIs({});
    EXPECT_THAT(macs(100), IsEmpty());
    EXPECT_THAT(floodList(), ElementsAre(IpAddr("10.0.0.1")));
}

// The withdrawn anycast MAC is the bridge MAC still, published at the VTEP's own address.
TEST_F(RoutableMacs, TheBridgeMacStaysWhenTheAnycastMacThatSharedItsValueChanges) {
    for (IpAddr const anycastVtep : {IpAddr("10.0.0.9"), IpAddr("10.0.0.8")}) {
        SCOPED_TRACE(anycastVtep);
        anycastMacIs(bridge);
        if (anycastVtep == IpAddr("10.0.0.8")) {
            auto const loopback = ipStatus()->ipIntfStatus("Loopback0");
            loopback->activeSecondaryWithMaskDelAll();
            loopback->activeSecondaryWithMaskIs("10.0.0.8/32", true);
        }
        anycastMacIs(anycast);
        EXPECT_EQ(record(100).macVtepTable(bridge), (MacVtep{bridge, "10.0.0.1", 1, 64}));
        EXPECT_EQ(record(100).macVtepTable(anycast), (MacVtep{anycast, anycastVtep, 1, 64}));
    }
}

TEST_F(RoutableMacs, AreFollowedInVniZeroAsInAnyOther) {
    bind({{10, 0}});
    anycastMacIs(hostB);
    EXPECT_THAT(macs(0), ElementsAre(hostB, bridge));
    ipStatus()->ipIntfStatusDel("Vlan10");
    EXPECT_THAT(macs(0), IsEmpty());
}

TEST_F(RoutableMacs, TheAnycastVtepAddressIsFloodedButItsMacIsRoutableOnlyWithoutDatapathLearning) {
    auto const loopback = ipStatus()->ipIntfStatus("Loopback0");
    loopback->activeSecondaryWithMaskDelAll();
    EXPECT_THAT(macs(100), ElementsAre(bridge));
    EXPECT_THAT(floodList(), ElementsAre(IpAddr("10.0.0.1")));
    datapathLearningIs(true);
    loopback->activeSecondaryWithMaskIs("10.0.0.8/32", true);
    EXPECT_THAT(macs(100), IsEmpty());
    EXPECT_THAT(floodList(), ElementsAre(IpAddr("10.0.0.1"), IpAddr("10.0.0.8")));
    datapathLearningIs(false);
    EXPECT_THAT(record(100).macVtepTable(), ElementsAre(Pair(bridge, MacVtep{bridge, "10.0.0.1", 1, 64}),
                                                        Pair(anycast, MacVtep{anycast, "10.0.0.8", 1, 64})));
}

TEST_F(RoutableMacs, AreNoHostsWhileTheyAreRoutable) {
    learn(10, bridge);
    forget(10, bridge);
    EXPECT_THAT(macs(100), ElementsAre(bridge, anycast));

    for (EthAddr const mac : {hostA, hostB, bridge, anycast}) learn(20, mac);
    EXPECT_THAT(macs(200), ElementsAre(hostA, hostB));
    bridgingConfig()->bridgeMacAddrIs(hostA);
    anycastMacIs(hostB);
    EXPECT_THAT(macs(200), ElementsAre(bridge, anycast));
}

TEST_F(RoutableMacs, SurviveARestartOnAVlanWithoutHosts) {
    crash();
    start();
    EXPECT_THAT(macs(100), ElementsAre(bridge, anycast));
}

TEST_F(RoutableMacs, GoAtARestartIfTheirReasonWentWhileTheAgentWasDown) {
    learn(10, hostA);
    crash();
    start();
    EXPECT_THAT(macs(100), ElementsAre(hostA, bridge, anycast));

    crash();
    ipStatus()->ipIntfStatus("Loopback0")->activeSecondaryWithMaskDelAll();
    start();
    EXPECT_THAT(macs(100), ElementsAre(hostA, bridge));

    crash();
    ipStatus()->ipIntfStatusDel("Vlan10");
    start();
    EXPECT_THAT(macs(100), ElementsAre(hostA));
}

TEST_F(RoutableMacs, TheBridgeMacIsLeftOutWithoutAVtepAddress) {
    vtiStatus()->localVtepAddrIs({});
    bridgingConfig()->vlanConfigDel(10);
    bridgingConfig()->vlanConfigIs(10);
    EXPECT_THAT(macs(100), ElementsAre(anycast));
}

}  // namespace
}  // namespace Testing
