// CHURN_STEPS in the environment sets the length of the run, and CHURN_SEED its first seed.

#include <array>
#include <sstream>

#include "Vxlan/Vxlan.h"
#include "agent/Util.h"
#include "dynsvi/VtiSmUtils.h"
#include "lr/LogicalRouterSm.h"
#include "tests/whole/Changes.h"
#include "tests/whole/Ends.h"
#include "tests/whole/Leads.h"

namespace Testing {
namespace {

using Bridging::VlanId;
using Vxlan::Vni;

/// What begins a line of an end that names a router's port for which an interface reports an error in the
/// agent: the router and the port's address follow.
constexpr char const* interfacePortErrorLine = "a port's error from its interface in the agent: ";
/// What begins a line of the lived end that names a VNI that the agent asked for or was granted since it
/// last started or the switch last changed its MLAG role, and the source that did, as "5001 by evpn.";
/// an adoption then no longer explains the VNI.
constexpr char const* askedSinceLine = "asked for or granted since the last start or take-over: VNI ";

/// The line that names a VNI and the source that asked for it or was granted it; without a source, the
/// start of such a line for any source.
std::string askedSinceLineOf(std::string const& vni, std::string const& source = "") {
    return source.empty() ? Mdl::concat(askedSinceLine, vni, " by ")
                          : Mdl::concat(askedSinceLine, vni, " by ", source, ".");
}

/// Whether a mark of the VNI in the lived end may be an adoption: that of the MLAG peer's VLAN at a
/// take-over, or of a binding that an earlier run left, made as the agent starts or the role changes.
bool mayBeAdopted(End const& lived, std::string const& vni) {
    std::string const mark = Mdl::concat("set bridging/input/internalvlan/config/preferred[{'key': '", vni, "'");
    return lived.has(mark) && !lived.has(askedSinceLineOf(vni));
}

unsigned setting(char const* name, unsigned otherwise) {
    char const* const text = std::getenv(name);
    return text ? static_cast<unsigned>(std::stoul(text)) : otherwise;
}

/// Lines with which sources claim VNIs that others claim too: BFD and a VRF, the RIB and BFD, a router
/// port and the RIB, a controller pair and the RIB. An episode of the late allocator starts with some.
Lines const sharedClaims{
    "set @controller/bfdVni 5001",
    "set @rib[5003] {'table': 'evpnrib', 'vni': 5003, 'hasSvi': True, 'vrf': 'green'}",
    "set @vti/vrfToVniMap[green] 5003",
    "set @router/ipPort[10.2.0.9/24] {'ip': '10.2.0.9/24', 'vni': 5002, 'vtep': '10.0.0.1'}",
    "set @controller/vlanToVniMap[{'port': 'Ethernet1', 'vlan': 40}] 5002",
    "set mlag/status/mlagState 0",
};

/// Lines with which a source asks for a VNI on a VLAN that another source's request holds: a router
/// port on BFD's VNI and on a VRF's, the first local only through their bindings, and the operator's
/// binding of the VRF's VNI on its granted VLAN. An episode that ends with a fresh start begins with
/// some, so that its changes can take the other source away.
Lines const ridingClaims{
    "set @router/ipPort[10.3.0.1/24] {'ip': '10.3.0.1/24', 'vni': 5003, 'vtep': '10.0.0.1'}",
    "set @router/ipPort[10.1.0.1/24] {'ip': '10.1.0.1/24', 'vni': 5001, 'vtep': '10.0.0.1'}",
    "set @router/createLocalIpPortsOnly True",
    "set @vti/vlanToVniMap[1001] 5001",
};

/// Lines with which a VLAN's interface routes with the anycast MAC at the anycast VTEP address, and the
/// controller leaves learning to the data path. An episode that ends with a fresh start begins with
/// some, so that its changes of the VTEP addresses and of learning meet them.
Lines const routingClaims{
    "set routing/fhrp/vrMacStatus/anygwVirtualMac '02:00:00:00:00:99'",
    "set @ip[Vlan10]/useVirtualAddr True",
    "set @controller/dataPathLearning True",
    "set @ip[Loopback0]/activeSecondaryWithMask[10.0.0.9/32] True",
};

/// The VLAN that a line is about: that of a VLAN interface, a binding, a VLAN set's member; empty for none.
std::string vlanOfLine(std::string const& line) {
    static std::regex const vlan(R"(.*(?:\[Vlan|'Vlan|vlanToVniMap\[|/vlans has |trunkAllowedVlans has )(#?\d+).*)");
    std::smatch m;
    return std::regex_match(line, m, vlan) ? m.str(1) : "";
}

/// The VNI that a line is about, in that end: that of its VLAN, or of its request; empty for none.
std::string vniOfLine(End const& end, std::string const& line) {
    static std::regex const key(
        R"(.*(?:\{'key': '|/ipPortEntry\[.*'vni': |/vtepStatusV2\[\w+\]/vniToVlanMap\[|/vniStatusV2\[)(\d+).*)");
    if (std::smatch m; std::regex_match(line, m, key)) return m.str(1);
    std::string const vlan = vlanOfLine(line);
    if (vlan.starts_with('#')) return vlan.substr(1);
    return vlan.empty() ? "" : end.vniOn(vlan);
}

/// The VNI that a line is about, in the end that gives it one.
std::string vniOfEither(Ends const& ends, std::string const& line) {
    std::string const vni = vniOfLine(ends.minus, line);
    return vni.empty() ? vniOfLine(ends.plus, line) : vni;
}

/// The inputs' values that a pattern finds, of the lines that begin with `start`.
std::set<std::string> valuesOf(End const& end, std::string const& start, std::regex const& pattern) {
    std::set<std::string> values;
    for (std::string const& line : end.lines()) {
        if (!line.starts_with(start)) continue;
        for (std::sregex_iterator it(line.begin(), line.end(), pattern), last; it != last; ++it)
            values.insert((*it)[1]);
    }
    return values;
}

std::set<std::string> servedRouters(End const& end) {
    return valuesOf(end, "add vxlan/status/vxlanStatus[", std::regex(R"(/zephiIpPortTable\[(\w+)\]$)"));
}

std::set<std::string> routerVnis(End const& end) {
    return valuesOf(end, "set vxlancontroller/version2/logicalRouter/", std::regex(R"(/ipPort\[.*'vni': (\d+))"));
}

std::set<std::string> uplinkVlans(End const& end) {
    return valuesOf(end, "set vxlancontroller/version2/logicalRouter/", std::regex(R"('vlan': (\d+))"));
}

/// Whether the VTIs carry the VNI on a binding of a dynamic source, which needs a VLAN of the
/// allocator's.
bool isDynamic(End const& end, std::string const& vni) {
    std::regex const binding(
        Mdl::concat(R"(set interface/status/eth/vxlan/vtiStatus\[\w+\]/vlanToVniMap\[#?\d+\] \{'vni': )", vni,
                    R"(, 'source': '(\w*)'\})"));
    bool any = false;
    for (std::string const& line : end.lines()) {
        std::smatch m;
        if (!std::regex_match(line, m, binding)) continue;
        if (m.str(1) != "bfd" && m.str(1) != "lr" && m.str(1) != "evpn") return false;
        any = true;
    }
    return any;
}

bool ribAsks(End const& end, std::string const& vni) {
    return valuesOf(end, "set vxlan/input/vniconfig/IpRib/vniSviInfo[", std::regex(R"(^set \S+\[(\d+)\])"))
        .contains(vni);
}

/// How many VRFs a VTI maps to the VNI.
int vrfsOn(End const& end, std::string const& vni) {
    return int(std::ranges::count_if(end.lines(), [&](std::string const& line) {
        return line.starts_with("set interface/status/eth/vxlan/vtiStatus[") &&
               line.find("/vrfToVniMap[") != std::string::npos && line.ends_with("] " + vni);
    }));
}

std::set<std::string> bfdVnis(End const& end) {
    return valuesOf(end, "set vxlancontroller/version2/dynVtepConfig/", std::regex(R"(/bfdVni (\d+)$)"));
}

/// Whether the MLAG peer gives the VNI's VLAN to another VNI too.
bool sharesItsPeerVlan(End const& end, std::string const& vni) {
    std::map<std::string, int> vnisOn;
    std::string vlanOfVni;
    static std::regex const peer(R"(set mlag/vxlan/status/vniToDynVlanMap\[(\d+)\] (\d+))");
    for (std::string const& l : end.lines()) {
        if (std::smatch m; std::regex_match(l, m, peer)) {
            ++vnisOn[m.str(2)];
            if (m.str(1) == vni) vlanOfVni = m.str(2);
        }
    }
    return !vlanOfVni.empty() && vnisOn[vlanOfVni] > 1;
}

/// Whether a source asks for the VNI, as the inputs say.
bool asks(End const& end, std::string const& source, std::string const& vni) {
    if (source == "evpn") return ribAsks(end, vni) || vrfsOn(end, vni) > 0;
    if (source == "lr") return routerVnis(end).contains(vni);
    return source == "bfd" && bfdVnis(end).contains(vni);
}

/// The VLAN that each source is granted for the VNI.
std::map<std::string, std::string> grantsOf(End const& end, std::string const& vni) {
    std::regex const grant(Mdl::concat(R"(set bridging/internalvlan/status/status\[\{'key': ')", vni,
                                       R"(', 'source': '(\w*)'\}\] (\S+))"));
    std::map<std::string, std::string> vlanOf;
    for (std::string const& line : end.lines()) {
        if (std::smatch m; std::regex_match(line, m, grant)) vlanOf[m.str(1)] = m.str(2);
    }
    return vlanOf;
}

/// The sources whose requests for the VNI stand.
std::set<std::string> requestsOf(End const& end, std::string const& vni) {
    return valuesOf(end, Mdl::concat("set bridging/input/internalvlan/config/config[{'key': '", vni, "'"),
                    std::regex(R"('source': '(\w*)'\}\] True$)"));
}

/// Whether a VTI's status sets an attribute to a value, such as "controllerClientMode True".
bool vtiShows(End const& end, std::string const& vti, std::string const& setting) {
    return end.has(Mdl::concat("set interface/status/eth/vxlan/vtiStatus[", vti, "]/", setting));
}

/// The names under which a controller source configures a VTEP, whichever VTI they name.
std::set<std::string> vtepConfigNames(End const& end) {
    return valuesOf(end, "add vxlancontroller/version2/dynVtepConfig/", std::regex(R"(/vtepConfig\[([^\]]+)\]$)"));
}

int controllerSources(End const& end) {
    static std::regex const source(
        R"(add vxlancontroller/version2/dynVtepConfig/\w+ VxlanController::VtepConfigDirV2)");
    return int(std::ranges::count_if(end.lines(), [](std::string const& l) { return std::regex_match(l, source); }));
}

bool hasVniRecord(End const& end, std::string const& vni) {
    return end.has(Mdl::concat("add vxlan/version2/vniStatusDir/vniStatusV2[", vni, "]"));
}

/// Whether every VTI that binds the VNI keeps its VNI status records without an ARP publisher: one
/// that is not a client with a router.
bool noArpPublisherFor(End const& end, std::string const& vni) {
    static std::regex const binding(
        R"(set interface/status/eth/vxlan/vtiStatus\[(\w+)\]/vlanToVniMap\[#?\d+\] \{'vni': (\d+),.*)");
    bool any = false;
    for (std::string const& line : end.lines()) {
        std::smatch m;
        if (!std::regex_match(line, m, binding) || m.str(2) != vni) continue;
        if (!vtiShows(end, m.str(1), "controllerClientL3Mode False")) return false;
        any = true;
    }
    return any;
}

/// Whether the host table of an FDB learns the MAC on a recirculation channel. A VLAN named by the
/// VNI that it carries may stand for any FDB.
bool learnsOnRecircChannel(End const& end, std::string const& vlan, std::string const& mac) {
    std::string fid = vlan;
    std::string const map = Mdl::concat("set bridging/config/vidToFidMap[", vlan, "] ");
    for (std::string const& line : end.lines()) {
        if (line.starts_with(map)) fid = line.substr(map.size());
    }
    std::regex const host(Mdl::concat(R"(set bridging/status/fdbStatus\[(\d+)\]/learnedHost\[)", mac,
                                      R"(\] \{'mac': '[^']*', 'intf': 'Recirc-Channel\d+'.*)"));
    return std::ranges::any_of(end.lines(), [&](std::string const& line) {
        std::smatch m;
        return std::regex_match(line, m, host) && (vlan.starts_with('#') || m.str(1) == fid);
    });
}

/// Whether the BFD agent reports a session to the address.
bool bfdReports(End const& end, std::string const& address) {
    return end.has(Mdl::concat("add bfd/status/peer/peerStatus[{'addr': '", address, "'"));
}

bool bfdRunsTo(End const& end, std::string const& address) {
    return end.has(Mdl::concat("set bfd/config/vxlanTunnelApp/nsx/peerConfig[{'addr': '", address, "'"));
}

/// The VTIs whose status an end has, in their order.
std::set<std::string> servedVtis(End const& end) {
    return valuesOf(end, "add interface/status/eth/vxlan/vtiStatus[", std::regex(R"(vtiStatus\[(\w+)\]$)"));
}

/// Whether a VTI is up and a client of the controller, which is what a router needs to be served.
bool hasActiveClient(End const& end) {
    return std::ranges::any_of(servedVtis(end), [&](std::string const& vti) {
        return vtiShows(end, vti, "controllerClientMode True") && vtiShows(end, vti, "operStatus 1");
    });
}

/// The value of a line that begins with `start`; empty for none.
std::string valueAt(End const& end, std::string const& start) {
    auto const line = std::ranges::find_if(end.lines(), [&](std::string const& l) { return l.starts_with(start); });
    return line == end.lines().end() ? "" : line->substr(start.size());
}

std::string const clientEntry = "vxlan/clientDir/quarl";

/// What the writers of the controller client's wish for data-path learning want: the operator's flag of
/// each VTI that is a client, and the controller's of each source that configures such a VTI.
std::set<std::string> learningWishes(End const& end) {
    std::set<std::string> wishes;
    static std::regex const vtepConfig(R"(add (vxlancontroller/version2/dynVtepConfig/\w+/vtepConfig\[(\w+)\])$)");
    for (std::string const& vti : servedVtis(end)) {
        if (!vtiShows(end, vti, "controllerClientMode True")) continue;
        std::string const flag =
            valueAt(end, Mdl::concat("set interface/config/eth/vxlan/vtiConfig[", vti, "]/zephiDataPathLearning "));
        wishes.insert(flag.empty() ? "False" : flag);
    }
    for (std::string const& line : end.lines()) {
        std::smatch m;
        if (!std::regex_match(line, m, vtepConfig) || !vtiShows(end, m.str(2), "controllerClientMode True")) continue;
        std::string const wish = valueAt(end, "set " + m.str(1) + "/dataPathLearning ");
        wishes.insert(wish.empty() ? "False" : wish);
    }
    return wishes;
}

/// Whether a VTI learns on the data path as the clients' entries decide: unless one of them objects.
bool learnsAsTheClientsDecide(End const& end, std::string const& vti) {
    static std::regex const objection(R"(set vxlan/clientDir/\w+/vxlanDatapathLearning False)");
    bool const objected =
        std::ranges::any_of(end.lines(), [](std::string const& l) { return std::regex_match(l, objection); });
    return vtiShows(end, vti, objected ? "datapathLearning False" : "datapathLearning True");
}

/// Whether a router's MAC error is a text that the anycast gateway reports for one of the MACs.
bool isReportedMacError(End const& end, std::string const& router) {
    std::string const text = valueAt(end, Mdl::concat("set interface/status/vxlan/errorStatus/version2/quarl/lRError[",
                                                      router, "]/routerMacError "));
    static std::regex const error(
        R"(set routing/fhrp/inputError/dynAnygwConfig/quarl/virtualMacError\[([^\]]+)\] '(.+)')");
    return text.size() > 2 && std::ranges::any_of(end.lines(), [&](std::string const& l) {
               std::smatch m;
               return std::regex_match(l, m, error) && text == Mdl::concat("'", m.str(1), ": ", m.str(2), "'");
           });
}

std::string const routerErrors = "interface/status/vxlan/errorStatus/version2/quarl/lRError[";

/// The controller's router that an end serves, as the creation errors tell: the one whose error is
/// empty while each other router's says that there are more than one; empty for none.
std::string routerServedByErrors(End const& end) {
    static std::regex const router(R"(add vxlancontroller/version2/logicalRouter/(\w+) VxlanController::LRStatusV2)");
    std::string served;
    for (std::string const& line : end.lines()) {
        std::smatch m;
        if (!std::regex_match(line, m, router)) continue;
        std::string const error = valueAt(end, Mdl::concat("set ", routerErrors, m.str(1), "]/lRCreationError "));
        if (error == "''" && served.empty()) {
            served = m.str(1);
        } else if (error != "'More than one LR detected'") {
            return "";
        }
    }
    return served;
}

/// Whether the router's table is where the agent keeps it, in the status of the first VTI, and no other
/// router has one. A router without ports has none.
bool isServedInTheFirstVti(End const& end, std::string const& router) {
    static std::regex const table(R"(add vxlan/status/vxlanStatus\[(\w+)\]/zephiIpPortTable\[(\w+)\])");
    auto const vtis = servedVtis(end);
    if (vtis.empty()) return false;
    bool hasTable = false;
    for (std::string const& line : end.lines()) {
        std::smatch m;
        if (!std::regex_match(line, m, table)) continue;
        if (m.str(1) != *vtis.begin() || m.str(2) != router) return false;
        hasTable = true;
    }
    std::string const ports = Mdl::concat("set vxlancontroller/version2/logicalRouter/", router, "/ip");
    return hasTable == (end.has(ports + "Port[") || end.has(ports + "UplinkPort["));
}

/// The VNI's merged request in the agent, if the end tells it.
std::optional<Vxlan::VniSviInfo> mergedRequest(End const& end, std::string const& vni) {
    std::string const start = mergedRequestLine;
    for (std::string const& line : end.lines()) {
        if (!line.starts_with(start)) continue;
        auto const request = Mdl::strepToValue<Vxlan::VniSviInfo>(line.substr(start.size()));
        if (Mdl::concat(request.vni) == vni) return request;
    }
    return std::nullopt;
}

/// Whether the router's request for the VNI has a part in the merged one: as its table, the table of its
/// other side, or the table that it outranks.
bool mergeNamesTheRouter(Vxlan::VniSviInfo const& merged) {
    return merged.table == "lr" || merged.secondTable == "lr" || merged.outranked == "lr";
}

/// The start of the line that sets a port of a router, up to its value.
std::string portLineOf(std::string const& router, std::string const& ip) {
    return Mdl::concat("set vxlancontroller/version2/logicalRouter/", router, "/ipPort[", ip, "] ");
}

/// Whether a router's port conflicts with a source's request for the VNI: the port is local on that VNI,
/// and the merged request in force for it is that source's and leaves the router out.
bool conflictStands(End const& end, std::string const& router, std::string const& ip, std::string const& source,
                    std::string const& vni) {
    std::string const port = portLineOf(router, ip);
    auto const merged = mergedRequest(end, vni);
    return end.isLocalPort(router, ip) &&
           valueAt(end, port).find(Mdl::concat("'vni': ", vni, ",")) != std::string::npos && merged &&
           merged->source() == source && !mergeNamesTheRouter(*merged);
}

/// What the VTEP status record of a name shows before anything fills it.
std::regex const emptyVtepRecordLine(
    R"(- (?:add vxlan/version2/vtepStatusDir/vtepStatusV2\[([^\]]+)\]|)"
    R"(set vxlan/version2/vtepStatusDir/vtepStatusV2\[([^\]]+)\]/(?:(?:vtepAddr|bfdIp|anygwVtepAddr) '0\.0\.0\.0'|)"
    R"(linkStatus 0|(?:bridgeMac|bfdLocalMac) '00:00:00:00:00:00'|bfdSupported False|bfdVni 16777216|)"
    R"(vtepCapability 0|vniToVlanMap\[\d+\] #?\d+)))");

/// The lines of where a VNI stands and what follows from it: its requests, grants and mark, its
/// binding and the VLAN sets that hold it, its SVI, the locality of router ports on it, the VRF
/// interface map and the VTEP record's pair.
std::string const placementLines =
    R"([-+] (?:add|set) (?:bridging/input/internalvlan/config/(?:config|preferred)\[|)"
    R"(bridging/internalvlan/status/status\[|interface/status/eth/vxlan/vtiStatus\[\w+\]/vlanToVniMap\[|)"
    R"(bridging/input/dynvlan/vlan/\w+/vlans |bridging/input/config/vxlan/switchIntfConfig\[\w+\]/trunkAllowedVlans |)"
    R"(interface/input/dynvlanintf/|ip6?/input/dynIpConfig/|l3/intf/input/dynL3Config/|)"
    R"(vxlan/status/vxlanStatus\[\w+\]/zephiIpPortTable\[\w+\]/ipPortEntry\[|vxlan/vrfToIntfMap/injectIntf\[|)"
    R"(vxlan/version2/vtepStatusDir/vtepStatusV2\[\w+\]/vniToVlanMap\[).*)";

/// The text of a conflict of a router's port with another source's request for the port's VNI.
std::string const portConflictLine =
    R"([-+] set interface/status/vxlan/errorStatus/version2/quarl/lRError\[\w+\]/ipPortError\[[^\]]+\] )"
    R"('VNI conflict with source \w+ for VNI (\d+)')";

/// Where an agent that lived through changes may end otherwise than a fresh start on the same inputs,
/// whose end a difference marks "+".
Kept const keptByAFreshStart[] = {
    {"a dynamic source's VLAN set keeps its trunk group when its last VLAN goes",
     std::regex(R"(- set bridging/input/dynvlan/vlan/(\w+)/trunkGroup\[\1\] True)"),
     [](Ends const& ends, std::smatch const& line) { return ends.plus.dynamicVlansOf(line.str(1)).empty(); }},
    {"an SVI's MTU follows the frame size that the hardware reported when the agent started",
     std::regex(R"([-+] (set interface/input/dynvlanintf/\w+/intfConfig\[\S+\]/mtu )\d+)"),
     [](Ends const& ends, std::smatch const& line) {
         return ends.both([&](End const& end) { return end.has(line.str(1)); });
     }},
    {"the blacklist keeps the entries of a VTI that has gone",
     std::regex(R"(- set bridging/input/internalvlan/config/blacklist\[(\d+)\] True)"),
     [](Ends const& ends, std::smatch const& line) {
         return !ends.either([&](End const& end) { return end.serves("Vxlan1") || !end.vniOn(line.str(1)).empty(); });
     }},
    {"the VRF interface map keeps the entry of a VRF that has lost its VTI, as it was then",
     std::regex(R"(- set vxlan/vrfToIntfMap/injectIntf\[([^\]]*)\] .*)"),
     [](Ends const& ends, std::smatch const& line) {
         return !ends.either(
             [&](End const& end) { return end.hasVtiStatus(Mdl::concat("vrfToVniMap[", line.str(1), "]")); });
     }},
    {"the whitelist, which only a primary uses, is brought up to date when the switch becomes primary",
     std::regex(R"(- set bridging/input/internalvlan/config/whitelist\[\d+\] True)"),
     [](Ends const& ends, std::smatch const&) {
         return ends.both(
             [](End const& end) { return end.has("set bridging/input/internalvlan/config/useWhitelist False"); });
     }},
    {"an SVI that several requests ask for is that of a merge in the order in which they came: the lead, the "
     "force and the VRF of the first, and the addresses of those that agree with the lead; of several VRFs of "
     "one VNI, the one that has the request",
     std::regex(
         R"([-+] (?:add|set) (?:interface/input/dynvlanintf/\w+/intfConfig|ip/input/dynIpConfig/\w+/ipIntfConfig|)"
         R"(ip6/input/dynIpConfig/\w+/intf|l3/intf/input/dynL3Config/\w+/intfConfig)\[Vlan(#?\d+)\].*)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = vniOfLine(ends.minus, line.str(0));
         // Each end's SVI is that of its own merged request, which is one that the requests may make.
         auto const isOneThatMayLead = [&](End const& end) {
             std::string const svi = sviOn(end, line.str(1));
             return svisThatMayLead(end, vni).contains(svi) && svi == sviOfMergedRequest(end, vni);
         };
         return !vni.empty() && vni == vniOfLine(ends.plus, line.str(0)) && ends.both(isOneThatMayLead) &&
                sviOn(ends.minus, line.str(1)) != sviOn(ends.plus, line.str(1));
     }},
    {"of requests for one VNI that agree and have the same priority, which no other request outranks, the one "
     "that came first leads",
     std::regex(
         R"([-+] set bridging/(?:input/internalvlan/config/config|internalvlan/status/status)\[\{'key': '(\d+)'.*)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = line.str(1);
         auto const lived = requestsOf(ends.minus, vni);
         auto const fresh = requestsOf(ends.plus, vni);
         auto const priority = leadingPriority(ends.plus, vni);
         if (lived.size() != 1 || fresh.size() != 1 || lived == fresh || !priority) return false;
         if (priority != leadingPriority(ends.minus, vni)) return false;
         std::string const first = *lived.begin();
         std::string const second = *fresh.begin();
         // Of two that conflict, the order of the sources decides.
         return std::ranges::any_of(requestsFor(ends.plus, vni), [&](auto const& requests) {
             return std::ranges::any_of(requests, [&](Vxlan::VniSviInfo const& a) {
                 return a.source() == first && a.priority == *priority &&
                        std::ranges::any_of(requests, [&](Vxlan::VniSviInfo const& b) {
                            return b.source() == second && b.priority == *priority && !a.isConflicting(b);
                        });
             });
         });
     }},
    {"a VNI that no VTI can carry keeps the VLAN that it was placed on, under whichever request got it",
     std::regex(
         R"([-+] set bridging/(?:input/internalvlan/config/config|internalvlan/status/status)\[\{'key': '(\d+)'.*)"),
     [](Ends const& ends, std::smatch const& line) {
         auto const vlans = [&](End const& end) {
             std::set<std::string> granted;
             for (auto const& [source, vlan] : grantsOf(end, line.str(1))) granted.insert(vlan);
             return granted;
         };
         return ends.both([&](End const& end) { return end.vlansOf(line.str(1)).empty(); }) &&
                vlans(ends.minus).size() == 1 && vlans(ends.minus) == vlans(ends.plus);
     }},
    {"a VNI whose request passes to a source that the allocator gives nothing stays on the former grant, "
     "and a router port on it keeps its locality",
     std::regex(R"([-+] set (?:bridging/(?:input/internalvlan/config/config|internalvlan/status/status)\[|)"
                R"(vxlan/status/vxlanStatus\[\w+\]/zephiIpPortTable\[\w+\]/ipPortEntry\[).*)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = vniOfLine(ends.minus, line.str(0));
         if (vni.empty()) return false;
         auto const lived = grantsOf(ends.minus, vni);
         auto const fresh = grantsOf(ends.plus, vni);
         if (lived.size() != 1 || fresh.size() != 1 || lived.begin()->second != fresh.begin()->second) return false;
         std::string const former = lived.begin()->first;
         std::string const inForce = fresh.begin()->first;
         // A router asks only for the VNIs of its local ports.
         auto const hasLocalPort = [&](End const& end) {
             return std::ranges::any_of(end.lines(), [&](std::string const& l) {
                 return l.find("/ipPortEntry[") != std::string::npos &&
                        l.find(Mdl::concat("'vni': ", vni, ",")) != std::string::npos &&
                        l.ends_with("'forLocalConfig': True}");
             });
         };
         bool const formerAsks = former == "lr" ? hasLocalPort(ends.minus) : asks(ends.plus, former, vni);
         return !formerAsks && asks(ends.plus, inForce, vni) && requestsOf(ends.minus, vni).contains(inForce);
     }},
    {"a fresh start takes the VLAN that the allocator gives it now, which need not be one that a VTI can carry: "
     "where the VNI stays unbound, a router's port on it is no local one and conflicts with no request",
     std::regex(placementLines + "|" + portConflictLine),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = line.length(1) ? line.str(1) : vniOfLine(ends.minus, line.str(0));
         return !vni.empty() && !ends.minus.vlansOf(vni).empty() && ends.plus.vlansOf(vni).empty() &&
                !grantsOf(ends.plus, vni).empty();
     }},
    {"an adoption, of the MLAG peer's VLAN at a take-over or of a binding that an earlier run left, holds a VNI "
     "that a fresh start, with nothing to adopt and granted nothing, asks for and has nowhere",
     std::regex(placementLines),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = vniOfEither(ends, line.str(0));
         return !vni.empty() && mayBeAdopted(ends.minus, vni) && !ends.minus.vlansOf(vni).empty() &&
                ends.plus.vlansOf(vni).empty() && grantsOf(ends.plus, vni).empty() &&
                !requestsOf(ends.plus, vni).empty();
     }},
    {"of two VNIs that the allocator gives one VLAN, the one that has it first keeps it", std::regex(placementLines),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = vniOfLine(ends.minus, line.str(0));
         if (vni.empty()) return false;
         std::regex const grant(R"(set bridging/internalvlan/status/status\[\{'key': '(\d+)'.*\] (\S+))");
         std::map<std::string, std::set<std::string>> vnisOn;
         for (std::string const& l : ends.minus.lines()) {
             if (std::smatch m; std::regex_match(l, m, grant)) vnisOn[m.str(2)].insert(m.str(1));
         }
         return std::ranges::any_of(grantsOf(ends.minus, vni),
                                    [&](auto const& granted) { return vnisOn[granted.second].size() > 1; });
     }},
    {"a grant whose VLAN carries nothing is one of whichever VLAN the allocator had free",
     std::regex(R"([-+] (set bridging/internalvlan/status/status\[\{'key': '(\d+)', 'source': '\w+'\}\] )(\S+))"),
     [](Ends const& ends, std::smatch const& line) {
         End const& other = ends.lacking(line.str(0));
         auto const otherLine =
             std::ranges::find_if(other.lines(), [&](std::string const& l) { return l.starts_with(line.str(1)); });
         if (otherLine == other.lines().end()) return false;
         End const& same = ends.having(line.str(0));
         return same.vniOn(line.str(3)) != line.str(2) &&
                other.vniOn(otherLine->substr(line.str(1).size())) != line.str(2);
     }},
    {"of VNIs to which the MLAG peer gives one VLAN, the one that came first has it, and a router's port on "
     "it is local, and conflicts with another source's request, where it has it",
     std::regex(placementLines + "|" + portConflictLine),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = line.length(1) ? line.str(1) : vniOfEither(ends, line.str(0));
         return !vni.empty() && sharesItsPeerVlan(ends.plus, vni);
     }},
    {"of VNIs to which the MLAG peer gives one VLAN, the one that came first has it, and a VTEP status record "
     "advertises its BFD VNI only where that VNI has the VLAN",
     std::regex(R"([-+] set vxlan/version2/vtepStatusDir/vtepStatusV2\[\w+\]/bfdVni (\d+))"),
     [](Ends const& ends, std::smatch const& line) {
         std::set<std::string> const bfd = bfdVnis(ends.plus);
         if (bfd.size() != 1 || bfdVnis(ends.minus) != bfd) return false;
         std::string const& vni = *bfd.begin();
         bool const isThatOrNone = line.str(1) == vni || line.str(1) == Mdl::concat(Vxlan::VniOrNone::none);
         return isThatOrNone && sharesItsPeerVlan(ends.plus, vni);
     }},
    {"of several entries of controller sources, the one notified last decides which runs BFD, on its BFD VNI",
     std::regex(placementLines),
     [](Ends const& ends, std::smatch const& line) {
         // A source takes part whether or not it has an entry for the VTI.
         static std::regex const source(
             R"(add vxlancontroller/version2/dynVtepConfig/\w+ VxlanController::VtepConfigDirV2)");
         auto const isSource = [&](std::string const& l) { return std::regex_match(l, source); };
         if (std::ranges::count_if(ends.plus.lines(), isSource) < 2) return false;
         auto const vnis = bfdVnis(ends.plus);
         return vnis.contains(vniOfLine(ends.minus, line.str(0))) || vnis.contains(vniOfLine(ends.plus, line.str(0)));
     }},
    {"a controller client's flood lists and learn restrictions stay as they were when it became one, and it "
     "writes none",
     std::regex(R"(- (?:add|set) vxlan/status/vxlanStatus\[(\w+)\]/(?:vlanToVtepList|vlanToLearnRestrict)\[.*)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vti = line.str(1);
         std::string const lists = Mdl::concat("add vxlan/status/vxlanStatus[", vti, "]/vlanTo");
         return ends.both([&](End const& end) { return vtiShows(end, vti, "controllerClientMode True"); }) &&
                !ends.plus.has(lists);
     }},
    {"a VLAN's own flood list that holds no address has an empty status list after a pass over it, and none once "
     "a removal has emptied it",
     std::regex(R"(\+ add vxlan/status/vxlanStatus\[(\w+)\]/vlanToVtepList\[(\d+)\])"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const own =
             Mdl::concat("vxlan/config/vxlanConfig[", line.str(1), "]/vlanToVtepList[", line.str(2), "]");
         std::string const status = Mdl::concat("set vxlan/status/vxlanStatus[", line.str(1), "]/vlanToVtepList[",
                                                line.str(2), "]/remoteVtepAddr[");
         return ends.both([&](End const& end) {
             return end.has("add " + own) && !std::ranges::any_of(end.lines(), [&](std::string const& l) {
                        return l.starts_with("set " + own + "/remoteVtepAddr[") && l.ends_with(" True");
                    });
         }) && !ends.plus.has(status);
     }},
    {"IP-to-MAC entries stay in their records when their ARP publisher goes, with the VTI's router mode",
     std::regex(R"(- set vxlan/version2/vniStatusDir/vniStatusV2\[(\d+)\]/ipToMacTable\[([^\]]+)\] .*)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = line.str(1);
         std::string const entry =
             Mdl::concat("set vxlan/version2/vniStatusDir/vniStatusV2[", vni, "]/ipToMacTable[", line.str(2), "] ");
         return ends.both([&](End const& end) { return hasVniRecord(end, vni) && noArpPublisherFor(end, vni); }) &&
                !ends.plus.has(entry);
     }},
    {"an IP-to-MAC entry's change count counts the times that it was written, which a fresh start has not seen",
     std::regex(R"([-+] (set vxlan/version2/vniStatusDir/vniStatusV2\[\d+\]/ipToMacTable\[[^\]]+\] \{'ip': '[^']*', )"
                R"('mac': '[^']*', )'changeCount': #?\d+(, 'preference': \d+\}))"),
     [](Ends const& ends, std::smatch const& line) {
         End const& other = ends.lacking(line.str(0));
         std::regex const same(Mdl::concat(
             std::regex_replace(line.str(1), std::regex(R"([.\[\]{}()*+?^$|\\])"), R"(\$&)"), R"('changeCount': #?\d+)",
             std::regex_replace(line.str(2), std::regex(R"([.\[\]{}()*+?^$|\\])"), R"(\$&)")));
         return std::ranges::any_of(other.lines(), [&](std::string const& l) { return std::regex_match(l, same); });
     }},
    {"a host that moves onto a recirculation channel keeps the entry that it had; a record built since has none",
     std::regex(R"(- set vxlan/version2/vniStatusDir/vniStatusV2\[(\d+)\]/macVtepTable\[([^\]]+)\] .*)"),
     [](Ends const& ends, std::smatch const& line) {
         return ends.both([&](End const& end) {
             auto const vlans = end.vlansOf(line.str(1));
             return vlans.size() == 1 && learnsOnRecircChannel(end, *vlans.begin(), line.str(2));
         });
     }},
    {"a BFD session that went while the agent was down shows its last state, for a peer that BFD still runs to",
     std::regex(R"(- set vxlan/version2/vtepStatusDir/vtepStatusV2\[\w+\]/bfdPeerStatus\[([^\]]+)\] .*)"),
     [](Ends const& ends, std::smatch const& line) {
         return ends.both([&](End const& end) { return bfdRunsTo(end, line.str(1)) && !bfdReports(end, line.str(1)); });
     }},
    {"a VTEP status record that a controller's configuration made for a name that is no VTI stays when the "
     "configuration goes, as it was made, with the VNIs of a VTI of that name that had gone before",
     emptyVtepRecordLine,
     [](Ends const& ends, std::smatch const& line) {
         std::string const name = line.str(1).empty() ? line.str(2) : line.str(1);
         return !ends.either([&](End const& end) { return end.serves(name); }) &&
                !ends.plus.has(Mdl::concat("add vxlan/version2/vtepStatusDir/vtepStatusV2[", name, "]"));
     }},
    {"a VTEP status record takes the controller's BFD VNI anew only when the VTI's BFD VLAN changes, and the VNIs "
     "of the VTI's records follow it",
     std::regex(R"([-+] set vxlan/version2/vtepStatusDir/vtepStatusV2\[(\w+)\]/bfdVni \d+)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vti = line.str(1);
         std::string const bfdVlan = Mdl::concat("set interface/status/eth/vxlan/vtiStatus[", vti, "]/bfdVlan ");
         auto const vlanOf = [&](End const& end) {
             auto const found =
                 std::ranges::find_if(end.lines(), [&](std::string const& l) { return l.starts_with(bfdVlan); });
             return found == end.lines().end() ? std::string() : *found;
         };
         return ends.both([&](End const& end) { return end.serves(vti); }) && !vlanOf(ends.minus).empty() &&
                vlanOf(ends.minus) == vlanOf(ends.plus);
     }},
    {"a VTEP status record made anew while its VTI's bindings stay gets a binding only when that binding changes",
     std::regex(R"(\+ set vxlan/version2/vtepStatusDir/vtepStatusV2\[(\w+)\]/vniToVlanMap\[(\d+)\] (#?\d+))"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const pair = Mdl::concat("set vxlan/version2/vtepStatusDir/vtepStatusV2[", line.str(1),
                                              "]/vniToVlanMap[", line.str(2), "] ");
         return ends.both([&](End const& end) {
             return end.serves(line.str(1)) && end.vniOn(line.str(3)) == line.str(2);
         }) && !ends.minus.has(pair);
     }},
    {"IP-to-MAC entries are published while the VTI serves a router, which of the controller's routers came "
     "first decides",
     std::regex(R"(([-+]) set vxlan/version2/vniStatusDir/vniStatusV2\[\d+\]/ipToMacTable\[.*)"),
     [](Ends const& ends, std::smatch const& line) {
         End const& same = ends.having(line.str(0));
         End const& other = ends.lacking(line.str(0));
         return servedRouters(ends.minus) != servedRouters(ends.plus) &&
                vtiShows(same, "Vxlan1", "controllerClientL3Mode True") &&
                vtiShows(other, "Vxlan1", "controllerClientL3Mode False");
     }},
    {"a VNI's record, and the flood list, learn restrictions and access list of its dynamic VLAN, follow its "
     "binding: of a VNI that one end binds and the other does not, they are that end's alone",
     std::regex(R"(([-+]) (?:add|set) (?:vxlan/version2/vniStatusDir/vniStatusV2\[(\d+)\]|)"
                R"((?:vxlan/status/vxlanStatus\[\w+\]/(?:vlanToVtepList|vlanToLearnRestrict)\[|)"
                R"(acl/intf/config/input/vxlan/intfTypeConfig\[\d+\]/aclIntf\[\d+\]/intf\[Vlan)#(\d+)\]).*)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = line.length(2) ? line.str(2) : line.str(3);
         End const& same = ends.having(line.str(0));
         End const& other = ends.lacking(line.str(0));
         return !same.vlansOf(vni).empty() && other.vlansOf(vni).empty();
     }},
    {"a VNI's record is made on a VLAN that has a configuration: of a VNI that the ends place on VLANs of "
     "which only one has a configuration, it is that end's alone",
     std::regex(R"([-+] (?:add|set) vxlan/version2/vniStatusDir/vniStatusV2\[(\d+)\].*)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = line.str(1);
         // Whether the end binds the VNI on the VLAN of its merged request, which the renaming of the outputs
         // hides, and that VLAN has a configuration.
         auto const configures = [&](End const& end) -> std::optional<bool> {
             auto const request = mergedRequest(end, vni);
             if (!request || request->vlan.isNone() || end.vlansOf(vni).empty()) return std::nullopt;
             return end.has(Mdl::concat("add bridging/config/vlanConfig[", request->vlan, "]"));
         };
         return configures(ends.having(line.str(0))) == true && configures(ends.lacking(line.str(0))) == false;
     }},
    {"of several controller sources, the one notified last decides which runs BFD: the BFD fields of the VTEP "
     "records, the records that it makes for the VTIs that it names, and the records of the VNIs that it takes",
     std::regex(
         R"([-+] (?:add|set) vxlan/version2/(?:vtepStatusDir/vtepStatusV2\[([^\]]+)\](?:/bfdVni |/bfdPeerStatus\[|$|/)|)"
         R"(vniStatusDir/vniStatusV2\[(\d+)\]).*)"),
     [](Ends const& ends, std::smatch const& line) {
         if (controllerSources(ends.plus) < 2) return false;
         if (line.length(2)) return bfdVnis(ends.plus).contains(line.str(2));
         static std::regex const bfdField(R"(.*\]/(?:bfdVni|bfdPeerStatus\[).*)");
         std::string const name = line.str(1);
         return std::regex_match(line.str(0), bfdField) ||
                (vtepConfigNames(ends.plus).contains(name) &&
                 !ends.either([&](End const& end) { return end.serves(name); }));
     }},
    {"the controller client's wish for data-path learning has writers that disagree, the operator's flag and "
     "each controller source's, and the later one stands: the records publish MACs, and the addresses on them, "
     "only without it",
     std::regex(R"(([-+]) set vxlan/version2/vniStatusDir/vniStatusV2\[\d+\]/(?:macVtepTable|ipToMacTable)\[.*)"),
     [](Ends const& ends, std::smatch const& line) {
         auto const learns = [](End const& end) { return vtiShows(end, "Vxlan1", "datapathLearning True"); };
         auto const writersDisagree = [](End const& end) {
             return vtiShows(end, "Vxlan1", "controllerClientMode True") && learningWishes(end).size() == 2;
         };
         End const& publishing = ends.having(line.str(0));
         End const& learning = ends.lacking(line.str(0));
         return ends.both(writersDisagree) && !learns(publishing) && learns(learning);
     }},
    {"a controller source's error record, made at its first refused binding, stays when its last error goes",
     std::regex(R"(- add interface/status/vxlan/errorStatus/version2/(\w+) VxlanController::ErrorStatusV2)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const record = Mdl::concat("interface/status/vxlan/errorStatus/version2/", line.str(1), "/");
         return !ends.either([&](End const& end) { return end.has("add " + record) || end.has("set " + record); });
     }},
    {"while no VTI is an active controller client, the routers' creation errors stay as they were last reported, "
     "the served one's saying that VXLAN is inactive; a start without an active client reports none",
     std::regex(R"(- (?:add|set) interface/status/vxlan/errorStatus/version2/quarl/lRError\[([^\]]+)\])"
                R"((?:/lRCreationError '(?:VXLAN inactive|More than one LR detected)'|/routerMacError '')?)"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const router =
             Mdl::concat("add vxlancontroller/version2/logicalRouter/", line.str(1), " VxlanController::LRStatusV2");
         return ends.both([&](End const& end) { return end.has(router) && !hasActiveClient(end); }) &&
                !ends.plus.has("add interface/status/vxlan/errorStatus/version2/quarl/lRError[");
     }},
    {"a router's MAC error has room for one text, that of the latest report, whichever MAC it is about",
     std::regex(R"([-+] set interface/status/vxlan/errorStatus/version2/quarl/lRError\[([^\]]+)\]/routerMacError .*)"),
     [](Ends const& ends, std::smatch const& line) {
         return ends.both([&](End const& end) { return isReportedMacError(end, line.str(1)); });
     }},
    {"the last VTI that goes leaves the client entry, and the L2 RIB's source, as they were",
     std::regex(
         R"(- add vxlan/clientDir/quarl Vxlan::VxlanClientConfig|- set vxlan/clientDir/quarl/vxlanDatapathLearning \w+|)"
         R"(- set bridging/l2Rib/inputDir/quarl/initialized True|\+ set bridging/l2Rib/inputDir/quarl/initialized False)"),
     [](Ends const& ends, std::smatch const&) {
         return ends.both([](End const& end) { return servedVtis(end).empty(); }) &&
                ends.minus.has("add " + clientEntry + " ") && !ends.plus.has("add " + clientEntry + " ");
     }},
    {"the controller client's wish for data-path learning has writers that disagree, the operator's flag and the "
     "controller's, and the later one stands: the client entry's wish, and the learning of the first VTI, which "
     "follows the entries",
     std::regex(R"([-+] set (?:vxlan/clientDir/quarl/vxlanDatapathLearning|)"
                R"(interface/status/eth/vxlan/vtiStatus\[(\w+)\]/datapathLearning) (?:True|False))"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const wish = "set " + clientEntry + "/vxlanDatapathLearning ";
         std::set<std::string> const both{"False", "True"};
         if (!ends.both([&](End const& end) { return learningWishes(end) == both; })) return false;
         if (valueAt(ends.minus, wish).empty() || valueAt(ends.plus, wish).empty() ||
             valueAt(ends.minus, wish) == valueAt(ends.plus, wish)) {
             return false;
         }
         std::string const vti = line.str(1);
         return vti.empty() || ends.both([&](End const& end) {
             auto const vtis = servedVtis(end);
             return !vtis.empty() && *vtis.begin() == vti && learnsAsTheClientsDecide(end, vti);
         });
     }},
    {"of a router's uplink ports that want one VLAN, the one that had it first keeps it, and the others are "
     "refused",
     std::regex(R"([-+] set interface/status/vxlan/errorStatus/version2/quarl/lRError\[(\w+)\]/ipUplinkPortError)"
                R"(\[([^\]]+)\] 'VLAN conflict')"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const router = line.str(1);
         std::string const uplinks =
             Mdl::concat("set vxlancontroller/version2/logicalRouter/", router, "/ipUplinkPort[");
         std::string const refusals = Mdl::concat("set ", routerErrors, router, "]/ipUplinkPortError[");
         auto const vlansOf = [&](std::string const& ip) {
             std::set<std::string> vlans;
             std::string const config = valueAt(ends.plus, uplinks + ip + "] ");
             static std::regex const vlan(R"('vlan': (\d+))");
             for (std::sregex_iterator it(config.begin(), config.end(), vlan), last; it != last; ++it)
                 vlans.insert((*it)[1]);
             // One without a port wants no VLAN, as others may.
             if (!config.empty() && vlans.empty()) vlans.insert("0");
             return vlans;
         };
         auto const refused = [&](End const& end, std::string const& ip) {
             return end.has(Mdl::concat(refusals, ip, "] 'VLAN conflict'"));
         };
         std::string const ip = line.str(2);
         End const& same = ends.having(line.str(0));
         End const& other = ends.lacking(line.str(0));
         auto const mine = vlansOf(ip);
         // In the other end, an uplink that shares a VLAN with this one is refused in its place.
         return !mine.empty() && refused(same, ip) && !refused(other, ip) &&
                std::ranges::any_of(valuesOf(ends.plus, uplinks, std::regex(R"(ipUplinkPort\[([^\]]+)\])")),
                                    [&](std::string const& rival) {
                                        auto const theirs = vlansOf(rival);
                                        return rival != ip && refused(other, rival) && !refused(same, rival) &&
                                               std::ranges::any_of(mine,
                                                                   [&](auto const& v) { return theirs.contains(v); });
                                    });
     }},
    {"a port's error is withdrawn when the error of its interface goes, not when the interface's configuration "
     "goes or passes to another interface",
     std::regex(R"(- set interface/status/vxlan/errorStatus/version2/quarl/lRError\[(\w+)\]/ip(Uplink)?PortError)"
                R"(\[([^\]]+)\] '(.+)')"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const source = line.length(2) ? "uplink" : "lr";
         std::string const port = Mdl::concat("set vxlancontroller/version2/logicalRouter/", line.str(1), "/ip",
                                              line.str(2), "Port[", line.str(3), "] ");
         std::regex const error(Mdl::concat(
             R"(set (?:ip/inputError/dynIpConfig/)", source, R"(/ipIntfConfigError|interface/inputError/dynvlanintf/)",
             source, R"(/vlanIntfConfigError)\[(\w+)\] ')",
             std::regex_replace(line.str(4), std::regex(R"([.\[\]{}()*+?^$|\\])"), R"(\$&)"), "'"));
         std::string const address =
             Mdl::concat(line.length(2) ? "/addrWithMask '" : "/virtualAddrWithMask '", line.str(3), "'");
         // An interface that reports the error and no longer has the port's address.
         auto const reportsItWithoutTheAddress = [&](End const& end) {
             return std::ranges::any_of(end.lines(), [&](std::string const& l) {
                 std::smatch m;
                 return std::regex_match(l, m, error) &&
                        !end.has(
                            Mdl::concat("set ip/input/dynIpConfig/", source, "/ipIntfConfig[", m.str(1), "]", address));
             });
         };
         return ends.both([&](End const& end) { return end.has(port) && reportsItWithoutTheAddress(end); });
     }},
    {"a router's port shows the error of the interface that serves it, the SVI of the VLAN of its VNI's merged "
     "request: where the allocator gave that VNI another VLAN in the other end, the error of an interface that "
     "the port has in one end alone reaches it there alone",
     std::regex(R"([-+] set interface/status/vxlan/errorStatus/version2/quarl/lRError\[(\w+)\]/ipPortError)"
                R"(\[([^\]]+)\] '(.+)')"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const port = portLineOf(line.str(1), line.str(2));
         std::smatch vni;
         std::string const value = valueAt(ends.minus, port);
         if (!std::regex_search(value, vni, std::regex(R"('vni': (\d+),)")) || valueAt(ends.plus, port) != value) {
             return false;
         }
         // The errors that an end's interfaces report for the VLAN of the VNI's request.
         auto const errorsOfTheSvi = [&](End const& end) {
             std::set<std::string> errors;
             auto const request = mergedRequest(end, vni.str(1));
             if (!request || request->vlan.isNone()) return errors;
             std::string const svi = Mdl::concat("[Vlan", request->vlan, "] ");
             for (char const* const error : {"set ip/inputError/dynIpConfig/lr/ipIntfConfigError",
                                             "set interface/inputError/dynvlanintf/lr/vlanIntfConfigError"}) {
                 if (std::string const text = valueAt(end, error + svi); !text.empty()) errors.insert(text);
             }
             return errors;
         };
         return errorsOfTheSvi(ends.having(line.str(0))).contains(Mdl::concat("'", line.str(3), "'")) &&
                errorsOfTheSvi(ends.lacking(line.str(0))).empty() &&
                !ends.lacking(line.str(0)).vlansOf(vni.str(1)).empty();
     }},
    {"while an interface's error stands for a router's port, a conflict of the port's VNI that is withdrawn "
     "since leaves its text in the controller's record",
     std::regex(R"(- set interface/status/vxlan/errorStatus/version2/quarl/lRError\[(\w+)\]/ipPortError\[([^\]]+)\] )"
                R"('VNI conflict with source (\w+) for VNI (\d+)')"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const port = portLineOf(line.str(1), line.str(2));
         return ends.both([&](End const& end) { return end.has(port); }) &&
                ends.minus.has(Mdl::concat(interfacePortErrorLine, line.str(1), " ", line.str(2))) &&
                !conflictStands(ends.minus, line.str(1), line.str(2), line.str(3), line.str(4));
     }},
    {"of the controller's routers the one that came first is served: the routers' creation errors, the served "
     "one's port and MAC errors, and the router mode of the VTI, which holds while its status has a router's table",
     std::regex(R"([-+] (?:add|set) interface/status/vxlan/errorStatus/version2/quarl/lRError\[(\w+)\].*|)"
                R"([-+] set interface/status/eth/vxlan/vtiStatus\[(\w+)\]/controllerClientL3Mode (?:True|False))"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const lived = routerServedByErrors(ends.minus);
         std::string const fresh = routerServedByErrors(ends.plus);
         if (lived.empty() || fresh.empty() || lived == fresh) return false;
         bool const served = ends.both([](End const& end) {
             return hasActiveClient(end) && isServedInTheFirstVti(end, routerServedByErrors(end));
         });
         if (!served) return false;
         if (line.length(1)) {
             return line.str(0).find("]/lRCreationError ") != std::string::npos || line.str(1) == lived ||
                    line.str(1) == fresh;
         }
         std::string const vti = line.str(2);
         return ends.both([&](End const& end) {
             bool const hasTable = end.has(Mdl::concat("add vxlan/status/vxlanStatus[", vti, "]/zephiIpPortTable["));
             bool const routes = vtiShows(end, vti, "controllerClientMode True") && hasTable;
             return vtiShows(end, vti, routes ? "controllerClientL3Mode True" : "controllerClientL3Mode False");
         });
     }},
    {"of requests for one VNI that came in another order, the merge in force decides whether the router's "
     "conflicts with it: the VNI's error on the router's ports",
     std::regex(
         R"([-+] set interface/status/vxlan/errorStatus/version2/quarl/lRError\[(\w+)\]/ipPortError\[([^\]]+)\] )"
         R"('VNI conflict with source \w+ for VNI (\d+)')"),
     [](Ends const& ends, std::smatch const& line) {
         std::string const vni = line.str(3);
         std::string const port = portLineOf(line.str(1), line.str(2));
         auto const merged = [&](End const& end) { return mergedRequest(end, vni); };
         if (!merged(ends.minus) || !merged(ends.plus)) return false;
         if (mergeNamesTheRouter(*merged(ends.minus)) == mergeNamesTheRouter(*merged(ends.plus))) return false;
         return ends.both([&](End const& end) {
             std::string const error =
                 Mdl::concat("set ", routerErrors, line.str(1), "]/ipPortError[", line.str(2),
                             "] 'VNI conflict with source ", merged(end)->source(), " for VNI ", vni, "'");
             return end.has(port) && valueAt(end, port).find(Mdl::concat("'vni': ", vni, ",")) != std::string::npos &&
                    end.has(error) == !mergeNamesTheRouter(*merged(end));
         });
     }},
    {"of the controller's routers the one that came first is served, and none while the first in the "
     "directory is not a router: where its VNIs stand, and their records, which a router's ports and ARP "
     "entries fill",
     std::regex(placementLines + "|[-+] (?:add|set) vxlan/version2/vniStatusDir/vniStatusV2\\[\\d+\\].*"),
     [](Ends const& ends, std::smatch const& line) {
         if (servedRouters(ends.minus) == servedRouters(ends.plus)) return false;
         static std::regex const routerLine(R"(.*(?:/lr/|'source': 'lr'|zephiIpPortTable\[).*)");
         return std::regex_match(line.str(0), routerLine) ||
                routerVnis(ends.plus).contains(vniOfLine(ends.minus, line.str(0))) ||
                routerVnis(ends.plus).contains(vniOfLine(ends.plus, line.str(0))) ||
                uplinkVlans(ends.plus).contains(vlanOfLine(line.str(0)));
     }},
};

/// What a fresh start is compared on: how VNIs get their VLANs and interfaces, and what follows from
/// where a VNI stands, the router's ports and the VRFs' interfaces among it; the VTIs' modes and states,
/// the agent's entries as a client and as a source of the L2 RIB, the access lists, and what the
/// controller is told of errors. The uplinks' VLANs are the ports' own.
std::regex const comparedOutputs(
    R"([-+] (?:add|set) (?:bridging/input/internalvlan/config|bridging/internalvlan/status|)"
    R"(interface/status/eth/vxlan/vtiStatus\[\w+\]/(?:vlanToVniMap|(?:datapathLearning|controllerClientL3Mode|)"
    R"(controllerControlPlane|operStatus|linkStatus|controllerClientMode) )|)"
    R"(vxlan/clientDir/quarl\b|bridging/l2Rib/inputDir/quarl\b|acl/intf/config/|)"
    R"(interface/status/vxlan/errorStatus/version2/|bridging/input/dynvlan/vlan/(?:bfd|lr|evpn)/|)"
    R"(bridging/input/config/vxlan/switchIntfConfig\[\w+\]/trunkAllowedVlans|interface/input/dynvlanintf/(?!uplink/)|)"
    R"(ip6?/input/dynIpConfig/(?!uplink/)|l3/intf/input/dynL3Config/(?!uplink/)|)"
    R"(vxlan/status/vxlanStatus\[\w+\]/(?:zephiIpPortTable\[\w+\]/ipPortEntry|vlanToVtepList|vlanToLearnRestrict)|)"
    R"(vxlan/version2/(?:vniStatusDir|vtepStatusDir)/|vxlan/vrfToIntfMap/).*)");

/// The differences of a fresh start for which no reason is known.
Lines faultsOfAFreshStart(Lines differences, Ends const& ends) {
    std::erase_if(differences, [](std::string const& line) { return !std::regex_match(line, comparedOutputs); });
    // A VLAN that a fresh start asks for is held otherwise only by a source that asks for its VNI
    // still, or by an adoption, which keeps the source of the binding that it adopted. A mark is an
    // adoption's only where its source was neither asked for the VNI nor granted it since an adoption
    // could be made.
    auto const mayHold = [&](std::string const& source, std::string const& vni) {
        return (asks(ends.plus, source, vni) || mayBeAdopted(ends.minus, vni)) &&
               ends.both([&](End const& end) { return isDynamic(end, vni); });
    };
    auto const mayBeMarked = [&](std::string const& source, std::string const& vni) {
        return !ends.minus.has(askedSinceLineOf(vni, source));
    };
    return unexplained(withoutHeldAlike(differences, ends, mayHold, mayBeMarked), ends, keptByAFreshStart);
}

/// What an end shows a VTI to bind: the VLANs and VNIs of its status and of its configuration, and the
/// port and VLAN pairs that each controller source configures for it, as "source port vlan".
struct Claims {
    std::set<std::string> vlans, vnis, pairs;
    /// Of the status, the bindings of a source that is no dynamic one: a dynamic binding is on every VTI.
    std::set<std::string> ownVlans, ownVnis;

    /// Adds the VLANs, VNIs and pairs of other claims, as those of either end.
    void take(Claims const& others) {
        vlans.insert(others.vlans.begin(), others.vlans.end());
        vnis.insert(others.vnis.begin(), others.vnis.end());
        pairs.insert(others.pairs.begin(), others.pairs.end());
    }
};

Claims claimsOf(End const& end, std::string const& vti) {
    static std::regex const status(
        R"(set interface/status/eth/vxlan/vtiStatus\[(\w+)\]/vlanToVniMap\[(#?\d+)\] \{'vni': (\d+), 'source': '(\w*)'\})");
    static std::regex const config(R"(set interface/config/eth/vxlan/vtiConfig\[(\w+)\]/vlanToVniMap\[(\d+)\] (\d+))");
    static std::regex const controller(
        R"(set vxlancontroller/version2/dynVtepConfig/(\w+)/vtepConfig\[(\w+)\]/vlanToVniMap\[\{'port': '([^']*)', 'vlan': (\d+)\}\] (\d+))");
    Claims claims;
    for (std::string const& line : end.lines()) {
        std::smatch m;
        if (std::regex_match(line, m, status) && m[1] == vti) {
            claims.vlans.insert(m[2]);
            claims.vnis.insert(m[3]);
            if (!isSviSource(m.str(4))) {
                claims.ownVlans.insert(m[2]);
                claims.ownVnis.insert(m[3]);
            }
        } else if (std::regex_match(line, m, config) && m[1] == vti) {
            claims.ownVlans.insert(m[2]);
            claims.ownVnis.insert(m[3]);
        } else if (std::regex_match(line, m, controller) && m[2] == vti) {
            claims.ownVlans.insert(m[4]);
            claims.ownVnis.insert(m[5]);
            claims.pairs.insert(Mdl::concat(m.str(1), " ", m.str(3), " ", m.str(4)));
        }
    }
    claims.vlans.insert(claims.ownVlans.begin(), claims.ownVlans.end());
    claims.vnis.insert(claims.ownVnis.begin(), claims.ownVnis.end());
    return claims;
}

/// What a line of the host's language sets: the text after its last blank.
std::string valueOf(std::string const& line) {
    return line.substr(line.rfind(' ') + 1);
}

bool meet(std::set<std::string> const& some, std::set<std::string> const& others) {
    return std::ranges::any_of(some, [&](std::string const& one) { return others.contains(one); });
}

/// Whether a second VTI's own bindings, as they stand and as they are configured, take none of the first
/// VTI's VLANs or VNIs.
bool leavesTheFirstAlone(End const& end, std::string const& second) {
    Claims const first = claimsOf(end, "Vxlan1");
    Claims const other = claimsOf(end, second);
    return !meet(other.ownVlans, first.vlans) && !meet(other.ownVnis, first.vnis);
}

/// The differences of a fresh start that are of the first VTI alone while a second stands: the records of
/// the VNIs that only the first binds, the access lists of the VLANs that only it binds, and the errors of
/// the bindings that the controller configures for it alone.
Lines ofTheFirstAlone(Lines differences, Ends const& ends, std::string const& second) {
    Claims first, other;
    for (End const* end : {&ends.minus, &ends.plus}) {
        first.take(claimsOf(*end, "Vxlan1"));
        other.take(claimsOf(*end, second));
    }
    auto const onlyFirst = [](std::set<std::string> const& mine, std::set<std::string> const& its,
                              std::string const& one) { return mine.contains(one) && !its.contains(one); };
    static std::regex const record(R"([-+] (?:add|set) vxlan/version2/vniStatusDir/vniStatusV2\[(\d+)\].*)");
    static std::regex const acl(
        R"([-+] set acl/intf/config/input/vxlan/intfTypeConfig\[0\]/aclIntf\[0\]/intf\[Vlan(#?\d+)\] .*)");
    static std::regex const error(
        R"([-+] set interface/status/vxlan/errorStatus/version2/(\w+)/portError\[([^\]]*)\]/vlanVniError\[(\d+)\] .*)");
    std::erase_if(differences, [&](std::string const& line) {
        std::smatch m;
        if (std::regex_match(line, m, record)) return !onlyFirst(first.vnis, other.vnis, m[1]);
        if (std::regex_match(line, m, acl)) return !onlyFirst(first.vlans, other.vlans, m[1]);
        if (std::regex_match(line, m, error))
            return !onlyFirst(first.pairs, other.pairs, Mdl::concat(m.str(1), " ", m.str(2), " ", m.str(3)));
        return true;
    });
    return faultsOfAFreshStart(differences, ends);
}

/// What the switch's other agents and the controller do besides changing the agent's inputs.
enum class Others {
    behave,
    meddle,        // they tamper with the agent's outputs too, and it has only to survive
    allocateLate,  // the internal-VLAN allocator answers late
};

/// Each episode starts from the full switch and has a seed of its own, so it can be repeated alone.
class Churn : public FullSwitchTest {
protected:
    static constexpr unsigned stepsPerEpisode = 500;

    // Each turn of the agent notes what it asks for then, at the end of an episode too, where a
    // take-over or a start makes an adoption possible again.
    void settle() {
        FullSwitchTest::settle();
        noteRequestsAndGrants();
    }
    void run() {
        FullSwitchTest::run();
        noteRequestsAndGrants();
    }

    void runEpisodes(Others others) {
        unsigned const firstSeed = setting("CHURN_SEED", 1);
        unsigned const episodes = (setting("CHURN_STEPS", 30000) + stepsPerEpisode - 1) / stepsPerEpisode;
        for (unsigned seed = firstSeed; seed < firstSeed + episodes && !HasFailure(); ++seed) {
            // Ahead of the episode, since a crash leaves no chance afterwards.
            std::cout << "CHURN_SEED=" << seed << std::endl;
            runEpisode(Changes(seed), others, true);
            // Kept to one VTI, so that it ends as a fresh start does.
            if (!HasFailure()) runEpisode(Changes(seed), others, false);
        }
        if (HasFailure()) std::cout << "The last episode, from the full switch on:\n" << history_;
    }

    // Without this, the switch would soon be down and stay so. The claims that the episode began with come
    // back too, so that a change late in the episode still meets them.
    void repair() {
        history_ += "# all inputs of the full switch again\n";
        for (std::string const& line : inputs()) attempt(line);
        for (std::string const& line : claims_) apply(line);
    }

    /// Plays an episode's history again, as the churn printed it, from the full switch on, and
    /// expects what the end of an episode does.
    void replay(std::string const& history) {
        bringUp();
        askedSince_.clear();
        mlagRole_ = value("mlag/status/mlagState");
        // What the agent asks for is noted as the episode notes it, which a start forgets.
        playHistory(
            history, [this](std::string const& line) { apply(line); },
            [this](std::string const& line) { line == "# start" ? askedSince_.clear() : noteRequestsAndGrants(); });
        settle();
        expectAgreement();
        expectTheEndOfAFreshStart(secondVtis());
    }

private:
    void runEpisode(Changes changes, Others others, bool mayAddVtis) {
        bringUp();
        history_.clear();
        claims_.clear();
        askedSince_.clear();
        mlagRole_ = value("mlag/status/mlagState");
        bool const isLate = others == Others::allocateLate;
        auto const claim = [&](std::string const& line) {
            if (!changes.oneIn(2)) return;
            claims_.push_back(withFullPaths(line));
            apply(claims_.back());
        };
        if (isLate) std::ranges::for_each(sharedClaims, claim);
        if (!mayAddVtis) {
            for (Lines const* claims : {&ridingClaims, &routingClaims}) std::ranges::for_each(*claims, claim);
        }
        for (unsigned step = 0; step < stepsPerEpisode && !HasFailure(); ++step) {
            if (changes.oneIn(150)) {
                restart(changes, mayAddVtis);
            } else if (changes.oneIn(100)) {
                if (mayAddVtis) toggleSecondVti(changes);
            } else if (changes.oneIn(60)) {
                failOver(changes);
            } else if (changes.oneIn(40)) {
                moveVrfAndBack(changes, !changes.oneIn(3));
            } else if (changes.oneIn(40)) {
                repair();
            } else if (others == Others::meddle && changes.oneIn(10)) {
                meddle(changes);
            } else {
                change(changes, isLate);
            }
            if (isLate && changes.oneIn(2))
                answerLate(changes.random(), [this](std::string const& line) { apply(line); });
            if (isLate && !changes.oneIn(10)) {
                if (changes.oneIn(2)) {
                    history_ += "# run\n";
                    run();
                }
            } else if (isLate || changes.oneIn(2)) {
                history_ += "# settle\n";
                settle();
                if (others != Others::meddle) expectAgreement();
            }
            EXPECT_THAT(takeExceptions(), IsEmpty());
            takeLogs();
            noteRequestsAndGrants();
        }
        if (others != Others::meddle && !HasFailure()) {
            // A VRF that comes back before the allocator has answered is compared at once, most often with
            // a router's port on its VNI.
            moveVrfAndBack(changes, !changes.oneIn(4));
            // What a second VTI leaves behind is compared too: it goes at the end, at times after a restart.
            // One that leaves the first VTI's bindings alone may stay, and may come only now, and what it
            // does to the first's is compared then.
            auto standing = secondVtis();
            if (mayAddVtis && standing.empty() && !changes.oneIn(3)) {
                addSecondVti(changes, !changes.oneIn(3) ? "Vxlan0" : "Vxlan2");
                standing = secondVtis();
            }
            if (!standing.empty()) {
                if (changes.oneIn(3)) restart(changes, false);
                // Of two that stand, one goes first, so that the other may stay.
                bool const mayStay = changes.oneIn(2);
                if (mayStay && standing.size() > 1) {
                    std::string const going = standing[changes.random()() % standing.size()];
                    takeAwaySecondVti(changes, going);
                    std::erase(standing, going);
                }
                if (mayStay) {
                    history_ += "# settle\n";
                    settle();
                }
                if (!mayStay || !leavesTheFirstAlone(End(get()), standing.front())) {
                    for (std::string const& name : standing) takeAwaySecondVti(changes, name);
                }
            }
            history_ += "# settle\n";
            settle();
            expectAgreement();
            // The agent is made for one VTI: two can undo each other's entries, which one alone
            // does not show. Once the second has gone, the first has to be as if it had been alone.
            standing = secondVtis();
            history_ +=
                "# a fresh start on the same inputs" + (standing.empty() ? "" : ", with " + standing.front()) + "\n";
            expectTheEndOfAFreshStart(standing);
        }
    }

    /// A new agent on the same inputs alone ends as the one that lived through the episode, apart from
    /// what is kept on purpose; with a second VTI, in what is the first's alone.
    void expectTheEndOfAFreshStart(std::vector<std::string> const& others) {
        if (!others.empty()) return expectTheFirstVtiAsInAFreshStart(others.front());
        std::string const lived = byWhatVlansCarry(get()) + agentsOwn() + askedSince();
        // The new agent's, once it has started.
        std::string fresh = byWhatVlansCarry(freshStart());
        fresh += agentsOwn();
        Ends const ends{End(lived), End(fresh)};
        EXPECT_THAT(faultsOfAFreshStart(difference(lived, fresh), ends), IsEmpty());
    }

    /// While a second VTI stands that leaves the first's bindings alone, the first VTI's records, access
    /// lists and errors are as a fresh start of both makes them.
    // The VLANs are compared by their numbers: those of the first's records and lists are the operator's and
    // the controller's, and a dynamic VLAN that the second carries is no longer the first's alone.
    void expectTheFirstVtiAsInAFreshStart(std::string const& second) {
        std::string const lived = get() + agentsOwn() + askedSince();
        std::string fresh = freshStart();
        fresh += agentsOwn();
        Ends const ends{End(lived), End(fresh)};
        EXPECT_THAT(ofTheFirstAlone(difference(lived, fresh), ends, second), IsEmpty());
    }

    /// What the agent keeps to itself and the comparison needs.
    std::string agentsOwn() const { return agentsOwnRequests() + agentsOwnPortErrors(); }

    /// What the lived end needs of its history besides: the VNIs that are no longer to be adopted.
    std::string askedSince() const {
        std::string lines;
        for (auto const& [vni, source] : askedSince_) lines += askedSinceLineOf(vni, source) + '\n';
        return lines;
    }

    /// Notes the VNIs that the agent asks for or is granted now, since a change of the MLAG role too.
    void noteRequestsAndGrants() {
        if (std::string const role = value("mlag/status/mlagState"); role != mlagRole_) {
            askedSince_.clear();
            mlagRole_ = role;
        }
        static std::regex const request(
            R"(set bridging/(?:input/internalvlan/config/config|internalvlan/status/status))"
            R"(\[\{'key': '(\d+)', 'source': '(\w+)'\}\] .*)");
        for (std::string const& line :
             linesOf(get("bridging/input/internalvlan/config/config") + get("bridging/internalvlan/status/status"))) {
            if (std::smatch m; std::regex_match(line, m, request)) askedSince_.emplace(m.str(1), m.str(2));
        }
    }

    /// The ports of the served router for which its interfaces report an error, which `get` does not show.
    std::string agentsOwnPortErrors() const {
        std::string lines;
        auto const& routers = agent().logicalRouterSm();
        for (auto const& errors : {routers->errorStatusFromIp(), routers->errorStatusFromVlan()}) {
            if (!errors) continue;
            for (auto const& [router, record] : errors->lRError()) {
                for (auto const& [address, text] : record->ipPortError()) {
                    if (!text.empty()) lines += Mdl::concat(interfacePortErrorLine, router, " ", address, "\n");
                }
            }
        }
        return lines;
    }

    /// The requests of the VRFs in the agent's own table and the merged ones, which `get` does not
    /// show: of several VRFs that a VTI maps to one VNI, one has the request, as they came; and the
    /// SVI is to be that of the merged request.
    std::string agentsOwnRequests() const {
        std::string lines;
        for (auto const& [vni, request] : agent().evpnCliVniConfig()->vniSviInfo()) {
            lines += Mdl::concat(vrfRequestLine, Mdl::valueToStrep(request), "\n");
        }
        for (auto const& [vni, request] : agent().pendingVniMap()->config()) {
            lines += Mdl::concat(mergedRequestLine, Mdl::valueToStrep(request), "\n");
        }
        return lines;
    }

    /// The VTIs besides the first whose configuration stands.
    std::vector<std::string> secondVtis() {
        std::vector<std::string> names;
        for (char const* name : {"Vxlan0", "Vxlan2"}) {
            if (!get(entitiesOf(name)[0]).empty()) names.emplace_back(name);
        }
        return names;
    }

    void apply(std::string const& line) {
        if (attempt(line)) history_ += line + '\n';
    }

    /// The lines of `get` that set a value at or under the path.
    Lines setLinesOf(std::string const& path) {
        Lines lines = linesOf(get(path));
        std::erase_if(lines, [](std::string const& line) { return !line.starts_with("set "); });
        return lines;
    }

    /// `byOthersOnly` leaves the grants to the allocator alone.
    void change(Changes& changes, bool byOthersOnly = false) {
        if (changes.oneIn(5)) return apply(changes.pick(inputs()));
        std::string line = changes.lineFrom(changes.pick(Changes::patterns()));
        while (byOthersOnly && line.find("bridging/internalvlan/status") != std::string::npos) {
            line = changes.lineFrom(changes.pick(Changes::patterns()));
        }
        apply(line);
    }

    void restart(Changes& changes, bool mayAddVtis) {
        // The allocator may take a grant back just before, and no turn of the agent hears of it.
        if (changes.oneIn(3)) takeBackAGrant(changes);
        if (changes.oneIn(3)) apply("stop");
        history_ += "# crash\n";
        crash();
        while (!changes.oneIn(5)) {
            if (mayAddVtis && changes.oneIn(10)) {
                toggleSecondVti(changes);
            } else {
                change(changes);
            }
        }
        history_ += script("echo start\nstart");
        askedSince_.clear();
    }

    /// The MLAG role changes, and in the same turn the allocator takes a grant back and the peer gives a
    /// VNI a VLAN, as they do when the pair fails over.
    void failOver(Changes& changes) {
        apply(changes.oneIn(2) ? "set mlag/status/mlagState 4" : "set mlag/status/mlagState 3");
        takeBackAGrant(changes);
        apply(changes.lineFrom("set mlag/vxlan/status/vniToDynVlanMap[$vni] $granted"));
    }

    /// The allocator takes back one of its grants, of any VLAN or of one of `vlans`, whether or not it is
    /// still asked for.
    void takeBackAGrant(Changes& changes, std::set<std::string> const& vlans = {}) {
        Lines grants = setLinesOf("bridging/internalvlan/status");
        if (!vlans.empty()) {
            std::erase_if(grants, [&](std::string const& grant) { return !vlans.contains(valueOf(grant)); });
        }
        if (grants.empty()) return;
        std::string const& grant = changes.pick(grants);
        apply("del" + grant.substr(3, grant.rfind(' ') - 3));
    }

    /// A VRF moves to another VNI, or to none, or goes while another VRF asks for its VNI; and after a turn
    /// or two, before the allocator has answered, it comes back to its VNI. With `portFirst`, a router's port
    /// that is local only through another source's binding comes on that VNI first.
    void moveVrfAndBack(Changes& changes, bool portFirst) {
        Lines vrfs = setLinesOf(withFullPaths("@vti/vrfToVniMap"));
        // Most of all one on the VNI of a router's port, whose locality may depend on it, or, for a port to
        // come, one that its own grant carries.
        std::set<std::string> const ported =
            portFirst ? vnisBoundFor("evpn") : routerVnis(End(get("vxlancontroller/version2/logicalRouter")));
        if (std::ranges::any_of(vrfs, [&](std::string const& vrf) { return ported.contains(valueOf(vrf)); }) &&
            !changes.oneIn(3)) {
            std::erase_if(vrfs, [&](std::string const& vrf) { return !ported.contains(valueOf(vrf)); });
        }
        if (vrfs.empty()) return change(changes);
        std::string const& vrf = changes.pick(vrfs);
        std::string const path = vrf.substr(4, vrf.rfind(' ') - 4);
        std::string const vni = valueOf(vrf);
        if (portFirst) {
            // On the switch's inputs as they were, so that the port is local and its router served.
            repair();
            apply(withFullPaths("set @router/createLocalIpPortsOnly True"));
            apply(withFullPaths(Mdl::concat("set @router/ipPort[10.1.0.1/24] {'ip': '10.1.0.1/24', 'mac': ",
                                            "'02:00:00:00:00:99', 'vni': ", vni, ", 'vtep': '10.0.0.1'}")));
            history_ += "# settle\n";
            settle();
        }
        if (changes.oneIn(2)) {
            apply(changes.lineFrom("set " + path + " $orNoVni"));
        } else {
            apply(changes.lineFrom(withFullPaths("set @vti/vrfToVniMap['$vrf'] ")) + vni);
            apply("del " + path);
        }
        for (bool more = true; more; more = changes.oneIn(2)) {
            history_ += "# run\n";
            run();
        }
        apply("set " + path + " " + vni);
    }

    /// The entities of a VTI: its configuration, its flooding and learning, and its counters.
    static std::array<std::string, 3> entitiesOf(std::string const& name) {
        return {withFullPaths("@vtis") + "[" + name + "]", "vxlan/config/vxlanConfig[" + name + "]",
                "vxlan/counterconfig/vxlanCounterConfig[" + name + "]"};
    }

    // A second VTI sorts before the first or after it, which decides whose status holds the router. It
    // comes whole, sometimes with the other in the same turn, and goes whole; or one of its entities
    // goes alone or comes back; or it changes its source, its state or its bindings.
    void toggleSecondVti(Changes& changes) {
        std::string const name = changes.oneIn(2) ? "Vxlan0" : "Vxlan2";
        auto const entities = entitiesOf(name);
        auto const has = [&](std::string const& path) { return !get(path).empty(); };
        if (std::ranges::none_of(entities, has)) {
            addSecondVti(changes, name);
            std::string const other = name == "Vxlan0" ? "Vxlan2" : "Vxlan0";
            if (changes.oneIn(3) && std::ranges::none_of(entitiesOf(other), has)) addSecondVti(changes, other);
            return;
        }
        if (changes.oneIn(2)) {
            if (changes.oneIn(2)) takeBackAGrant(changes, ownVlansOf(name));
            for (std::string const& entity : entities) {
                if (has(entity)) apply("del " + entity);
            }
            return;
        }
        std::string const& config = entities[0];
        if (has(config) && changes.oneIn(3)) {
            if (changes.oneIn(2)) return rebindSecondVti(changes, name);
            if (changes.oneIn(2)) return apply(changes.lineFrom("set " + config + "/enabledStateLocal $flag"));
            return apply(changes.oneIn(2) ? "set " + config + "/srcIpIntf 'Loopback0'" : sourcedFromItsOwn(config));
        }
        std::string const& entity = entities[changes.random()() % entities.size()];
        if (has(entity)) {
            if (entity == config && changes.oneIn(2)) takeBackAGrant(changes, ownVlansOf(name));
            apply("del " + entity);
            return;
        }
        if (entity == config) return configureSecondVti(changes, name);
        apply("add " + entity);
    }

    /// It binds the first VTI's VLAN to a VNI of its own, or takes that binding back; or it binds on a VLAN
    /// of its own the VNI of a pair that the controller configures for it, which displaces that pair; or it
    /// takes one of the first VTI's dynamic VLANs.
    void rebindSecondVti(Changes& changes, std::string const& name) {
        std::string const config = entitiesOf(name)[0];
        if (changes.oneIn(3)) {
            takeADynamicVlanOfTheFirst(changes, name);
            return;
        }
        if (changes.oneIn(3)) {
            Lines const pairs = setLinesOf(withFullPaths("@sources/quarl/vtepConfig[") + name + "]/vlanToVniMap");
            if (!pairs.empty()) {
                return apply("set " + config + "/vlanToVniMap[1002] " + valueOf(changes.pick(pairs)));
            }
        }
        apply(changes.oneIn(2) ? "set " + config + "/vlanToVniMap[10] 10030" : "del " + config + "/vlanToVniMap[10]");
    }

    /// Its configuration goes, and each of its other entities, or not; at times the allocator takes back
    /// just before, in the same turn, the grant of a VLAN that it bound. At times it takes back its binding
    /// of the first VTI's VLAN before, or takes one of the first's dynamic VLANs a turn before.
    void takeAwaySecondVti(Changes& changes, std::string const& name) {
        auto const entities = entitiesOf(name);
        if (get(entities[0]).empty()) return;
        if (std::string const binding = entities[0] + "/vlanToVniMap[10]"; !get(binding).empty() && changes.oneIn(2)) {
            apply("del " + binding);
            history_ += "# settle\n";
            settle();
        }
        // The grant taken back is most often that of the first VTI's VLAN that it has just bound.
        std::string taken;
        if (!changes.oneIn(3)) {
            taken = takeADynamicVlanOfTheFirst(changes, name);
            history_ += "# run\n";
            run();
        }
        if (!changes.oneIn(3)) takeBackAGrant(changes, taken.empty() ? ownVlansOf(name) : std::set{taken});
        apply("del " + entities[0]);
        for (std::string const& entity : {entities[1], entities[2]}) {
            if (!changes.oneIn(3)) apply("del " + entity);
        }
    }

    /// The VNIs that the first VTI binds for a dynamic source.
    std::set<std::string> vnisBoundFor(std::string const& source) {
        std::regex const binding(
            Mdl::concat(R"(set \S+/vlanToVniMap\[\d+\] \{'vni': (\d+), 'source': ')", source, "'}"));
        std::set<std::string> vnis;
        for (std::string const& line : setLinesOf("interface/status/eth/vxlan/vtiStatus[Vxlan1]/vlanToVniMap")) {
            if (std::smatch m; std::regex_match(line, m, binding)) vnis.insert(m.str(1));
        }
        return vnis;
    }

    /// The VLANs that a VTI binds of its own, statically or through the controller.
    std::set<std::string> ownVlansOf(std::string const& name) { return claimsOf(End(get()), name).ownVlans; }

    /// It binds one of the first VTI's dynamic VLANs to a VNI, statically or through the controller, and
    /// returns that VLAN; none where the first has no dynamic VLAN.
    std::string takeADynamicVlanOfTheFirst(Changes& changes, std::string const& name) {
        static std::regex const dynamic(R"(set \S+/vlanToVniMap\[(\d+)\] \{'vni': \d+, 'source': '(?:bfd|lr|evpn)'\})");
        std::vector<std::string> vlans;
        for (std::string const& line : setLinesOf("interface/status/eth/vxlan/vtiStatus[Vxlan1]/vlanToVniMap")) {
            if (std::smatch m; std::regex_match(line, m, dynamic)) vlans.push_back(m.str(1));
        }
        if (vlans.empty()) return {};
        std::string const vlan = changes.pick(vlans);
        if (changes.oneIn(2)) {
            apply(changes.lineFrom(Mdl::concat("set ", entitiesOf(name)[0], "/vlanToVniMap[", vlan, "] $vni")));
            return vlan;
        }
        std::string const controller = withFullPaths("@sources/quarl/vtepConfig[") + name + "]";
        if (get(controller).empty()) apply("add " + controller);
        apply(changes.lineFrom(
            Mdl::concat("set ", controller, "/vlanToVniMap[{'port': 'Ethernet1', 'vlan': ", vlan, "}] $vni")));
        return vlan;
    }

    void addSecondVti(Changes& changes, std::string const& name) {
        auto const entities = entitiesOf(name);
        // The configuration comes first or last.
        bool const configFirst = changes.oneIn(2);
        if (configFirst) configureSecondVti(changes, name);
        apply("add " + entities[1]);
        apply("add " + entities[2]);
        if (!configFirst) configureSecondVti(changes, name);
    }

    /// Takes Loopback1 at an address of its own as the VTI's source, and returns the line that does.
    std::string sourcedFromItsOwn(std::string const& config) {
        if (get(withFullPaths("@ip[Loopback1]")).empty()) apply(withFullPaths("add @ip[Loopback1]"));
        apply(withFullPaths("set @ip[Loopback1]/activeAddrWithMask '10.0.0.5/32'"));
        return "set " + config + "/srcIpIntf 'Loopback1'";
    }

    // It may have no source yet. Its bindings overlap the first VTI's, at times on one of the first's dynamic
    // VLANs, or are of VLANs and VNIs of its own,
    // at times one VNI on two of its VLANs; a router port may be at its own address, and the controller may
    // configure it, with a BFD VNI of its own.
    void configureSecondVti(Changes& changes, std::string const& name) {
        std::string const config = entitiesOf(name)[0];
        apply("add " + config);
        if (!changes.oneIn(4)) {
            apply(changes.oneIn(2) ? "set " + config + "/srcIpIntf 'Loopback0'" : sourcedFromItsOwn(config));
        }
        apply(changes.lineFrom("set " + config + "/controllerClientMode $flag"));
        bool const ofItsOwn = changes.oneIn(2);
        if (ofItsOwn) {
            apply("set " + config + "/vlanToVniMap[40] 10030");
            if (changes.oneIn(2)) apply("set " + config + "/vlanToVniMap[50] 10030");
        } else {
            if (changes.oneIn(2)) apply("set " + config + "/vlanToVniMap[10] 10010");
            std::string const line = changes.lineFrom("set " + config + "/vlanToVniMap[$vlan] $vni");
            apply(line);
            if (changes.oneIn(3)) apply(changes.lineFrom("set " + config + "/vlanToVniMap[$vlan] ") + valueOf(line));
            if (changes.oneIn(3)) apply(changes.lineFrom("set " + config + "/vlanToVniMap[$granted] $vni"));
            if (changes.oneIn(3)) takeADynamicVlanOfTheFirst(changes, name);
        }
        if (changes.oneIn(2)) {
            apply(
                changes.lineFrom(withFullPaths("set @router/ipPort[10.6.0.1/24] {'ip': '10.6.0.1/24', 'mac': '$mac', "
                                               "'vni': $vni, 'vtep': '10.0.0.5'}")));
        }
        if (changes.oneIn(3)) {
            std::string const controller = withFullPaths("@sources/quarl/vtepConfig[") + name + "]";
            apply("add " + controller);
            apply(ofItsOwn ? "set " + controller + "/vlanToVniMap[{'port': 'Ethernet1', 'vlan': 60}] 10040"
                           : changes.lineFrom("set " + controller +
                                              "/vlanToVniMap[{'port': 'Ethernet1', 'vlan': $vlan}] $vni"));
            if (changes.oneIn(2)) apply(changes.lineFrom("set " + controller + "/bfdVni $orNoVni"));
        }
    }

    void meddle(Changes& changes) {
        if (changes.oneIn(5)) return apply(changes.lineFrom("bridging/config/vidToFidMap[$vlan] => $fid"));
        std::string const line = changes.pick(linesOf(get()));
        // Wherever the path ends, one of these cuts is there, and the host refuses the others.
        for (auto end = line.size(); end != std::string::npos && end > 3; end = line.rfind(' ', end - 1)) {
            apply("del" + line.substr(3, end - 3));
        }
    }

    void expectAgreement() {
        auto const vtis = agent().vniToVlanMaps()->vtiVniToVlanMap();
        if (vtis.size() != 1 || agent().vtiStatusDir()->vtiStatus().size() != 1) return;
        auto const [intf, reverse] = vtis.front();
        expectReverseMapsAgree(*vtiStatus(intf), *reverse);
        expectHostsAreLearned(*reverse);
        for (char const* source : {"bfd", "lr", "evpn"}) expectSvisAreRequested(source, *vtiStatus(intf));
        expectGrantsInForceAreServed(*vtiStatus(intf));
    }

    /// The VLANs and VNIs that the operator or the controller binds, whether a binding stands or not,
    /// and the VLAN of the MLAG peer link's interface. A dynamic binding gives way to any of them.
    std::pair<std::set<Bridging::VlanIdOrNone>, std::set<Vxlan::VniOrNone>> explicitClaims(Wirekit::IntfId intf) const {
        std::set<Bridging::VlanIdOrNone> vlans;
        if (auto const peerLink = mlagConfig()->localInterface()) vlans.insert(Bridging::vlanOf(*peerLink));
        std::set<Vxlan::VniOrNone> vnis;
        if (auto const config = vtiConfig(intf)) {
            for (auto const& [vlan, vni] : config->vlanToVniMap()) {
                vlans.insert(vlan);
                vnis.insert(vni);
            }
        }
        for (auto const& [name, entity] : at<Mdl::Dir>("vxlancontroller/version2/dynVtepConfig")->entityRef()) {
            auto const source = Mdl::dynamicCast<VxlanController::VtepConfigDirV2>(entity);
            auto const config = source ? source->vtepConfig(Mdl::concat(intf)) : nullptr;
            if (!config) continue;
            for (auto const& [pair, vni] : config->vlanToVniMap()) {
                vnis.insert(vni);
                vlans.insert(pair.vlan);
                // An MLAG interface stands for its member port.
                auto port = Wirekit::IntfId::parse(pair.port);
                if (port && Wirekit::MlagIntfId::isMlagIntfId(*port))
                    port = mlagMember(*port, mlagStatus(), mlagConfig());
                auto const switchport = port ? bridgingConfig()->switchIntfConfig(*port) : nullptr;
                if (switchport) vlans.insert(switchport->switchportModeAndNativeVlan().nativeVlan);
            }
        }
        return {vlans, vnis};
    }

    // A VNI on two VLANs of the dynamic map is refused on both.
    void expectGrantsInForceAreServed(Vxlan::VtiStatus const& status) const {
        auto const requests = at<Bridging::InternalVlanConfigDir>("bridging/input/internalvlan/config");
        auto const grants = at<Bridging::InternalVlanStatusDir>("bridging/internalvlan/status");
        auto const [claimedVlans, claimedVnis] = explicitClaims(status.intfId());
        for (auto const& [vni, svi] : agent().pendingVniMap()->config()) {
            Bridging::InternalVlanKeySourcePair const request{vni.stringValue(), svi.source()};
            auto const vlan = grants->status(request);
            if (!requests->config(request) || vlan.isNone()) continue;
            if (claimedVlans.contains(vlan) || claimedVnis.contains(vni)) continue;
            // Of two VNIs that the allocator gives one VLAN, one goes without.
            auto const isGranted = [&](auto const& grant) { return grant.second == vlan; };
            if (std::ranges::count_if(grants->status(), isGranted) > 1) continue;
            // Of two VNIs to which the MLAG peer gives one VLAN, the one that had it as a secondary keeps it,
            // adopted with a mark, whatever the allocator grants the other.
            auto const peer = at<Mlag::VxlanStatus>("mlag/vxlan/status");
            Vxlan::VniSourcePair const holder = status.vlanToVniMap(VlanId(vlan));
            if (!holder.vni.isNone() && holder.vni != vni && peer->vniToDynVlanMap(vni) == vlan &&
                peer->vniToDynVlanMap(Vni(holder.vni)) == vlan &&
                requests->preferred({holder.vni.stringValue(), holder.source}) == vlan) {
                continue;
            }
            EXPECT_EQ(status.vlanToVniMap(VlanId(vlan)).vni, vni) << "the grant of " << request << " does not carry it";
            if (!svi.hasSvi) continue;
            auto const interfaces = at<Interface::VlanIntfConfigDir>("interface/input/dynvlanintf/" + svi.source());
            EXPECT_TRUE(interfaces->intfConfig(Bridging::sviOf(VlanId(vlan)))) << request << " has no SVI";
        }
        std::map<Vxlan::VniOrNone, VlanId> vlanOf;
        for (auto const& [vlan, binding] : agent().dynVlanToVniMap()->vlanToVniMap()) {
            auto const [other, isFirst] = vlanOf.emplace(binding.vni, vlan);
            EXPECT_TRUE(isFirst) << "VNI " << binding.vni << " stands on VLANs " << other->second << " and " << vlan;
        }
    }

    void expectReverseMapsAgree(Vxlan::VtiStatus const& status, Vxlan::VniToVlanMap const& reverse) const {
        std::vector<std::pair<Vni, Bridging::VlanIdOrNone>> bound;
        for (auto const& [vlan, binding] : status.vlanToVniMap()) bound.emplace_back(Vni(binding.vni), vlan);
        std::ranges::sort(bound);
        EXPECT_THAT(reverse.vniToVlanMap(), ElementsAreArray(bound));
        for (Vni const vni : {0, 5001, 5002, 5003, 5004, 5005, 10010, 10020, 16777215}) {
            EXPECT_EQ(agent().vtiSmUtils()->hasVni(vni), reverse.vniToVlanMap(vni)) << "VNI " << vni;
        }
    }

    void expectHostsAreLearned(Vxlan::VniToVlanMap const& reverse) const {
        for (auto const& [vni, record] : agent().vniStatusDirV2()->vniStatusV2()) {
            auto const vlan = reverse.vniToVlanMap(vni);
            ASSERT_FALSE(vlan.isNone()) << "VNI " << vni << " is published but not bound";
            auto const fdb = agent().ramtabBridgingStatus()->fdbStatus(vlan.value());
            for (Wirekit::EthAddr const mac : record->macVtepTable().keys()) {
                bool const isRoutable =
                    mac == bridgingConfig()->bridgeMacAddr() || mac == agent().fhrpAnygwMacStatus()->anygwVirtualMac();
                EXPECT_TRUE(isRoutable || (fdb && fdb->learnedHost().contains(mac)))
                    << mac << " is published in VNI " << vni << " but not learned in VLAN " << vlan;
            }
        }
    }

    void expectSvisAreRequested(std::string const& source, Vxlan::VtiStatus const& status) const {
        auto const expectRequest = [&](Wirekit::IntfId svi) {
            auto const vni = status.vlanToVniMap(VlanId(Bridging::vlanOf(svi))).vni;
            EXPECT_TRUE(!vni.isNone() && agent().pendingVniMap()->config(Vni(vni)).source() == source)
                << "nothing of " << source << " asks for " << svi;
        };
        auto const interfaces = at<Interface::VlanIntfConfigDir>("interface/input/dynvlanintf/" + source);
        std::ranges::for_each(interfaces->intfConfig().keys(), expectRequest);
        std::ranges::for_each(at<Ip::Config>("ip/input/dynIpConfig/" + source)->ipIntfConfig().keys(), expectRequest);
    }

    std::string history_;
    /// The lines with which the episode began, besides the full switch.
    Lines claims_;
    /// The VNIs that the agent has asked for or been granted since it last started or the switch last
    /// changed its MLAG role, which ends an adoption that the start or the take-over made.
    std::set<std::pair<std::string, std::string>> askedSince_;  // VNIs and their sources
    std::string mlagRole_;
};

TEST_F(Churn, LeavesTheOutputsInAgreement) {
    runEpisodes(Others::behave);
}

TEST_F(Churn, WithMeddlingInItsOutputsDoesNotStopTheAgent) {
    runEpisodes(Others::meddle);
}

TEST_F(Churn, ServesEveryGrantInForceHoweverLateTheAllocatorAnswers) {
    runEpisodes(Others::allocateLate);
}

// In each, a port is local because of a binding that its own request then disturbs.
TEST_F(Churn, APortThatDependsOnAnothersBindingComesToRest) {
    for (char const* scene : {R"(set mlag/status/mlagState 4
                                 set @router/ipPort[10.3.0.1/24] {'ip': '10.3.0.1/24', 'vni': 5003, 'vtep': '10.0.0.1'})",
                              R"(set @vti/vlanToVniMap[1001] 7000
                                 add @vtis[Vxlan2]
                                 add vxlan/config/vxlanConfig[Vxlan2]
                                 add vxlan/counterconfig/vxlanCounterConfig[Vxlan2]
                                 set @rib[5001] {'table': 'evpnrib', 'vni': 5001, 'hasSvi': True}
                                 set @router/ipPort[10.1.0.1/24] {'ip': '10.1.0.1/24', 'vni': 5001, 'vtep': '10.0.0.1'})"}) {
        bringUp();
        script(withFullPaths("set @router/createLocalIpPortsOnly True"));
        for (std::string const& line : linesOf(scene)) script(withFullPaths(line));
        settle();
        EXPECT_FALSE(Mdl::ActivityFacility::turn(0.0)) << scene;
    }
}

// The router's request wins over the RIB's, whose binding alone makes the port local. Served on the
// router's own VLAN, the port would go again, and the request with it.
TEST_F(Churn, APortThatDependsOnTheBindingOfARequestThatItBeatsIsServedOnThatVlan) {
    bringUp();
    for (std::string const& line : linesOf(R"(set mlag/status/mlagState 0
                                               set @router/createLocalIpPortsOnly True
                                               set @rib[5002] {'table': 'evpnrib', 'vni': 5002, 'priority': 2, 'hasSvi': True, 'sviIp': ['2001:db8::1/64']}
                                               set @router/ipPort[10.2.0.9/24] {'ip': '10.2.0.9/24', 'vni': 5002, 'vtep': '10.0.0.1'})")) {
        script(withFullPaths(line));
    }
    settle();
    EXPECT_FALSE(Mdl::ActivityFacility::turn(0.0));
    EXPECT_THAT(value("vxlan/status/vxlanStatus[Vxlan1]/zephiIpPortTable[r1]/ipPortEntry[10.2.0.9/24]"),
                HasSubstr("'forLocalConfig': True"));
    EXPECT_EQ(value("interface/status/eth/vxlan/vtiStatus[Vxlan1]/vlanToVniMap[1002]"),
              "{'vni': 5002, 'source': 'evpn'}");
    EXPECT_EQ(value("ip/input/dynIpConfig/lr/ipIntfConfig[Vlan1002]/virtualAddrWithMask"), "'10.2.0.9/24'");
}

// The port is local only while BFD's binding carries its VNI. Once BFD asks for the VNI no more, the
// port is not local, and nothing stays of what its VNI had.
TEST_F(Churn, APortThatIsLocalThroughAnothersBindingStopsBeingSoWhenThatSourceStopsAsking) {
    std::string const port = "vxlan/status/vxlanStatus[Vxlan1]/zephiIpPortTable[r1]/ipPortEntry[10.53.0.1/24]";
    for (char const* end : {"set @controller/bfdVni 16777216", "del @controller"}) {
        SCOPED_TRACE(end);
        bringUp();
        // Without MLAG, the VNI's VLAN need not be one that the pair shares.
        script("set mlag/status/mlagState 0");
        script(withFullPaths("set @router/createLocalIpPortsOnly True"));
        script(
            withFullPaths("set @router/ipPort[10.53.0.1/24] {'ip': '10.53.0.1/24', 'vni': 5300, 'vtep': '10.0.0.1'}"));
        settle();
        EXPECT_THAT(value(port), HasSubstr("'forLocalConfig': False"));
        script(withFullPaths("set @controller/bfdVni 5300"));
        settle();
        EXPECT_THAT(value(port), HasSubstr("'forLocalConfig': True"));
        EXPECT_THAT(get("ip/input/dynIpConfig/lr"), HasSubstr("virtualAddrWithMask '10.53.0.1/24'"));

        script(withFullPaths(end));
        settle();
        EXPECT_THAT(value(port), HasSubstr("'forLocalConfig': False"));
        EXPECT_THAT(get("ip/input/dynIpConfig/lr"), Not(HasSubstr("10.53.0.1")));
        EXPECT_THAT(get("bridging/input/internalvlan/config"), Not(HasSubstr("'5300'")));
        EXPECT_THAT(get("interface/status/eth/vxlan/vtiStatus[Vxlan1]/vlanToVniMap"), Not(HasSubstr("5300")));
    }
}

// Histories that the churn found, shortened.
TEST_F(Churn, EndsAsAFreshStartAfterTheSequencesThatItFound) {
    for (char const* history : {
             // A VTI that sorts first takes the router and its request with it.
             R"(add vxlan/config/vxlanConfig[Vxlan0]
                add vxlan/counterconfig/vxlanCounterConfig[Vxlan0]
                add @vtis[Vxlan0]
                set @vtis[Vxlan0]/controllerClientMode True
                del @vtis[Vxlan0])",
             // An adoption's mark outlives the binding that the operator's takes the place of.
             R"(set @rib[5004] {'table': 'evpnrib', 'vni': 5004, 'priority': 9, 'hasSvi': True, 'sviIp': ['0.0.0.0/0']}
                # crash
                # start
                set mlag/status/mlagState 4
                # settle
                # all inputs of the full switch again
                set @vti/srcIpIntf 'Vlan1004'
                # settle
                set @vti/srcIpIntf 'Loopback0'
                set @vti/vlanToVniMap[1004] 10020)",
             // With data-path learning on, the anycast VTEP address made the anycast MAC a routable one.
             R"(set routing/fhrp/vrMacStatus/anygwVirtualMac '02:00:00:00:00:99'
                set @ip[Vlan10]/useVirtualAddr True
                set @controller/dataPathLearning True
                # settle
                set @ip[Loopback0]/activeSecondaryWithMask[10.0.0.9/32] True)",
             // The allocator gives the router's VNI a VLAN of its own choice, not the one that a fresh start
             // gets, which has a configuration and whose interface reports an error for the port's address.
             R"(del vxlan/counterconfig/vxlanCounterConfig[Vxlan1]
                set bridging/internalvlan/status/status[{'key': '5004', 'source': 'lr'}] 1014
                set mlag/status/mlagState 0
                add vxlan/counterconfig/vxlanCounterConfig[Vxlan1])",
             // An adoption's mark outlives its source's request, once the VNI stands on a grant.
             R"(set @vti/vlanToVniMap[1002] 10020
                set @rib[5004] {'table': 'evpnrib', 'vni': 5004, 'priority': 9, 'hasSvi': True, 'sviIp': ['0.0.0.0/0']}
                set mlag/status/mlagState 4
                # settle
                # all inputs of the full switch again
                set @vti/srcIpIntf 'Vlan1004'
                # settle
                set @vti/vlanToVniMap[1004] 10020)",
             // On leaving the secondary role the switch adopts the peer's VLAN, with a mark alone, for the
             // RIB's request that the router's port gave way to there; the port is local on the adoption.
             R"(set @router/createLocalIpPortsOnly True
                set @rib[5004] {'table': 'evpnrib', 'vni': 5004, 'priority': 4, 'hasSvi': True, 'vrf': 'default'}
                del @sources/quarl
                # run
                set mlag/status/mlagState 4
                set mlag/status/mlagState 6)",
             // The router's request, granted the VLAN of BFD's adoption, takes the binding over; once it goes,
             // BFD asks for a VLAN of its own and the port is local on that.
             R"(set mlag/status/mlagState 4
                # settle
                # all inputs of the full switch again
                set @router/ipPort[10.3.0.1/24] {'ip': '10.3.0.1/24', 'vni': 5003, 'vtep': '10.0.0.1'}
                set @router/createLocalIpPortsOnly True)",
             // A client VTI that sorts first goes as the switch leaves the secondary role: the RIB's request,
             // which the router's had outranked there, holds the adoption, whose binding it names.
             R"(del @sources/quarl
                add @sources/quarl Mdl::Dir
                add vxlan/config/vxlanConfig[Vxlan0]
                add vxlan/counterconfig/vxlanCounterConfig[Vxlan0]
                add @vtis[Vxlan0]
                set @vtis[Vxlan0]/controllerClientMode True
                set @rib[5004] {'table': 'evpnrib', 'vni': 5004, 'priority': 4, 'hasSvi': True, 'sviIp': ['2001:db8::1/64']}
                set mlag/status/mlagState 4
                # settle
                # all inputs of the full switch again
                set @router/createLocalIpPortsOnly True
                del @vtis[Vxlan0])",
             // The grant of a VLAN that a VTI sorting first binds to another VNI goes in the turn in which
             // that VTI goes; the VNI that the first VTI carries on the VLAN asks for it again.
             R"(add vxlan/config/vxlanConfig[Vxlan0]
                add vxlan/counterconfig/vxlanCounterConfig[Vxlan0]
                add @vtis[Vxlan0]
                set @vtis[Vxlan0]/vlanToVniMap[1002] 10010
                # run
                del bridging/internalvlan/status/status[{'key': '5002', 'source': 'evpn'}]
                del @vtis[Vxlan0])",
         }) {
        SCOPED_TRACE(history);
        replay(history);
    }
}

// The text of a VNI conflict that an interface's error keeps in the controller's record is accepted only
// once that conflict is withdrawn in the agent that lived through the changes.
TEST(AFreshStartOfTheChurn, AcceptsTheTextOfARoutersVniConflictOnlyOnceTheConflictIsWithdrawn) {
    std::string const error =
        "set interface/status/vxlan/errorStatus/version2/quarl/lRError[r1]/ipPortError[10.1.0.1/24] "
        "'VNI conflict with source evpn for VNI 5001'";
    auto const portOn = [](char const* vni) {
        return Mdl::concat("set vxlancontroller/version2/logicalRouter/r1/ipPort[10.1.0.1/24] {'ip': '10.1.0.1/24', ",
                           "'mac': '02:00:00:00:00:99', 'vni': ", vni, ", 'vtep': '10.0.0.1'}\n");
    };
    auto const entry = [](char const* vni, char const* local) {
        return Mdl::concat("set vxlan/status/vxlanStatus[Vxlan1]/zephiIpPortTable[r1]/ipPortEntry[10.1.0.1/24] ",
                           "{'ip': '10.1.0.1/24', 'vni': ", vni, ", 'forLocalConfig': ", local, "}\n");
    };
    auto const mergedOf = [](char const* table) {
        Vxlan::VniSviInfo request;
        request.table = table;
        request.vni = 5001;
        request.hasSvi = true;
        request.vrf = "red";
        return Mdl::concat(mergedRequestLine, Mdl::valueToStrep(request), "\n");
    };
    struct Case {
        char const* what;
        std::string lived;
        bool accepted;
    };
    for (Case const& c : {
             Case{"the conflict stands", portOn("5001") + entry("5001", "True") + mergedOf("evpnrib"), false},
             Case{"the source asks for the VNI no more", portOn("5001") + entry("5001", "True"), true},
             Case{"the router's request leads", portOn("5001") + entry("5001", "True") + mergedOf("lr"), true},
             Case{"the port is on another VNI", portOn("5002") + entry("5002", "True") + mergedOf("evpnrib"), true},
             Case{"the port is not local", portOn("5001") + entry("5001", "False") + mergedOf("evpnrib"), true},
         }) {
        SCOPED_TRACE(c.what);
        std::string const interfaceError = Mdl::concat(interfacePortErrorLine, "r1 10.1.0.1/24\n");
        std::string const lived = c.lived + interfaceError + error + "\n";
        std::string const fresh = c.lived + interfaceError;
        Ends const ends{End(lived), End(fresh)};
        EXPECT_EQ(faultsOfAFreshStart({"- " + error}, ends).empty(), c.accepted);
    }
}

// A pattern that the host always refused would quietly leave its input untested.
TEST_F(Churn, ReachesEveryInputThatItHasAPatternFor) {
    Changes changes(1);
    std::set<std::string> unused(Changes::patterns().begin(), Changes::patterns().end());
    for (int round = 0; round < 500 && !unused.empty(); ++round) {
        if (round % 2 == 0) repair();
        for (std::string const& pattern : Changes::patterns()) {
            std::string const line = changes.lineFrom(pattern);
            if (attempt(line) && !line.starts_with("del")) unused.erase(pattern);
        }
    }
    EXPECT_THAT(unused, IsEmpty());
}

}  // namespace
}  // namespace Testing
