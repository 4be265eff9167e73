#include "tests/whole/Leads.h"

#include <algorithm>
#include <optional>
#include <regex>

#include "Vxlan/Vxlan.h"

namespace Testing {
namespace {

using Vxlan::VniSviInfo;
using Priority = VniSviInfo::VniPriority;
using Wirekit::AddressFamily;

std::string valueAfter(std::string const& line, std::string const& start) {
    return line.starts_with(start) ? line.substr(start.size()) : "";
}

std::string unquoted(std::string text) {
    std::erase(text, '\'');
    return text;
}

std::optional<VniSviInfo> ribRequest(End const& end, std::string const& vni) {
    std::string const start = "set vxlan/input/vniconfig/IpRib/vniSviInfo[" + vni + "] ";
    for (std::string const& line : end.lines()) {
        if (!line.starts_with(start)) continue;
        auto const request = Mdl::strepToValue<VniSviInfo>(valueAfter(line, start));
        // The agent passes over a request of another table, or one that names its VLAN.
        if (request.table != stringValue(Vxlan::VniSource::evpnRib) || !request.vlan.isNone()) return std::nullopt;
        return request;
    }
    return std::nullopt;
}

// Where the end tells which VRF has the request, that one; else each that may have it.
std::vector<VniSviInfo> vrfRequests(End const& end, Vxlan::VniOrNone vni) {
    for (std::string const& line : end.lines()) {
        if (!line.starts_with(vrfRequestLine)) continue;
        auto const request = Mdl::strepToValue<VniSviInfo>(valueAfter(line, vrfRequestLine));
        if (request.vni == vni) return {request};
    }
    static std::regex const vrfBinding(
        R"(set interface/status/eth/vxlan/vtiStatus\[\w+\]/vrfToVniMap\[([^\]]*)\] (\d+))");
    std::vector<VniSviInfo> requests;
    for (std::string const& line : end.lines()) {
        std::smatch m;
        if (!std::regex_match(line, m, vrfBinding) || m.str(2) != Mdl::concat(vni)) continue;
        requests.push_back({.table = stringValue(Vxlan::VniSource::evpnCli),
                            .priority = Priority::evpn,
                            .vni = vni,
                            .hasSvi = true,
                            .force = true,
                            .vrf = unquoted(m.str(1))});
    }
    return requests;
}

// One request of the ports that are local on the VNI, for each MAC that one of them has.
std::vector<VniSviInfo> routerRequests(End const& end, Vxlan::VniOrNone vni) {
    static std::regex const port(
        R"(set vxlan/status/vxlanStatus\[\w+\]/zephiIpPortTable\[(\w+)\]/ipPortEntry\[[^\]]*\] (\{.*'forLocalConfig': True\}))");
    VniSviInfo request{.table = "lr", .priority = Priority::lr, .vni = vni, .hasSvi = true};
    std::set<Wirekit::EthAddr> macs;
    for (std::string const& line : end.lines()) {
        std::smatch m;
        if (!std::regex_match(line, m, port)) continue;
        auto const entry = Mdl::strepToValue<Vxlan::IpPortEntry>(m.str(2));
        // A router whose name is too long for a VRF makes no request.
        if (entry.vni != vni || m.str(1).size() > L3::VrfName::maxBytes) continue;
        request.vrf = m.str(1);
        request.sviIp.insert(entry.ip);
        macs.insert(entry.mac);
    }
    std::vector<VniSviInfo> requests;
    for (Wirekit::EthAddr const mac : macs) {
        request.mac = mac;
        requests.push_back(request);
    }
    return requests;
}

std::optional<VniSviInfo> bfdRequest(End const& end, Vxlan::VniOrNone vni) {
    if (!end.has("set bridging/hwcapabilities/vxlanBfdSupported True")) return std::nullopt;
    std::string const bfdVni = Mdl::concat("/bfdVni ", vni);
    bool const asks = std::ranges::any_of(end.lines(), [&](std::string const& line) {
        return line.starts_with("set vxlancontroller/version2/dynVtepConfig/") && line.ends_with(bfdVni);
    });
    if (!asks) return std::nullopt;
    return VniSviInfo{.table = "bfd", .priority = Priority::bfd, .vni = vni, .hasSvi = true, .force = true};
}

/// In the order of the agent's tables, which is that in which a start merges them.
bool byTable(VniSviInfo const& a, VniSviInfo const& b) {
    return a.table < b.table;
}

/// The request that serves both `request` and the entry that it joins. The lower priority leads; the
/// VRF is the last that one of them names; the force is the entry's, or the request's where the entry
/// asks for no SVI; the MAC is the last that a request that asks for an SVI names, and the addresses are
/// those of the requests that ask for one.
VniSviInfo merged(VniSviInfo const& request, VniSviInfo const& entry) {
    VniSviInfo result = entry;
    if (request.priority < entry.priority) {
        result.table = request.table;
        result.priority = request.priority;
    }
    if (!request.vrf.empty()) result.vrf = request.vrf;
    if (!entry.hasSvi) {
        result.force = request.force;
        result.mac = {};
    }
    if (request.hasSvi && !request.mac.isZero()) result.mac = request.mac;
    result.sviIp.clear();
    for (VniSviInfo const* side : {&request, &entry}) {
        if (side->hasSvi) result.sviIp.insert(side->sviIp.begin(), side->sviIp.end());
    }
    result.hasSvi = request.hasSvi || entry.hasSvi;
    return result;
}

/// What a start makes of the requests when `lead` leads: it merges each that agrees, and gives the lead
/// to one that conflicts and wins.
VniSviInfo mergedAtAStart(VniSviInfo const& lead, std::vector<VniSviInfo> const& requests) {
    VniSviInfo entry = lead;
    for (VniSviInfo const& request : requests) {
        if (request.table == lead.table) continue;
        if (!request.isConflicting(entry)) {
            entry = merged(request, entry);
        } else if (request < entry) {
            return mergedAtAStart(request, requests);
        }
    }
    return entry;
}

/// Whether a request that conflicts with the entry takes the lead. Between two of one source and one
/// priority, that depends on whether the entry has its VLAN yet, so both may happen.
std::set<bool> takesTheLead(VniSviInfo const& request, VniSviInfo const& entry) {
    if (request.priority != entry.priority) return {request.priority < entry.priority};
    if (request.source() != entry.source()) return {request.source() < entry.source()};
    return {false, true};
}

/// The entries that the requests that are left may make of `entry`, as they arrive one by one. A
/// request that takes the lead merges those that have arrived.
void mergeInTurn(VniSviInfo const& entry, std::vector<VniSviInfo> const& arrived, std::vector<VniSviInfo> const& left,
                 std::vector<VniSviInfo>& ends) {
    if (left.empty()) {
        ends.push_back(entry);
        return;
    }
    for (std::size_t next = 0; next < left.size(); ++next) {
        VniSviInfo const& request = left[next];
        std::vector<VniSviInfo> rest = left;
        rest.erase(rest.begin() + std::ptrdiff_t(next));
        std::vector<VniSviInfo> present = arrived;
        present.push_back(request);
        std::ranges::sort(present, byTable);
        if (!request.isConflicting(entry)) {
            mergeInTurn(merged(request, entry), present, rest, ends);
            continue;
        }
        for (bool const leads : takesTheLead(request, entry)) {
            mergeInTurn(leads ? mergedAtAStart(request, present) : entry, present, rest, ends);
        }
    }
}

// An SVI's IPv4 configuration shows no address so.
bool isNoAddress(Wirekit::IpGenAddrWithMask const& address) {
    return Mdl::concat(address) == "0.0.0.0/0";
}

std::string sviText(VniSviInfo const& svi) {
    std::string const source = svi.source();
    if (!svi.hasSvi) return source + " without routing";
    bool const isEvpn = source == stringValue(Vxlan::VniSource::evpn);
    bool const hasIp = svi.force || svi.sviIpHasAf(AddressFamily::ipv4);
    bool const hasIp6 = isEvpn && (svi.force || svi.sviIpHasAf(AddressFamily::ipv6));
    std::string text = Mdl::concat(source, " vrf ", isEvpn && !svi.vrf.empty() ? Mdl::concat(svi.vrf) : "default",
                                   " force ", hasIp && svi.force, " ip6 ", hasIp6, " at");
    for (auto const& address : svi.sviIp) {
        bool const isShown = address.af() == AddressFamily::ipv4 ? hasIp : hasIp6;
        if (isShown && !isNoAddress(address)) text += Mdl::concat(" ", address);
    }
    return text;
}

}  // namespace

std::vector<std::vector<VniSviInfo>> requestsFor(End const& end, std::string const& vni) {
    if (vni.empty() || !std::ranges::all_of(vni, ::isdigit)) return {};
    Vxlan::VniOrNone const number = Mdl::strepToValue<Vxlan::VniOrNone>(vni);
    std::vector<VniSviInfo> fixed;
    if (auto const rib = ribRequest(end, vni)) fixed.push_back(*rib);
    if (auto const bfd = bfdRequest(end, number)) fixed.push_back(*bfd);
    auto const withOneOf = [](std::vector<std::vector<VniSviInfo>> const& sets, std::vector<VniSviInfo> const& some) {
        if (some.empty()) return sets;
        std::vector<std::vector<VniSviInfo>> result;
        for (auto const& set : sets) {
            for (VniSviInfo const& request : some) {
                result.push_back(set);
                result.back().push_back(request);
            }
        }
        return result;
    };
    auto sets = withOneOf(withOneOf({fixed}, vrfRequests(end, number)), routerRequests(end, number));
    for (auto& set : sets) std::ranges::sort(set, byTable);
    std::erase_if(sets, [](auto const& set) { return set.empty(); });
    return sets;
}

std::optional<Priority> leadingPriority(End const& end, std::string const& vni) {
    std::optional<Priority> lowest;
    for (auto const& set : requestsFor(end, vni)) {
        for (VniSviInfo const& request : set) {
            if (!lowest || request.priority < *lowest) lowest = request.priority;
        }
    }
    return lowest;
}

bool asksAt(End const& end, std::string const& source, std::string const& vni, Priority priority) {
    return std::ranges::any_of(requestsFor(end, vni), [&](auto const& set) {
        return std::ranges::any_of(
            set, [&](VniSviInfo const& request) { return request.source() == source && request.priority == priority; });
    });
}

std::set<std::string> svisThatMayLead(End const& end, std::string const& vni) {
    std::set<std::string> svis;
    for (auto const& set : requestsFor(end, vni)) {
        std::vector<VniSviInfo> ends;
        for (std::size_t first = 0; first < set.size(); ++first) {
            std::vector<VniSviInfo> rest = set;
            rest.erase(rest.begin() + std::ptrdiff_t(first));
            mergeInTurn(set[first], {set[first]}, rest, ends);
        }
        std::ranges::transform(ends, std::inserter(svis, svis.end()), sviText);
    }
    return svis;
}

std::string sviOfMergedRequest(End const& end, std::string const& vni) {
    for (std::string const& line : end.lines()) {
        if (!line.starts_with(mergedRequestLine)) continue;
        auto const request = Mdl::strepToValue<VniSviInfo>(valueAfter(line, mergedRequestLine));
        if (Mdl::concat(request.vni) == vni) return sviText(request);
    }
    return "";
}

std::string sviOn(End const& end, std::string const& vlan) {
    std::string const intf = "[Vlan" + vlan + "]";
    static std::regex const interface(R"(add interface/input/dynvlanintf/(\w+)/intfConfig(\[.*\]))");
    std::string source;
    for (std::string const& line : end.lines()) {
        std::smatch m;
        // An uplink's interface is the port's own, and no request's.
        if (!std::regex_match(line, m, interface) || m.str(2) != intf || m.str(1) == "uplink") continue;
        if (!source.empty()) return "SVIs of several sources";
        source = m.str(1);
    }
    if (source.empty()) return "";
    std::string const l3 = Mdl::concat("l3/intf/input/dynL3Config/", source, "/intfConfig", intf);
    if (!end.has("add " + l3)) return source + " without routing";
    std::string const ip = Mdl::concat("set ip/input/dynIpConfig/", source, "/ipIntfConfig", intf, "/");
    std::string const ip6 = Mdl::concat("ip6/input/dynIpConfig/evpn/intf", intf);
    std::string vrf;
    std::set<std::string> addresses;
    for (std::string const& line : end.lines()) {
        if (line.starts_with("set " + l3 + "/vrf ")) vrf = unquoted(valueAfter(line, "set " + l3 + "/vrf "));
        if (std::string const v4 = valueAfter(line, ip + "virtualAddrWithMask "); !v4.empty() && v4 != "'0.0.0.0/0'")
            addresses.insert(unquoted(v4));
        static std::regex const secondary(R"(.*/virtualSecondaryWithMask\[([^\]]*)\] True)");
        if (std::smatch m; line.starts_with(ip) && std::regex_match(line, m, secondary)) addresses.insert(m.str(1));
        static std::regex const v6(R"(.*/addr\[([^\]]*)\] .*)");
        if (std::smatch m; line.starts_with("set " + ip6 + "/") && std::regex_match(line, m, v6))
            addresses.insert(m.str(1));
    }
    // The addresses in the order of the request's set: IPv4 first.
    std::string text = Mdl::concat(source, " vrf ", vrf, " force ", end.has(ip + "forceDpRoutingEnabled True"), " ip6 ",
                                   end.has("add " + ip6), " at");
    std::vector<Wirekit::IpGenAddrWithMask> sorted;
    for (std::string const& address : addresses)
        sorted.push_back(Mdl::strepToValue<Wirekit::IpGenAddrWithMask>("'" + address + "'"));
    std::ranges::sort(sorted);
    for (auto const& address : sorted) text += Mdl::concat(" ", address);
    return text;
}

}  // namespace Testing
