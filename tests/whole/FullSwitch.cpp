/*
 * Drives the agent on a fully configured switch and turns the printed state into something that
 * can be compared. bringUp loads the scripted inputs, starts the agent and settles it; playHistory
 * then applies further lines and control words. The test also plays the VLAN allocator, either
 * promptly in settle or in random single steps in answerLate, which remembers open requests in
 * unanswered_. freshStart keeps only the inputs of the current state and starts anew from them.
 * byWhatVlansCarry and difference prepare and compare two such states.
 */
#include "tests/whole/FullSwitch.h"

#include <algorithm>
#include <regex>
#include <sstream>

#include "agent/MountTable.h"
#include "tests/whole/Ends.h"

namespace Testing {
namespace {

// The order matters: withFullPaths tries the names from top to bottom, so a name must come before
// any shorter one that begins it. With @vti ahead of @vtis, the latter would end up as
// vtiConfig[Vxlan1]s.
constexpr std::pair<std::string_view, std::string_view> shortNames[] = {
    {"@vtis", "interface/config/eth/vxlan/vtiConfig"},
    {"@vti", "interface/config/eth/vxlan/vtiConfig[Vxlan1]"},
    {"@vxlan", "vxlan/config/vxlanConfig[Vxlan1]"},
    {"@sources", "vxlancontroller/version2/dynVtepConfig"},
    {"@controller", "vxlancontroller/version2/dynVtepConfig/quarl/vtepConfig[Vxlan1]"},
    {"@routers", "vxlancontroller/version2/logicalRouter"},
    {"@router", "vxlancontroller/version2/logicalRouter/r1"},
    {"@rib", "vxlan/input/vniconfig/IpRib/vniSviInfo"},
    {"@ip", "ip/status/ipIntfStatus"},
    {"@ports", "bridging/config/switchIntfConfig"},
    {"@fdb", "bridging/status/fdbStatus"},
};

// linesOf strips the indentation and the blank lines, and the rest is run in the order written.
// The VLANs of vniToDynVlanMap are those that chooseVlan tries first, such as 1001 for VNI 5001,
// so a change to either should keep them in step.
constexpr char const* inputScript = R"(
    set bridging/hwcapabilities/vxlanRoutingSupported True
    set bridging/hwcapabilities/vxlanLogicalRouterSupported True
    set bridging/hwcapabilities/vxlanBfdSupported True
    set bridging/config/bridgeMacAddr '02:00:00:00:00:01'
    add bridging/config/vlanConfig[10]
    add bridging/config/vlanConfig[20]
    add bridging/config/vlanConfig[1004]
    set bridging/config/vlanConfig[10]/trunkGroup[servers] True
    add @ports[Ethernet1]
    add @ports[Ethernet2]
    set @ports[Ethernet1]/switchportModeAndNativeVlan {'mode': 1}
    set @ports[Ethernet2]/switchportModeAndNativeVlan {'mode': 1}
    add @ip[Loopback0]
    set @ip[Loopback0]/activeAddrWithMask '10.0.0.1/32'
    add @ip[Vlan10]
    set @ip[Vlan10]/activeAddrWithMask '10.10.0.1/24'

    set mlag/config/peerLinkIntf 'Port-Channel1'
    set mlag/config/localInterface 'Vlan4094'
    set mlag/status/mlagState 3
    set mlag/vxlan/status/bfdSupported True
    set mlag/vxlan/status/sharedDynVlan[1001] True
    set mlag/vxlan/status/sharedDynVlan[1002] True
    set mlag/vxlan/status/sharedDynVlan[1003] True
    set mlag/vxlan/status/sharedDynVlan[1004] True
    set mlag/vxlan/status/vniToDynVlanMap[5001] 1001
    set mlag/vxlan/status/vniToDynVlanMap[5002] 1002
    set mlag/vxlan/status/vniToDynVlanMap[5003] 1003
    set mlag/vxlan/status/vniToDynVlanMap[5004] 1004

    add @vti
    add @vxlan
    add vxlan/counterconfig/vxlanCounterConfig[Vxlan1]
    set @vti/enabledStateLocal True
    set @vti/srcIpIntf 'Loopback0'
    set @vti/controllerClientMode True
    set @vti/vlanToVniMap[10] 10010
    set @vti/vrfToVniMap[red] 5001
    set @vxlan/vniIpAccessGroup[10010] 'guests'
    set @rib[5002] {'table': 'evpnrib', 'vni': 5002, 'hasSvi': True, 'vrf': 'blue', 'sviIp': ['10.2.0.1/24', '2001:db8::1/64']}

    add @sources/quarl VxlanController::VtepConfigDirV2
    add @controller
    set @controller/vlanToVniMap[{'port': 'Ethernet1', 'vlan': 20}] 10020
    set @controller/vlanToVniMap[{'port': 'Ethernet1', 'vlan': 30}] 10010
    set @controller/vniWithoutVlan[5004] True
    set @controller/bfdVni 5003
    set @controller/bfdPeerConfig[10.0.0.2] {'vtepIp': '10.0.0.2', 'mac': '02:00:00:00:00:02', 'minRx': 500}
    add bfd/status/peer/peerStatus[{'addr': '10.0.0.2', 'vrf': 'default', 'type': 2}]
    set bfd/status/peer/peerStatus[{'addr': '10.0.0.2', 'vrf': 'default', 'type': 2}]/status 3

    add @router VxlanController::LRStatusV2
    set @router/ipPort[10.20.0.1/24] {'ip': '10.20.0.1/24', 'mac': '02:00:00:00:00:99', 'vni': 10020, 'vtep': '10.0.0.1'}
    set @router/ipPort[10.4.0.1/24] {'ip': '10.4.0.1/24', 'mac': '02:00:00:00:00:99', 'vni': 5004, 'vtep': '10.0.0.1'}
    set @router/ipPort[10.5.0.1/24] {'ip': '10.5.0.1/24', 'mac': '02:00:00:00:00:99', 'vni': 5005, 'vtep': '10.0.0.2'}
    set @router/ipUplinkPort[192.0.2.1/24] {'ip': '192.0.2.1/24', 'portVlan': [{'port': 'Ethernet2', 'vlan': 100}], 'vtep': '10.0.0.1'}
    set @router/route[0.0.0.0/0] {'prefix': '0.0.0.0/0', 'nexthop': ['192.0.2.254']}
    set @router/route[10.9.0.0/16] {'prefix': '10.9.0.0/16', 'nexthop': ['10.4.0.1']}
    add ip/inputError/dynIpConfig/lr Ip::IpConfigError
    set ip/inputError/dynIpConfig/lr/ipIntfConfigError[Vlan1004] 'Address overlaps'

    add bridging/status Ramtab::Bridging::Status
    add @fdb[10]
    add @fdb[20]
    set @fdb[10]/learnedHost[02:00:00:00:00:0a] {'mac': '02:00:00:00:00:0a', 'intf': 'Ethernet1'}
    set @fdb[20]/learnedHost[02:00:00:00:00:0b] {'mac': '02:00:00:00:00:0b', 'intf': 'Port-Channel1', 'entryType': 5}
    add arp/status Arp::Table::Status
    set arp/status/arpEntry[{'intf': 'Vlan20', 'addr': '10.20.0.11'}] {'key': {'intf': 'Vlan20', 'addr': '10.20.0.11'}, 'mac': '02:00:00:00:00:0b'}
)";

// The blacklist wins over the whitelist, which counts only while useWhitelist is set.
bool isAllowed(Bridging::InternalVlanConfigDir const& requests, Bridging::VlanId vlan) {
    return !requests.blacklist(vlan) && (!requests.useWhitelist() || requests.whitelist(vlan));
}

/// Whether a grant answers a request that stands, with a VLAN that may still be granted.
bool isWanted(Bridging::InternalVlanConfigDir const& requests, Bridging::InternalVlanKeySourcePair const& request,
              Bridging::VlanIdOrNone vlan) {
    return requests.config(request) && !vlan.isNone() && isAllowed(requests, Bridging::VlanId(vlan));
}

// The choice follows from the VNI, so that it does not depend on the order of the requests.
Bridging::VlanIdOrNone chooseVlan(Bridging::InternalVlanConfigDir const& requests,
                                  Bridging::InternalVlanStatusDir const& grants, int vni) {
    for (int const base : {1000, 1010, 1020}) {
        // VNI 5004 tries 1004, then 1014, then 1024. VNIs with the same last digit compete for the
        // same three VLANs, and so do two sources that ask for one VNI, as a VLAN granted to any
        // request is passed over.
        Bridging::VlanId const vlan = base + vni % 10;
        if (isAllowed(requests, vlan) && !grants.status().findKey([&](auto granted) { return granted == vlan; })) {
            return vlan;
        }
    }
    // With all three VLANs refused or taken there is no grant, and the callers leave the request
    // open.
    return {};
}

// Returns whether there was anything to answer. A grant whose VLAN is no longer allowed is withdrawn.
bool answerRequests(Bridging::InternalVlanConfigDir const& requests, Bridging::InternalVlanStatusDir& grants) {
    bool answered = false;
    // Withdrawals come first, so that a VLAN freed here can be granted again in the loop below.
    for (auto const& [request, vlan] : grants.status()) {
        if (isWanted(requests, request, vlan)) continue;
        grants.statusDel(request);
        answered = true;
    }
    for (auto const& request : requests.config().keys()) {
        if (!requests.config(request) || !grants.status(request).isNone()) continue;
        auto const vlan = chooseVlan(requests, grants, std::atoi(request.key.stringValue().c_str()));
        // This does not count as an answer. Otherwise a request that no VLAN can meet would keep
        // settle turning until it reports a failure.
        if (vlan.isNone()) continue;
        // The grant is entered at once, so chooseVlan sees the VLAN as taken when it serves the
        // next request.
        grants.statusIs(request, vlan);
        answered = true;
    }
    return answered;
}

// answerLate uses this path both to set and to delete a grant. The key is written as {'key':
// '5001', 'source': 'lr'}, the form that the grant pattern in Ends.cpp reads.
std::string grantPath(Bridging::InternalVlanKeySourcePair const& request) {
    return Mdl::concat("bridging/internalvlan/status/status[{'key': '", request.key, "', 'source': '", request.source,
                       "'}]");
}

}  // namespace

Lines linesOf(std::string const& text) {
    Lines lines;
    std::istringstream in(text);
    // Skipping white space before each read drops indentation and blank lines alike. It also means
    // that a # after indentation still marks a comment below.
    for (std::string line; std::getline(in >> std::ws, line);) {
        if (!line.starts_with('#')) lines.push_back(line);
    }
    return lines;
}

std::string withFullPaths(std::string line) {
    for (auto const& [name, path] : shortNames) {
        // Only the first occurrence of each name in a line is replaced. A line without a short
        // name comes back unchanged, so full paths may be passed too.
        if (auto const at = line.find(name); at != std::string::npos) line.replace(at, name.size(), path);
    }
    return line;
}

Lines const& FullSwitchTest::inputs() {
    // The lines are built on the first call and kept for the whole run, so the returned reference
    // stays valid.
    static Lines const lines = [] {
        Lines result = linesOf(inputScript);
        std::ranges::transform(result, result.begin(), withFullPaths);
        return result;
    }();
    return lines;
}

void FullSwitchTest::settle() {
    constexpr int maxTurns = 200;
    auto const requests = at<Bridging::InternalVlanConfigDir>("bridging/input/internalvlan/config");
    auto const grants = at<Bridging::InternalVlanStatusDir>("bridging/internalvlan/status");
    for (int turn = 0; turn < maxTurns; ++turn) {
        // Requests are answered only when a turn reports nothing done, and rest means that both
        // have nothing left to do. An answer leads to another turn, in which the agent can react
        // to it.
        if (!Mdl::ActivityFacility::turn(0.0) && !answerRequests(*requests, *grants)) return;
    }
    // This marks the test as failed but does not stop it; the caller goes on with an agent that is
    // still busy.
    ADD_FAILURE() << "the agent does not come to rest";
}

void FullSwitchTest::answerLate(std::mt19937& random, std::function<void(std::string const&)> const& apply) {
    auto const requests = at<Bridging::InternalVlanConfigDir>("bridging/input/internalvlan/config");
    auto const grants = at<Bridging::InternalVlanStatusDir>("bridging/internalvlan/status");
    // Entries from earlier calls stay in unanswered_ even if their request has been withdrawn
    // since. A grant can therefore arrive for a request that no longer stands, as a slow
    // allocator's answer would.
    for (auto const& [request, asks] : requests->config()) {
        if (asks && grants->status(request).isNone())
            unanswered_.emplace(request.key.stringValue(), request.source.stringValue());
    }
    // The container must not be empty, as the size is the divisor; both uses check this first.
    auto const pick = [&](auto const& from) { return *std::next(from.begin(), random() % from.size()); };
    // The pair is taken by value because the caller may pass an element of unanswered_ itself,
    // which the erase below destroys before the pair is used again.
    auto const grant = [&](std::pair<std::string, std::string> const asked) {
        unanswered_.erase(asked);
        Bridging::InternalVlanKeySourcePair const request{asked.first, asked.second};
        auto const vlan = chooseVlan(*requests, *grants, std::atoi(asked.first.c_str()));
        // If no VLAN is free or the request has a grant by now, nothing is applied. The entry is
        // gone all the same, and a request that still stands without a grant is gathered again on
        // the next call.
        if (!vlan.isNone() && grants->status(request).isNone())
            apply(Mdl::concat("set ", grantPath(request), " ", vlan));
    };
    if (random() % 2 == 0) {
        if (unanswered_.empty()) return;
        auto const asked = pick(unanswered_);
        grant(asked);
        // The same VNI may also have been asked for by another source. Half the time that request
        // is granted in the same step, so that both grants arrive together.
        auto const sameVni =
            std::ranges::find_if(unanswered_, [&](auto const& other) { return other.first == asked.first; });
        if (sameVni != unanswered_.end() && random() % 2 == 0) grant(*sameVni);
    } else {
        // The unwanted grants are gathered before one is deleted, so apply does not change the
        // collection while it is being walked.
        std::vector<Bridging::InternalVlanKeySourcePair> unwanted;
        for (auto const& [request, vlan] : grants->status()) {
            if (!isWanted(*requests, request, vlan)) unwanted.push_back(request);
        }
        if (!unwanted.empty()) apply("del " + grantPath(pick(unwanted)));
    }
}

void FullSwitchTest::bringUp() {
    reset();
    // Requests left over from an earlier run would otherwise be granted to the new agent by
    // answerLate.
    unanswered_.clear();
    for (std::string const& line : inputs()) script(line);
    script("start");
    settle();
}

void FullSwitchTest::playHistory(std::string const& history, std::function<void(std::string const&)> const& apply,
                                 std::function<void(std::string const&)> const& after) {
    std::istringstream in(history);
    // The lines are read here and not through linesOf, which would drop the control words because
    // they begin with #. A # line that matches none of the words below goes to apply like any
    // other.
    for (std::string line; std::getline(in >> std::ws, line);) {
        if (line == "# settle") {
            settle();
        } else if (line == "# run") {
            run();
        } else if (line == "# crash") {
            crash();
        } else if (line == "# start") {
            script("start");
        } else if (line == "# all inputs of the full switch again") {
            // The inputs already have full paths, so they go to apply as they are.
            std::ranges::for_each(inputs(), apply);
        } else {
            apply(withFullPaths(line));
        }
        // after may be left empty. It gets the line as the history has it, with short names, once
        // the step is done.
        if (after) after(line);
    }
}

bool FullSwitchTest::isOutput(std::string const& line) {
    static std::vector<std::regex> const written = [] {
        // The agent's own entry in the client directory, its host table, and the allocator's answers.
        std::vector<std::regex> paths{std::regex(R"(vxlan/clientDir/quarl\b.*)"),
                                      std::regex(R"(bridging/l2Rib/quarl/hostInput\b.*)"),
                                      std::regex(R"(bridging/internalvlan/status\b.*)")};
        for (auto const& mount : Vxlan::OvAgent::mountTable()) {
            std::string const& path = mount.path;
            // Only a path mounted for writing is an output. The client directory is left out as a
            // whole because just the agent's own entry, listed above, counts; the entries of
            // others remain inputs.
            if (mount.mode.find('w') == std::string::npos || path == "vxlan/clientDir") continue;
            // Dots and brackets are escaped before the star is replaced. The other way round, the
            // brackets of the inserted [^/]* would be escaped as well and the wildcard lost.
            std::string pattern = std::regex_replace(path, std::regex(R"([.\[\]])"), R"(\$&)");
            pattern = std::regex_replace(pattern, std::regex(R"(\*)"), "[^/]*");
            // A path a/b covers a/b itself, a/b/c and a/b[c], but not a/bc. One that ends in a
            // slash covers whatever follows.
            paths.emplace_back(pattern + (path.ends_with('/') ? ".*" : R"((?:[/\[].*)?)"));
        }
        return paths;
    }();
    // The path ends at the first blank outside a key.
    std::size_t const start = line.find(' ') + 1;
    std::size_t end = start;
    for (int depth = 0; end < line.size() && (depth > 0 || line[end] != ' '); ++end) {
        depth += (line[end] == '[') - (line[end] == ']');
    }
    std::string const path = line.substr(start, end - start);
    return std::ranges::any_of(written, [&](std::regex const& pattern) { return std::regex_match(path, pattern); });
}

std::string FullSwitchTest::freshStart() {
    Lines inputs = linesOf(get());
    // The state must be read before the reset and stripped of outputs, or the new agent would find
    // the results of the old one. Grants count as outputs too, so settle allots the VLANs afresh.
    std::erase_if(inputs, isOutput);
    reset();
    unanswered_.clear();
    for (std::string const& line : inputs) EXPECT_TRUE(attempt(line)) << line;
    script("start");
    settle();
    return get();
}

namespace {

/// What each VLAN that a dynamic source binds carries, by the name that it is compared with.
std::map<std::string, std::string> dynamicVlanNames(std::string const& text) {
    // Only bindings by these three sources get a name, so 1001 with VNI 5001 becomes #5001. VLANs
    // bound by any other source keep their numbers and are compared by them.
    static std::regex const binding(
        R"(set interface/status/eth/vxlan/vtiStatus\[\w+\]/vlanToVniMap\[(\d+)\] \{'vni': (\d+), 'source': '(?:bfd|lr|evpn)'\})");
    std::map<std::string, std::string> names;
    for (std::string const& line : linesOf(text)) {
        if (std::smatch m; std::regex_match(line, m, binding)) names.emplace(m[1], "#" + m[2].str());
    }
    return names;
}

// std::regex_replace takes only a format text, while the replacement here has to be looked up for
// each match. The text between matches is copied as it is, so a line without a match comes back
// whole.
template <class Replace>
std::string replaced(std::string const& text, std::regex const& pattern, Replace const& replacement) {
    std::string result;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.cbegin(), text.cend(), pattern), end; it != end; ++it) {
        result.append(last, (*it)[0].first).append(replacement(*it));
        last = (*it)[0].second;
    }
    return result.append(last, text.cend());
}

// A VLAN is a VLAN interface's number, or a number that is not part of an address or a name. The
// allocator's lists hold VLANs whatever they carry.
std::string renamed(std::string const& line, std::map<std::string, std::string> const& names) {
    static std::regex const lists(R"(set bridging/input/internalvlan/config/(?:blacklist|whitelist)\[.*)");
    static std::regex const number(R"((^|[^\w.:/'#-]|Vlan)(\d+)(?=$|[^\w.:/-]))");
    if (std::regex_match(line, lists)) return line;
    return replaced(line, number, [&](std::smatch const& m) {
        return m[1].str() + (names.contains(m[2]) ? names.at(m[2]) : m[2].str());
    });
}

}  // namespace

// A VLAN set's text becomes a line a member, so that a VLAN that one end has and the other lacks is a
// difference of its own.
std::string FullSwitchTest::byWhatVlansCarry(std::string const& text) {
    static std::regex const vlanSetText(R"((set \S*(?:trunkAllowedVlans|/vlans(?:\[[^\]]*\])?)) '([\d,-]*)')");
    // Each end is renamed by its own bindings. If VNI 5001 has VLAN 1001 in one end and 1011 in
    // the other, both become #5001 and the lines agree.
    auto const names = dynamicVlanNames(text);
    std::string result;
    for (std::string const& line : linesOf(text)) {
        std::smatch m;
        if (!isOutput(line)) {
            result += line + '\n';
        } else if (!std::regex_match(line, m, vlanSetText)) {
            result += renamed(line, names) + '\n';
        } else {
            std::string const path = renamed(m.str(1), names);
            // With 1001 carrying 5001 and 1002 carrying 5002, '1001-1002' becomes the two lines
            // has #5001 and has #5002, which End::dynamicVlansOf can read back. An empty set
            // leaves no line.
            for (std::string const& vlan : vlanSet(m[2])) {
                result += Mdl::concat(path, " has ", names.contains(vlan) ? names.at(vlan) : vlan, "\n");
            }
        }
    }
    return result;
}

Lines FullSwitchTest::difference(std::string const& before, std::string const& after) {
    Lines changes;
    auto const addMissing = [&](char const* mark, std::string const& from, std::string const& other) {
        Lines const kept = linesOf(other);
        for (std::string const& line : linesOf(from)) {
            // Only presence counts: lines in another order, or repeated in one text, make no
            // difference. Lines only in before come first, marked -, then those only in after,
            // marked +.
            if (std::ranges::find(kept, line) == kept.end()) changes.push_back(mark + line);
        }
    };
    addMissing("- ", before, after);
    addMissing("+ ", after, before);
    return changes;
}

}  // namespace Testing
