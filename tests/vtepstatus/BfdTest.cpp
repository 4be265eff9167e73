#include <bit>
#include <functional>

#include "tests/vtepstatus/BfdSwitch.h"
#include "vtepstatus/VtepStatusV2Sm.h"

namespace Testing {
namespace {

using Bfd::OperState;
using Mlag::MlagState;
using VxlanController::BfdOperState;
using VxlanController::BfdPeerStatusV2;
using Wirekit::EthAddr;
using Wirekit::IpAddr;
using Wirekit::IpGenAddr;

IpAddr const remoteA = "10.0.0.2";
IpAddr const remoteB = "10.0.0.3";

Bfd::Peer peerOf(IpAddr remote) {
    return {IpGenAddr(remote), "default", {}, Bfd::PeerType{2}};
}

auto bytesOf(std::uint32_t word) {
    return std::bit_cast<std::array<std::uint8_t, 4>>(word);
}

struct AppSpy : Spy<Bfd::VxlanTunnelAppConfig> {
    void onPeerConfig(Bfd::Peer const& peer) override {
        record(notifier()->peerConfig().contains(peer) ? "+peer" : "-peer");
    }
    void onVxlanTunnelConfig(Bfd::Peer const& peer) override {
        record(notifier()->vxlanTunnelConfig().contains(peer) ? "+tunnel" : "-tunnel");
    }
};

struct RequestSpy : Spy<Vxlan::VniSviConfig> {
    void onVniSviInfo(Vxlan::VniOrNone const& vni) override {
        record(notifier()->vniSviInfo().contains(vni) ? "+" : "-", vni);
    }
};

struct StatusSpy : Spy<VxlanController::VtepStatusV2> {
    void onBfdPeerStatus(IpAddr const& ip) override {
        record(notifier()->bfdPeerStatus(ip).peerState, " ", notifier()->bfdPeerStatus(ip).status);
    }
};

class VtepBfd : public BfdSwitchTest {
protected:
    void want(IpAddr remote, std::uint16_t minRx = 500) {
        controllerConfig()->bfdPeerConfigIs({remote, "02:00:00:00:00:02", 0, minRx});
    }
    /// Plays the BFD agent.
    void report(IpAddr remote, OperState status = OperState::up, OperState peerState = OperState::up) {
        auto const session = sessions()->peerStatusIs(peerOf(remote));
        session->statusIs(status);
        session->peerStateIs(peerState);
    }
    void startWithASession() {
        want(remoteA);
        start();
        report(remoteA);
    }

    Mdl::Ptr<Bfd::VxlanTunnelAppConfig> app() const {
        return at<Bfd::VxlanTunnelAppConfig>("bfd/config/vxlanTunnelApp/nsx");
    }
    Mdl::Ptr<Bfd::StatusPeer> sessions() const { return at<Bfd::StatusPeer>("bfd/status/peer"); }
    Bfd::VxlanTunnel tunnel(IpAddr remote) const { return app()->vxlanTunnelConfig(peerOf(remote)).tunnel; }
    Bfd::BfdIntfConfig timers(IpAddr remote) const { return app()->vxlanTunnelConfig(peerOf(remote)).intfConfig; }
    auto peers() const { return app()->peerConfig().keys(); }
    auto requests() const { return agent().bfdVniConfig()->vniSviInfo(); }
    auto reported() const { return record()->bfdPeerStatus().keys(); }

    void expectRunning() const {
        EXPECT_THAT(requests().keys(), ElementsAre(bfdVni));
        EXPECT_THAT(peers(), ElementsAre(peerOf(remoteA)));
        EXPECT_THAT(app()->vxlanTunnelConfig().keys(), ElementsAre(peerOf(remoteA)));
        EXPECT_THAT(reported(), ElementsAre(remoteA));
    }
    void expectWithdrawn() const {
        EXPECT_THAT(requests(), IsEmpty());
        EXPECT_THAT(peers(), IsEmpty());
        EXPECT_THAT(app()->vxlanTunnelConfig(), IsEmpty());
        if (record()) {
            EXPECT_THAT(reported(), IsEmpty());
        }
    }

    std::vector<std::string> events;
};

TEST_F(VtepBfd, TheControllersPeerBecomesATunnelAndARequestForTheVni) {
    ipStatus()->ipIntfStatus("Loopback0")->activeAddrWithMaskIs("192.168.1.1/32");
    want("10.1.1.1");
    start();

    Vxlan::VniSviInfo const request{
        .table = "bfd", .priority = Vxlan::VniSviInfo::VniPriority{2}, .vni = bfdVni, .hasSvi = true, .force = true};
    EXPECT_THAT(requests(), ElementsAre(Pair(bfdVni, request)));
    EXPECT_THAT(peers(), ElementsAre(peerOf("10.1.1.1")));
    Bfd::VxlanTunnel const built = tunnel("10.1.1.1");
    EXPECT_EQ(built, (Bfd::VxlanTunnel{"10.1.1.1", "192.168.1.1", 4789, 51881, built.vxlanFlags, built.vxlanVni,
                                       "192.168.1.1", "02:00:00:00:00:02", "02:00:00:00:00:01"}));
    EXPECT_THAT(bytesOf(built.vxlanFlags), ElementsAre(0x08, 0, 0, 0));
    EXPECT_THAT(bytesOf(built.vxlanVni), ElementsAre(0, 0x27, 0x1a, 0));
    EXPECT_EQ(timers("10.1.1.1"), (Bfd::BfdIntfConfig{300, 500, 3}));
}

TEST_F(VtepBfd, APeerNeverExistsWithoutItsTunnel) {
    start();
    auto const spy = spyOn<AppSpy>(app(), events);
    want(remoteA);
    EXPECT_THAT(std::exchange(events, {}), ElementsAre("+tunnel", "+peer"));
    controllerConfig()->bfdPeerConfigResync();
    EXPECT_THAT(events, IsEmpty());
    want(remoteA, 600);
    EXPECT_THAT(std::exchange(events, {}), ElementsAre("-peer", "-tunnel", "+tunnel", "+peer"));
    controllerConfig()->bfdPeerConfigDel(remoteA);
    EXPECT_THAT(events, ElementsAre("-peer", "-tunnel"));
}

TEST_F(VtepBfd, TunnelsFollowTheLocalEndWithoutDisturbingTheRequest) {
    startWithASession();
    auto const spy = spyOn<RequestSpy>(agent().bfdVniConfig(), events);
    ipStatus()->ipIntfStatus("Loopback0")->activeAddrWithMaskIs("10.0.0.8/32");
    EXPECT_EQ(tunnel(remoteA).outerSrcIp, IpGenAddr("10.0.0.8"));
    vtiConfig()->udpPortIs(8472);
    EXPECT_EQ(tunnel(remoteA).udpDstPort, 8472);
    bridgingConfig()->bridgeMacAddrIs("02:00:00:00:00:07");
    EXPECT_EQ(tunnel(remoteA).innerSrcMac, EthAddr("02:00:00:00:00:07"));
    EXPECT_THAT(events, IsEmpty());
    expectRunning();
}

TEST_F(VtepBfd, EveryReadyEvaluationRewritesTheRequest) {
    startWithASession();
    auto const spy = spyOn<RequestSpy>(agent().bfdVniConfig(), events);
    mlagStatus()->mlagStateIs(MlagState::inactive);
    controllerConfig()->bfdVniIs(0xabcdef);
    EXPECT_THAT(events, ElementsAre("-10010", "+10010", "-10010", "+11259375"));
    EXPECT_THAT(bytesOf(tunnel(remoteA).vxlanVni), ElementsAre(0xab, 0xcd, 0xef, 0));
}

TEST_F(VtepBfd, AnUnusablePeerDoesNotHoldUpTheOthers) {
    want(IpAddr());
    want(remoteA, 60001);
    want(remoteB, 60000);
    start();
    EXPECT_THAT(peers(), ElementsAre(peerOf(remoteB)));

    want(remoteA, 700);
    want(remoteA, 65535);
    vtiConfig()->udpPortIs(8472);
    EXPECT_THAT(peers(), ElementsAre(peerOf(remoteA), peerOf(remoteB)));
    EXPECT_EQ(timers(remoteA).minRx, 700);
    EXPECT_EQ(tunnel(remoteB).udpDstPort, 8472);
}

TEST_F(VtepBfd, SessionStatesReachTheRecord) {
    want(remoteA);
    start();
    report(remoteB);
    EXPECT_THAT(reported(), IsEmpty());

    std::pair<unsigned, unsigned> const conversions[] = {{0, 3}, {1, 0}, {2, 1}, {3, 2}};
    for (auto const& [state, converted] : conversions) {
        report(remoteA, OperState{state}, OperState::down);
        EXPECT_EQ(record()->bfdPeerStatus(remoteA),
                  (BfdPeerStatusV2{remoteA, BfdOperState{0}, BfdOperState{converted}}));
    }
    // A state that the controller has no word for leaves no entry, as at a start, until a known one comes.
    report(remoteA, OperState{4}, OperState::down);
    EXPECT_THAT(reported(), IsEmpty());
    report(remoteA, OperState{3}, OperState::down);
    EXPECT_EQ(record()->bfdPeerStatus(remoteA).status, BfdOperState::up);
    sessions()->peerStatusDel(peerOf(remoteA));
    EXPECT_THAT(reported(), IsEmpty());

    // A session that is up already is never shown in another state.
    auto const spy = spyOn<StatusSpy>(record(), events);
    want(remoteB);
    EXPECT_THAT(events, ElementsAre("2 2"));
    controllerConfig()->bfdPeerConfigDel(remoteB);
    EXPECT_THAT(reported(), IsEmpty());
}

TEST_F(VtepBfd, RunsExactlyWhileEveryConditionHolds) {
    std::map<std::string, std::function<void(bool)>> const conditions{
        {"vni", [&](bool holds) { controllerConfig()->bfdVniIs(holds ? bfdVni : Vxlan::VniOrNone::none); }},
        {"up", [&](bool holds) { vtiConfig()->srcIpIntfIs(Wirekit::IntfId(holds ? "Loopback0" : "Loopback1")); }},
        {"client", [&](bool holds) { vtiConfig()->controllerClientModeIs(holds); }},
        {"hardware", [&](bool holds) { hardware()->vxlanBfdSupportedIs(holds); }},
        {"mlag", [&](bool holds) { mlagStatus()->mlagStateIs(holds ? MlagState::primary : MlagState::negotiating); }},
        {"odd mlag", [&](bool holds) { mlagStatus()->mlagStateIs(holds ? MlagState::inactive : MlagState{5}); }},
        {"vti", [&](bool holds) { holds ? configure() : removeVti(); }},
    };
    vtiConfig()->floodMcastGrpIs("239.1.1.1");  // keeps the VTI up while it is no client
    startWithASession();
    for (auto const& [name, set] : conditions) {
        SCOPED_TRACE(name);
        set(false);
        run();
        expectWithdrawn();
        set(true);
        run();
        expectRunning();
    }
}

TEST_F(VtepBfd, APeerWaitsForTheLocalAddress) {
    startWithASession();
    vtiStatus()->localVtepAddrIs({});
    want(remoteA, 600);
    EXPECT_THAT(peers(), IsEmpty());
    EXPECT_THAT(reported(), IsEmpty());
    vtiStatus()->localVtepAddrIs("10.0.0.1");
    expectRunning();
}

TEST_F(VtepBfd, EveryWayOutWithdrawsEverything) {
    std::map<std::string, std::function<void()>> const exits{
        {"configuration", [&] { source()->vtepConfigDel("Vxlan1"); }},
        {"source", [&] { sources()->deleteEntity("quarl"); }},
        {"source of another type", [&] { sources()->createEntity<Mdl::Dir>("quarl"); }},
        {"stop", [&] { script("stop"); }},
    };
    for (MlagState const role : {MlagState::primary, MlagState::secondary}) {
        for (auto const& [name, leave] : exits) {
            SCOPED_TRACE(Mdl::concat(name, " in MLAG state ", role));
            startOver();
            mlagStatus()->mlagStateIs(role);
            mlagPeer()->bfdPeerStatusIs({remoteA, BfdOperState::up, BfdOperState::up});
            startWithASession();
            ASSERT_THAT(reported(), ElementsAre(remoteA));
            leave();
            report(remoteA, OperState::down);
            expectWithdrawn();
        }
    }
}

TEST_F(VtepBfd, CleanupByNameLeavesAReactorThatConfiguresNothing) {
    startWithASession();
    Mdl::invoke(*agent().vtepStatusV2Sm()->vtepConfigDirBfdSm("quarl"), "cleanup");
    want(remoteB);
    controllerConfig()->bfdPeerConfigResync();
    expectWithdrawn();
}

TEST_F(VtepBfd, ARestartDropsWhatTheControllerGaveUpMeanwhile) {
    want(remoteB);
    report(remoteB);
    startWithASession();
    crash();
    controllerConfig()->bfdPeerConfigDel(remoteB);
    want(IpAddr());  // must not pass for the address of the peers that the new agent does not know
    report(remoteA, OperState::down);
    start();
    expectRunning();
    EXPECT_EQ(record()->bfdPeerStatus(remoteA).status, BfdOperState::down);
    EXPECT_EQ(record()->bfdVni(), bfdVni);
}

TEST_F(VtepBfd, TheSourceHeardOfLastIsServed) {
    startWithASession();
    controllerConfig("other")->bfdVniIs(20);
    EXPECT_THAT(requests().keys(), ElementsAre(20));
    EXPECT_THAT(peers(), IsEmpty());
    sources()->entityPtrResync();
    sources()->deleteEntity("other");
    expectRunning();
    EXPECT_EQ(record()->bfdVni(), bfdVni);
}

TEST_F(VtepBfd, WhenTheServedSourceGoesARemainingOneIsServed) {
    std::function<void()> const waysOut[] = {
        [&] { sources()->deleteEntity("other"); },
        [&] { sources()->createEntity<Mdl::Dir>("other"); },
    };
    for (auto const& goAway : waysOut) {
        startOver();
        startWithASession();
        controllerConfig("other")->bfdVniIs(20);
        goAway();
        expectRunning();
        EXPECT_EQ(record()->bfdVni(), bfdVni);
    }
}

TEST_F(VtepBfd, FurtherConfigurationsWaitTheirTurn) {
    source()->vtepConfigIs("Bogus")->bfdVniIs(20);
    startWithASession();
    expectRunning();

    auto const spy = spyOn<AppSpy>(app(), events);
    source()->vtepConfigIs("Vxlan2")->bfdVniIs(30);
    source()->vtepConfigDel("Vxlan2");
    EXPECT_THAT(events, IsEmpty());
    expectRunning();

    // Alone, the one that names no VTI is served, and runs nothing; it gives way to the VTI's again.
    source()->vtepConfigDel("Vxlan1");
    expectWithdrawn();
    controllerConfig()->bfdVniIs(bfdVni);
    want(remoteA);
    expectRunning();
    source()->vtepConfigDel("Bogus");
    expectRunning();
}

TEST_F(VtepBfd, SurvivesTheLossOfItsRecord) {
    std::string const path = "vxlan/version2/vtepStatusDir/vtepStatusV2[Vxlan1]";
    mlagPeer()->bfdPeerStatusIs({remoteA, BfdOperState::init, BfdOperState::down});
    startWithASession();
    for (MlagState const role : {MlagState::secondary, MlagState::primary}) {
        mlagStatus()->mlagStateIs(role);
        std::string const whole = get(path);
        events.clear();
        auto const spy = spyOn<AppSpy>(app(), events);
        script("del " + path);
        EXPECT_EQ(get(path), whole);
        controllerConfig()->bfdPeerConfigResync();
        EXPECT_THAT(events, IsEmpty());
    }
    expectRunning();
}

TEST_F(VtepBfd, TheSecondaryMirrorsItsMlagPeer) {
    BfdPeerStatusV2 const mirrored{remoteA, BfdOperState::init, BfdOperState::down, "echo failed"};
    mlagStatus()->mlagStateIs(MlagState::secondary);
    mlagPeer()->bfdPeerStatusIs(mirrored);
    mlagPeer()->bfdPeerStatusIs({remoteB, BfdOperState::up, BfdOperState::up});
    startWithASession();
    EXPECT_THAT(record()->bfdPeerStatus(), ElementsAre(Pair(remoteA, mirrored)));
    EXPECT_THAT(requests().keys(), ElementsAre(bfdVni));
    EXPECT_THAT(peers(), IsEmpty());

    want(remoteB);
    mlagPeer()->bfdPeerStatusDel(remoteA);
    EXPECT_THAT(reported(), ElementsAre(remoteB));
    controllerConfig()->bfdPeerConfigDel(remoteB);
    EXPECT_THAT(reported(), IsEmpty());

    mlagStatus()->mlagStateIs(MlagState::primary);
    mlagPeer()->bfdPeerStatusIs(mirrored);
    expectRunning();
    EXPECT_EQ(record()->bfdPeerStatus(remoteA).status, BfdOperState::up);

    mlagStatus()->mlagStateIs(MlagState::secondary);
    EXPECT_THAT(peers(), IsEmpty());
    EXPECT_THAT(record()->bfdPeerStatus(), ElementsAre(Pair(remoteA, mirrored)));
}

// The switch runs no session to a peer whose configuration it refuses: once primary, its record shows
// nothing of that peer, where as the secondary it showed the MLAG peer's view.
TEST_F(VtepBfd, ANewPrimaryShowsNothingOfAPeerThatItRefuses) {
    mlagStatus()->mlagStateIs(MlagState::secondary);
    mlagPeer()->bfdPeerStatusIs({remoteA, BfdOperState::up, BfdOperState::up});
    want(remoteA, 60001);
    start();
    EXPECT_THAT(reported(), ElementsAre(remoteA));

    mlagStatus()->mlagStateIs(MlagState::primary);
    EXPECT_THAT(peers(), IsEmpty());
    EXPECT_THAT(reported(), IsEmpty());
}

}  // namespace
}  // namespace Testing
