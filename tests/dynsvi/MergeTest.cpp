/*
 * Checks how requests for the same VNI are compared, ranked and merged, first on plain values and
 * then through a running agent. The value tests build requests from text and call the comparison
 * and merge directly. The agent tests replay short lists of steps against a VNI with a fixed VLAN,
 * then look at the resulting interface, error text, ARP setting and logs. The order of the steps
 * is part of each case, because the merge depends on which request was there first.
 */
#include <array>
#include <functional>

#include "Vxlan/Vxlan.h"
#include "tests/dynsvi/DynSviTest.h"

namespace Testing {
namespace {

using Vxlan::VniSviInfo;

// Later fields override earlier ones, so a test can replace the defaults: with "'hasSvi': False"
// in the fields, the request asks for no SVI.
VniSviInfo parse(std::string const& fields) {
    return Mdl::strepToValue<VniSviInfo>("{'vni': 5000, 'hasSvi': True, " + fields + "}");
}

// An empty VRF specifies nothing and so agrees with red. Addresses are compared as whole sets: one
// address conflicts with the same address plus another. A side without an SVI does not conflict,
// even with another VRF.
TEST(Requests, ConflictOnlyOverWhatBothSvisSpecify) {
    VniSviInfo const full = parse("'vrf': 'red', 'sviIp': ['10.1.0.1/24'], 'mac': '02:00:00:00:00:01'");
    std::vector<std::pair<std::string, bool>> const cases{
        {"'vrf': ''", false},
        {"'vrf': 'red', 'sviIp': ['10.1.0.1/24'], 'mac': '02:00:00:00:00:01'", false},
        {"'vrf': 'blue'", true},
        {"'vrf': 'blue', 'hasSvi': False", false},
        {"'sviIp': ['10.1.0.1/24', '10.1.0.2/24']", true},
        {"'mac': '02:00:00:00:00:02'", true},
    };
    for (auto const& [fields, conflicts] : cases) {
        // Both directions are checked, since the answer must not depend on which request came
        // first.
        EXPECT_EQ(parse(fields).isConflicting(full), conflicts) << fields;
        EXPECT_EQ(full.isConflicting(parse(fields)), conflicts) << fields;
    }
}

// Priority -1 leads and 1 comes last, with the default between them. Among the three in the middle
// bfd sorts before evpn. The two EVPN tables count as the same source, so the one without a VLAN
// precedes VLAN 10, although evpncli comes first in the alphabet.
TEST(Requests, RankByPriorityThenSourceThenVlan) {
    std::array const bestFirst{
        parse("'table': 'lr', 'priority': -1"),  parse("'table': 'bfd', 'vlan': 20"),    parse("'table': 'evpnrib'"),
        parse("'table': 'evpncli', 'vlan': 10"), parse("'table': 'bfd', 'priority': 1"),
    };
    for (std::size_t i = 0; i < bestFirst.size(); ++i) {
        // Comparing every pair both ways, and each request with itself, shows that the order is
        // strict.
        for (std::size_t j = 0; j < bestFirst.size(); ++j) EXPECT_EQ(bestFirst[i] < bestFirst[j], i < j) << i << j;
    }
}

// The argument of merge is the entry that exists already. Its VLAN 10 stays, and the newcomer's
// force is dropped because the entry asks for an SVI without it. A better priority puts evpncli in
// front of lr, while at equal priorities the table of the entry stays in front.
TEST(Requests, MergeKeepsTheForceAndVlanOfTheEntry) {
    VniSviInfo const entry = parse("'table': 'lr', 'priority': 1, 'vlan': 10");
    std::string const extras = "'auxFlag': True, 'vrf': 'red', 'sviIp': ['10.1.0.1/24'], 'mac': '02:00:00:00:00:01'";
    EXPECT_EQ(parse("'table': 'evpncli', 'force': True, " + extras).merge(entry),
              parse("'table': 'evpncli', 'secondTable': 'lr', 'vlan': 10, " + extras));
    EXPECT_EQ(
        parse("'table': 'evpnrib', 'priority': 1, 'hasSvi': False, " + extras).merge(entry),
        parse("'table': 'lr', 'secondTable': 'evpnrib', 'priority': 1, 'vlan': 10, 'auxFlag': True, 'vrf': 'red'"));
    // Of two sides, only one that asks for an SVI gives it addresses, a MAC and its force.
    EXPECT_EQ(parse("'table': 'evpncli', 'force': True, 'sviIp': ['10.1.0.1/24']")
                  .merge(parse("'table': 'evpnrib', 'hasSvi': False, 'sviIp': ['2001:db8::1/64'], 'mac': "
                               "'02:00:00:00:00:01'")),
              parse("'table': 'evpnrib', 'secondTable': 'evpncli', 'force': True, 'sviIp': ['10.1.0.1/24']"));
    // The request that a router's outranks stays named, whoever joins the entry.
    VniSviInfo const outranking = parse("'table': 'lr', 'priority': 1, 'outranked': 'evpnrib'");
    // Checked with the outranked name on either side of the merge.
    EXPECT_EQ(parse("'table': 'bfd', 'priority': 2").merge(outranking).outranked, "evpnrib");
    EXPECT_EQ(outranking.merge(parse("'table': 'bfd', 'priority': 2")).outranked, "evpnrib");
}

/// All four tables ask for VNI 5000, which is bound to VLAN 20.
class Merging : public DynSviTest {
protected:
    using Step = std::function<void()>;

    /// Takes the steps in one turn of the loop: the merge sees the requests in the order that they were made.
    void play(std::vector<Step> const& steps) {
        startAfresh();
        // The static binding supplies the VLAN, so no case needs the allocator and every interface
        // is Vlan20. It is processed before the first step.
        vtiConfig()->vlanToVniMapIs(20, 5000);
        run();
        for (Step const& step : steps) step();
        settle();
    }
    std::string error() const { return agent().dynVniConfigErr()->vniToError(5000); }

    // The steps run after these factories have returned, so they capture their arguments by value.
    Step cli(char const* vrf) {
        return [=, this] { vtiConfig()->vrfToVniMapIs(vrf, 5000); };
    }
    Step port(Wirekit::IpGenAddrWithMask const& address) {
        return [=, this] { addPort(address, 5000); };
    }
    // The table comes first so that the fields can override it. A second route for VNI 5000
    // replaces the first.
    Step route(std::string const& fields) {
        return [=, this] { rib()->vniSviInfoIs(parse("'table': 'evpnrib', " + fields)); };
    }
    Step const lr = port("10.1.0.1/24");
    // Asks for no VRF and no address, and ranks behind the router. It is the one predefined step
    // that sets force.
    Step const bfd = [this] {
        agent().bfdVniConfig()->vniSviInfoIs(parse("'table': 'bfd', 'priority': 2, 'force': True"));
    };
    Step const noCli = [this] { vtiConfig()->vrfToVniMapDelAll(); };
    Step const noLr = [this] { router()->ipPortEntryDelAll(); };
    Step const noRoute = [this] { rib()->vniSviInfoDelAll(); };
};

TEST_F(Merging, TheSviServesEveryRequestThatDoesNotLose) {
    // The flag is set where the router's request is overridden, because the error text reports
    // that loss alone. A route that loses to the router leaves the text empty.
    struct Case {
        char const* name;
        std::vector<Step> steps;
        Lines svis;
        bool routerLoses = false;
    };
    Step const blueRoute = route("'vrf': 'blue'");
    Lines const routerSvi{"lr Vlan20 default 10.1.0.1/24"};
    // The merged interface combines both requests: source and VRF from EVPN, the address from the
    // router.
    Lines const sharedSvi{"evpn Vlan20 red 10.1.0.1/24"};
    Lines const blueSvi{"evpn Vlan20 blue"};
    std::vector<Case> const cases{
        {"the router leads BFD", {bfd, lr}, routerSvi},
        {"BFD remains", {bfd, lr, noLr}, {"bfd Vlan20 default"}},
        {"nothing remains", {lr, cli("red"), noLr, noCli}, {}},
        {"a VRF overrides the router", {lr, cli("blue")}, blueSvi, true},
        {"the router comes too late", {cli("blue"), lr}, blueSvi, true},
        {"the loser goes", {cli("blue"), lr, noLr}, blueSvi},
        {"the winner goes", {cli("blue"), lr, noCli}, routerSvi},
        {"the winner goes and BFD is found first", {bfd, cli("blue"), lr, noCli}, routerSvi},
        {"another winner remains", {cli("blue"), blueRoute, lr, noCli}, blueSvi, true},
        {"the winner comes to agree", {blueRoute, lr, route("'vrf': 'red'")}, sharedSvi},
        {"the leader ceases to agree", {route("'vrf': 'red'"), lr, blueRoute}, blueSvi, true},
        {"the leader's update keeps the other share",
         {route("'hasSvi': False"), cli("red"), route("'hasSvi': False, 'auxFlag': True")},
         {"evpn Vlan20 red"}},
        {"a share does not conflict with its own successor",
         {cli("red"), lr, port("10.2.0.1/24")},
         {"evpn Vlan20 red 10.1.0.1/24 +10.2.0.1/24"}},
        {"the share of a third table goes too", {lr, cli("red"), bfd, noLr}, {"evpn Vlan20 red"}},
        {"EVPN tables merge across priorities",
         {cli("red"), route("'priority': 5, 'sviIp': ['10.1.0.1/24']")},
         sharedSvi},
        {"the better EVPN table stays", {cli("blue"), route("'priority': 5, 'vrf': 'red'")}, blueSvi},
        {"the better EVPN table overrides", {route("'priority': 5, 'vrf': 'red'"), cli("blue")}, blueSvi},
        {"a route can lose to the router", {route("'priority': 5, 'vrf': 'blue'"), lr}, routerSvi},
        {"a foreign table counts as absent", {blueRoute, route("'table': 'much too long'")}, {}},
        {"a request with a VLAN counts as absent", {lr, blueRoute, route("'vlan': 7")}, routerSvi},
        {"a request without VNI is passed over", {route("'vni': 16777216"), lr, noRoute}, routerSvi},
    };
    for (Case const& row : cases) {
        SCOPED_TRACE(row.name);
        // Starts a new switch, so no row inherits requests from the one before.
        play(row.steps);
        EXPECT_EQ(svis(), row.svis);
        EXPECT_EQ(error(), row.routerLoses ? "VNI conflict with source evpn for VNI 5000" : "");
        EXPECT_THAT(requests(), IsEmpty());
    }
}

// Also within one turn of the loop, in which the router's requests are written once.
TEST_F(Merging, ForceComesFromTheRequestThatWasThereFirst) {
    std::string const noArp = "ip/input/dynIpConfig/lr/ipIntfConfig[Vlan20]/noArp";
    // Asks for BFD through the controller's configuration instead of writing the request itself.
    // The result must be the same as with the bfd step.
    Step const controllersBfd = [this] {
        script("set bridging/hwcapabilities/vxlanBfdSupported True");
        controllerConfig()->bfdVniIs(5000);
    };
    play({bfd, lr});
    EXPECT_EQ(value(noArp), "True");
    play({lr, bfd});
    EXPECT_EQ(value(noArp), "False");
    play({lr, controllersBfd});
    EXPECT_EQ(value(noArp), "False");
    EXPECT_EQ(vtiStatus()->bfdVlan(), 20);
    // The force goes with the request that gave it, though a table that remains names it no longer.
    Step const nextTurn = [this] { run(); };
    // The router's request gives the entry no force, and the two that join a turn later do not
    // change that. When the router's goes, the entry rests on the other two, and the force of the
    // route counts.
    play({lr, nextTurn, cli("red"), route("'hasSvi': True, 'force': True"), nextTurn, noLr});
    EXPECT_EQ(value("ip/input/dynIpConfig/evpn/ipIntfConfig[Vlan20]/noArp"), "True");
}

TEST_F(Merging, TheOperatorHearsOfTheRoutersLossAndReturn) {
    play({lr, cli("blue")});
    EXPECT_THAT(takeLogs(),
                ElementsAre("log 4 VXLAN_DYNA_VNI_CONFLICT_SOURCE: Dynamic use of VNI 5000 from lr has been "
                            "ignored because it conflicts with other dynamic use of VNI 5000 from evpn, "
                            "which has higher priority."));
    // One more request changes nothing about the router's loss, so the warning is not repeated.
    bfd();
    EXPECT_THAT(takeLogs(), IsEmpty());
    // The router's request returns with the write itself, without a turn of the loop. The message
    // names the table evpncli, where the warning named the source evpn.
    noCli();
    EXPECT_THAT(takeLogs(),
                ElementsAre("log 6 VXLAN_DYNA_VNI_CONFLICT_REMOVED: Dynamic use of VNI 5000 from lr has been "
                            "restored after previously being ignoreddue to a higher priority input from "
                            "evpncli."));
}

}  // namespace
}  // namespace Testing
