#include "dynsvi/VtiSmUtils.h"
#include "tests/whole/Ends.h"

#include <random>
#include <regex>
#include <set>

namespace Testing {
namespace {

/// What is changed, a row at a time, apart from the deletion of each input. ";" separates the lines of a row.
constexpr char const* changeScript = R"(
    set bridging/hwcapabilities/vxlanLogicalRouterSupported False
    set bridging/hwcapabilities/vxlanBfdSupported False
    set bridging/config/bridgeMacAddr '02:00:00:00:00:07'
    set bridging/config/vlanConfig[10]/internal True
    set @ports[Ethernet1]/switchportModeAndNativeVlan {'mode': 0, 'nativeVlan': 20}
    set @ports[Ethernet2]/switchportModeAndNativeVlan {'mode': 0, 'nativeVlan': 100}
    set @ip[Loopback0]/activeAddrWithMask '10.0.0.8/32'
    set @ip[Loopback0]/activeAddrWithMask '0.0.0.0/0'
    set @ip[Vlan10]/activeAddrWithMask '0.0.0.0/0'

    set mlag/config/peerLinkIntf None
    set mlag/config/localInterface 'Vlan10'
    set mlag/status/mlagState 0
    set mlag/status/mlagState 2
    set mlag/status/mlagState 3
    set mlag/status/mlagState 4
    set mlag/vxlan/status/bfdSupported False

    del @vti; del @vxlan; del vxlan/counterconfig/vxlanCounterConfig[Vxlan1]
    del @vxlan; add @vtis[Vxlan2]; add vxlan/config/vxlanConfig[Vxlan2]; add vxlan/counterconfig/vxlanCounterConfig[Vxlan2]; set @vtis[Vxlan2]/srcIpIntf 'Loopback0'; set @vtis[Vxlan2]/floodMcastGrp '239.1.1.1'
    set @vti/enabledStateLocal False
    set @vti/srcIpIntf ''
    set @vti/controllerClientMode False
    set @vti/controllerClientMode True
    set @vti/vlanToVniMap[10] 10011
    set @vti/vlanToVniMap[11] 5001
    set @vti/vrfToVniMap[red] 5004
    set @vti/vrfToVniMap[green] 10010
    set @vxlan/vniIpAccessGroup[10010] 'staff'
    set @vxlan/floodVtepList[10.0.0.3] False
    set @vxlan/learnPrefixList[10.9.0.0/16] False
    set @rib[5002] {'table': 'evpnrib', 'vni': 5002, 'hasSvi': True, 'vrf': 'green'}

    set @controller/dataPathLearning True
    set @controller/bfdVni 16777216
    set @controller/bfdVni 10010
    set @controller/bfdPeerConfig[10.0.0.2] {'vtepIp': '10.0.0.2', 'mac': '02:00:00:00:00:03', 'minRx': 900}
    set bfd/status/peer/peerStatus[{'addr': '10.0.0.2', 'vrf': 'default', 'type': 2}]/status 1
    set @router/createLocalIpPortsOnly True
    set @router/ipPort[10.4.0.1/24] {'ip': '10.4.0.1/24', 'mac': '02:00:00:00:00:99', 'vni': 5004, 'vtep': '10.0.0.2'}
    set @fdb[10]/learnedHost[02:00:00:00:00:0a] {'mac': '02:00:00:00:00:0a', 'intf': 'Ethernet1', 'entryType': 4}
)";

/// The ways in which the full switch is run. Each is a row as well.
Lines const setups{
    "set @controller/arpSmacType 1; set @controller/arpReplyRelay True",
    "set mlag/status/mlagState 4",
    "set @router/createLocalIpPortsOnly True",
    "set @vti/controllerClientMode False; set @vxlan/floodVtepList[10.0.0.2] True",
};

/// Where a start after an outage may end otherwise than a running agent, whose end a difference
/// marks "-"; the restarted one is "+".
Kept const kept[] = {
    {"a start while VXLAN is inactive reports nothing to the controller of its router",
     std::regex(R"(- (?:add|set) (interface/status/vxlan/errorStatus/version2/quarl/lRError\[\w+\]))"
                R"((?:|/lRCreationError 'VXLAN inactive'|/routerMacError ''))"),
     [](Ends const& ends, std::smatch const& line) {
         return ends.minus.has(Mdl::concat("set ", line.str(1), "/lRCreationError 'VXLAN inactive'")) &&
                !ends.plus.has(Mdl::concat("add ", line.str(1)));
     }},
    {"a BFD peer that the BFD agent no longer reports keeps its last state",
     std::regex(R"(\+ (set vxlan/version2/vtepStatusDir/vtepStatusV2\[\w+\]/bfdPeerStatus\[([\d.]+)\]) .*)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const report = Mdl::concat("add bfd/status/peer/peerStatus[{'addr': '", line.str(2), "'");
         return !ends.minus.has(Mdl::concat(line.str(1), " ")) &&
                !ends.either([&](End const& end) { return end.has(report); });
     }},
    {"the blacklist keeps the entries of a VTI that has gone",
     std::regex(R"([-+] set bridging/input/internalvlan/config/blacklist\[(\d+)\] True)"),
     [](Ends const& ends, std::smatch const& line) {
         return !ends.either([&](End const& end) { return end.serves("Vxlan1") || !end.vniOn(line.str(1)).empty(); });
     }},
    {"the VRF interface map keeps the entry of a VRF that has lost its VTI, as it was then",
     std::regex(R"([-+] set vxlan/vrfToIntfMap/injectIntf\[(\w+)\] .*)"),
     [](Ends const& ends, std::smatch const& line) {
         return !ends.either(
             [&](End const& end) { return end.hasVtiStatus(Mdl::concat("vrfToVniMap[", line.str(1), "]")); });
     }},
    {"the whitelist, which only a primary uses, is brought up to date when the switch becomes primary",
     std::regex(R"([-+] set bridging/input/internalvlan/config/whitelist\[\d+\] True)"),
     [](Ends const& ends, std::smatch const&) {
         return ends.both(
             [](End const& end) { return end.has("set bridging/input/internalvlan/config/useWhitelist False"); });
     }},
    {"the addresses of hosts that were published while a router was served stay once no router is left",
     std::regex(R"([-+] set vxlan/version2/vniStatusDir/vniStatusV2\[\d+\]/ipToMacTable\[.*)"),
     [](Ends const& ends, std::smatch const&) {
         return !ends.either([](End const& end) { return end.has("add vxlancontroller/version2/logicalRouter/"); });
     }},
    {"the controller client's entry and the host table's flag stay as they were when the VTI went",
     std::regex(
         R"([-+] (?:add|set) vxlan/clientDir/quarl(?: .*|/.*)|[-+] set bridging/l2Rib/inputDir/quarl/initialized .*)"),
     [](Ends const& ends, std::smatch const&) {
         return ends.both([](End const& end) {
             return !end.serves("Vxlan1") && end.has("add vxlan/clientDir/quarl ") ==
                                                 end.has("set bridging/l2Rib/inputDir/quarl/initialized True");
         });
     }},
    {"the error of a router port that is no longer local stays, with the text reported last",
     std::regex(
         R"([-+] set interface/status/vxlan/errorStatus/version2/quarl/lRError\[(\w+)\]/ipPortError\[([^\]]+)\] .*)"),
     [](Ends const& ends, std::smatch const& line) {
         return !ends.either([&](End const& end) { return end.isLocalPort(line.str(1), line.str(2)); });
     }},
    {"a client VTI's flood lists stay as they were when it became a client",
     std::regex(R"([-+] (?:add|set) vxlan/status/vxlanStatus\[(\w+)\]/vlanTo(?:VtepList|LearnRestrict)\[.*)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const client =
             Mdl::concat("set interface/status/eth/vxlan/vtiStatus[", line.str(1), "]/controllerClientMode True");
         return ends.both([&](End const& end) { return end.has(client); });
     }},
};

/// The differences that are not kept ones.
Lines faults(Lines differences, Ends const& ends) {
    differences = unexplained(std::move(differences), ends, kept);
    auto const any = [](auto const&...) { return true; };
    if (differOnlyInHowVlansAreHeld(differences, ends, any, any)) return {};
    return differences;
}

/// The line that deletes what an input line writes. The host refuses it for a scalar.
std::string deletionOf(std::string const& input) {
    std::size_t end = input.find(' ') + 1;
    for (int depth = 0; end < input.size() && (depth > 0 || input[end] != ' '); ++end) {
        depth += (input[end] == '[') - (input[end] == ']');
    }
    return "del" + input.substr(3, end - 3);
}

class Outage : public FullSwitchTest, public testing::WithParamInterface<std::string> {
protected:
    /// Returns whether the host took all of it.
    bool apply(std::string row) {
        std::ranges::replace(row, ';', '\n');
        return std::ranges::all_of(linesOf(row), [&](auto const& line) { return attempt(withFullPaths(line)); });
    }

    void bringUpWithSetup() {
        bringUp();
        ASSERT_TRUE(apply(GetParam()));
        settle();
    }

    /// Returns false when the host refuses a change; the rows of a pair are then of no interest.
    bool expectTheSameEnd(Lines const& changes) {
        SCOPED_TRACE(testing::PrintToString(changes));
        bringUpWithSetup();
        for (std::string const& change : changes) {
            if (!apply(change)) return false;
            settle();
        }
        std::string const expected = get();
        expectEveryGrantCarriesItsVni();

        bringUpWithSetup();
        crash();
        for (std::string const& change : changes) apply(change);
        script("start");
        settle();
        std::string const actual = get();
        EXPECT_THAT(faults(difference(expected, actual), Ends{End(expected), End(actual)}), IsEmpty());
        expectEveryGrantCarriesItsVni();
        return true;
    }

    /// A grant that no VTI uses for its VNI holds a VLAN for nothing.
    void expectEveryGrantCarriesItsVni() {
        auto const grants = at<Bridging::InternalVlanStatusDir>("bridging/internalvlan/status");
        for (auto const& [request, vlan] : grants->status()) {
            if (vlan.isNone()) continue;
            EXPECT_EQ(Mdl::concat(agent().vtiSmUtils()->hasVlan(Bridging::VlanId(vlan)).vni), request.key.stringValue())
                << "VLAN " << vlan << " granted to " << request.key << " " << request.source;
        }
    }

    static Lines allChanges() {
        Lines changes;
        std::ranges::transform(inputs(), std::back_inserter(changes), deletionOf);
        std::ranges::copy(linesOf(changeScript), std::back_inserter(changes));
        return changes;
    }
};

TEST_P(Outage, AChangeEndsAsItDoesUnderARunningAgent) {
    for (std::string const& input : inputs()) expectTheSameEnd({deletionOf(input)});
    for (std::string const& change : linesOf(changeScript)) EXPECT_TRUE(expectTheSameEnd({change})) << change;
}

/// Pairs whose order matters to the VLANs that the agent holds; ";" separates the lines of a change.
std::pair<char const*, char const*> const chosenPairs[] = {
    // A VNI passes from a VRF to a router port.
    {"set @router/ipPort[10.1.0.1/24] {'ip': '10.1.0.1/24', 'mac': '02:00:00:00:00:99', 'vni': 5001, 'vtep': "
     "'10.0.0.1'}",
     "del @vti/vrfToVniMap[red]"},
    // The controller and the RIB both give a router port's VNI a VLAN.
    {"set @controller/vlanToVniMap[{'port': 'Ethernet2', 'vlan': 42}] 5004",
     "set @rib[5004] {'table': 'evpnrib', 'vni': 5004, 'hasSvi': True}"},
    // The RIB asks for something else while no VTI is served.
    {"del @vti; del @vxlan; del vxlan/counterconfig/vxlanCounterConfig[Vxlan1]",
     "set @rib[5002] {'table': 'evpnrib', 'vni': 5002, 'hasSvi': True, 'vrf': 'green'}"},
    // The peer stops sharing a VRF's VLAN, and the switch becomes secondary.
    {"del mlag/vxlan/status/sharedDynVlan[1001]", "set mlag/status/mlagState 4"},
    // A VRF takes a router port's VNI, which the controller lists no more. Its VLAN stays the router's
    // grant, since the allocator has no other for the VRF.
    {"del @sources/quarl", "set @vti/vrfToVniMap[red] 5004"},
};

TEST_P(Outage, ChosenPairsOfChangesEndAsTheyDoUnderARunningAgent) {
    for (auto const& [first, second] : chosenPairs) EXPECT_TRUE(expectTheSameEnd({first, second}));
}

// OUTAGE_SEED in the environment picks other pairs, and OUTAGE_PAIRS more of them.
TEST_P(Outage, TwoChangesEndAsTheyDoUnderARunningAgent) {
    auto const setting = [](char const* name, unsigned otherwise) {
        char const* const text = std::getenv(name);
        return text ? static_cast<unsigned>(std::stoul(text)) : otherwise;
    };
    unsigned const seed = setting("OUTAGE_SEED", 1);
    std::cout << "OUTAGE_SEED=" << seed << std::endl;
    Lines const changes = allChanges();
    std::mt19937 random(seed);
    for (unsigned tried = 0, pairs = setting("OUTAGE_PAIRS", 150); tried < pairs;) {
        std::string const& first = changes[random() % changes.size()];
        std::string const& second = changes[random() % changes.size()];
        if (expectTheSameEnd({first, second})) ++tried;
    }
}

INSTANTIATE_TEST_SUITE_P(, Outage, testing::ValuesIn(setups));

}  // namespace
}  // namespace Testing
