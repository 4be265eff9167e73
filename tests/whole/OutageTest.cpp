#include "dynsvi/VtiSmUtils.h"
#include "tests/whole/FullSwitch.h"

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
    set @vxlan/vniIpAccessGroup[10010] 'staff'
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

/// Where a start after an outage may end otherwise than a running agent, and the lines that show it.
struct Kept {
    char const* why;
    std::regex lines;
};
Kept const kept[] = {
    {"a start while VXLAN is inactive reports nothing to the controller",
     std::regex(R"(- (add|set) interface/status/vxlan/errorStatus/version2/quarl/lRError\[r1\]()"
                R"(|/lRCreationError 'VXLAN inactive'|/routerMacError ''))")},
    {"a BFD peer keeps its last state until the BFD agent reports it again",
     std::regex(R"(\+ set vxlan/version2/vtepStatusDir/vtepStatusV2\[Vxlan1\]/bfdPeerStatus\[.*)")},
    {"the blacklist keeps the entries of a VTI that has gone",
     std::regex(R"([-+] set bridging/input/internalvlan/config/blacklist\[\d+\] True)")},
    {"the VRF interface map keeps the entry of a VRF that lost its VTI while the agent was down",
     std::regex(R"([-+] set vxlan/vrfToIntfMap/injectIntf\[.*)")},
    {"the whitelist, which only a primary uses, is brought up to date when the switch becomes primary",
     std::regex(R"([-+] set bridging/input/internalvlan/config/whitelist\[\d+\] True)")},
    {"the addresses of hosts that were published while a router was served stay once nobody publishes them",
     std::regex(R"([-+] set vxlan/version2/vniStatusDir/vniStatusV2\[\d+\]/ipToMacTable\[.*)")},
    {"the controller client's entry and the host table's flag outlive a VTI that goes while the agent is down",
     std::regex(R"([-+] (add|set) (vxlan/clientDir/quarl|bridging/l2Rib/inputDir/quarl/initialized)( .*|/.*))")},
    {"the error of a router port that has gone stays, with the text reported last",
     std::regex(R"([-+] set interface/status/vxlan/errorStatus/version2/quarl/lRError\[r1\]/ipPortError\[.*)")},
    {"a client VTI's flood lists stay as they were when it became a client",
     std::regex(R"([-+] (add|set) vxlan/status/vxlanStatus\[Vxlan1\]/vlanTo(VtepList|LearnRestrict)\[.*)")},
};

/// At a start the agent adopts a dynamic binding that a VTI still carries, with its source, where a
/// running agent asked for a VLAN and was granted the same one. What tells the two apart is how a VLAN
/// is held, never which VNI it carries.
std::regex const howVlansAreHeld(
    R"([-+] set (bridging/input/internalvlan/config/(config|preferred)|bridging/internalvlan/status/status)\[.*)"
    R"(|[-+] set bridging/input/dynvlan/vlan/\w+/vlans .*)");
std::regex const dynamicSource(R"('source': '(bfd|lr|evpn)'\})");

/// Whether the differences are only of how the same VLANs are held for the same VNIs.
bool differOnlyInHowVlansAreHeld(Lines const& differences) {
    std::multiset<std::string> removed, added;
    for (std::string const& line : differences) {
        if (std::regex_match(line, howVlansAreHeld)) continue;
        (line.starts_with('-') ? removed : added).insert(std::regex_replace(line.substr(1), dynamicSource, "dynamic"));
    }
    return removed == added;
}

/// The differences that are not kept ones.
Lines faults(Lines differences) {
    std::erase_if(differences, [](std::string const& line) {
        return std::ranges::any_of(kept, [&](Kept const& k) { return std::regex_match(line, k.lines); });
    });
    if (differOnlyInHowVlansAreHeld(differences)) return {};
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
        EXPECT_THAT(faults(difference(expected, get())), IsEmpty());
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
