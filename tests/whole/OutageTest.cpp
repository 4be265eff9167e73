#include "tests/whole/FullSwitch.h"

#include <regex>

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
};

/// The differences that are not kept ones.
Lines faults(Lines differences) {
    std::erase_if(differences, [](std::string const& line) {
        return std::ranges::any_of(kept, [&](Kept const& k) { return std::regex_match(line, k.lines); });
    });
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

    void expectTheSameEnd(std::string const& change, bool mustApply) {
        bringUpWithSetup();
        if (!apply(change)) {
            EXPECT_FALSE(mustApply) << change;
            return;
        }
        settle();
        std::string const expected = get();

        bringUpWithSetup();
        crash();
        apply(change);
        script("start");
        settle();
        EXPECT_THAT(faults(difference(expected, get())), IsEmpty()) << "after " << change;
    }
};

TEST_P(Outage, AChangeEndsAsItDoesUnderARunningAgent) {
    for (std::string const& input : inputs()) expectTheSameEnd(deletionOf(input), false);
    for (std::string const& change : linesOf(changeScript)) expectTheSameEnd(change, true);
}

INSTANTIATE_TEST_SUITE_P(, Outage, testing::ValuesIn(setups));

}  // namespace
}  // namespace Testing
