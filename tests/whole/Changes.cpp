/*
 * Turns patterns into random command lines for the host: short paths are expanded, a value is
 * drawn from each pool and put in for the pool's name, and an arrow becomes an add, a set or a
 * del. A caller takes a pattern from patterns() and passes it to lineFrom(). The only state that
 * changes between calls is the object's generator, so the same seed and the same order of calls
 * give the same lines again. Changing a pool or the list of patterns therefore changes what a
 * known seed produces.
 */
#include "tests/whole/Changes.h"

namespace Testing {
namespace {

// No name is the beginning of another. A value that is listed twice comes up twice as often.
std::map<std::string, Lines> const pools = {
    {"$flag", {"True", "False"}},
    {"$number", {"0", "1", "2", "3", "4", "5", "6", "9"}},
    {"$vlan", {"1", "10", "10", "20", "20", "30", "100", "1001", "1002", "1004", "4094"}},
    {"$orNoVlan", {"0", "0", "10", "20", "30", "100", "1001", "1002", "1003", "4094"}},
    {"$granted", {"1001", "1002", "1003", "1004", "1012", "1013"}},
    {"$fid", {"0", "10", "10", "20", "20", "30", "1001", "1004", "5000"}},
    {"$vni", {"0", "5001", "5002", "5003", "5004", "10010", "10020", "16777215"}},
    {"$orNoVni", {"0", "5001", "5002", "5003", "5004", "5005", "10010", "10020", "16777216"}},
    {"$mac", {"00:00:00:00:00:00", "02:00:00:00:00:01", "02:00:00:00:00:0a", "02:00:00:00:00:0b", "02:00:00:00:00:99"}},
    {"$vtep", {"0.0.0.0", "10.0.0.1", "10.0.0.1", "10.0.0.2", "10.0.0.9", "127.0.0.1"}},
    {"$group", {"0.0.0.0", "224.0.0.5", "239.1.1.1", "239.1.1.2"}},
    {"$host", {"0.0.0.0", "10.0.0.1", "10.0.0.1", "10.0.0.2", "10.4.0.1", "10.20.0.11", "2001:db8::1"}},
    {"$address", {"0.0.0.0/0", "10.4.0.1/24", "10.4.0.1/25", "10.20.0.1/24", "192.0.2.1/24", "2001:db8::1/64"}},
    {"$prefix", {"0.0.0.0/0", "10.9.0.0/16", "10.0.0.0/24", "2001:db8::/64"}},
    {"$intf", {"''", "Loopback0", "Loopback1", "Vlan10", "Vlan20", "Vlan100", "Vlan1004", "Ethernet1"}},
    {"$quotedIntf", {"''", "'Loopback0'", "'Loopback0'", "'Vlan10'", "'Vlan20'", "'Vlan20'", "'Vlan1004'"}},
    {"$port", {"Ethernet1", "Ethernet2", "Port-Channel1", "Port-Channel10", "Recirc-Channel1"}},
    {"$name", {"", "Ethernet1", "Ethernet1", "Ethernet2", "Ethernet2", "Mlag10", "Port-Channel1", "no such port"}},
    {"$tunnel", {"Vxlan1", "Vxlan2", "Ethernet1", "nonsense"}},
    {"$vrf", {"", "red", "blue", "default", std::string(100, 'v')}},
    {"$router", {"r0", "r1", "r2", std::string(101, 'r')}},
    {"$source", {"quarl", "other", "lr"}},
    {"$sviSource", {"lr", "lr", "uplink", "evpn", "bfd", "other"}},
    {"$table", {"evpnrib", "evpnrib", "evpnrib", "evpncli", "lr", "", "far too long a name"}},
    {"$key", {"5001", "5002", "5004", "", "-1", "99999999", "text"}},
    {"$text", {"", "one", "two"}},
};

// A pattern with an arrow can come out as a deletion; one that begins with set or add never does.
// After the arrow, nothing or a type name adds an entity, and anything else sets a value.
// Replacement is textual, so a name may touch other text: 6000$number becomes 60004 when 4 is
// drawn. A line that needs two independent values has to use two pools, as $host and $vtep do for
// the next hops of a route. Some paths are listed again with narrower values, which makes those
// come up more often.
constexpr char const* patternScript = R"(
    # The operator.
    set @vti/enabledStateLocal $flag
    set @vti/srcIpIntf $quotedIntf
    set @vti/controllerClientMode $flag
    set @vti/zephiDataPathLearning $flag
    set @vti/arpReplyRelay $flag
    set @vti/arpLocalAddress $flag
    set @vti/udpPort $number
    set @vti/ttl $number
    set @vti/floodMcastGrp '$group'
    @vti/vlanToGroup[$vlan] => '$group'
    @vti/mcastGrpDecap[$group] => $flag
    @vti/vlanToVniMap[$vlan] => $orNoVni
    @vti/vlanToVniMap[$vlan] => $vni
    @vti/vlanToVniMap[$granted] => $vni
    @vti/vrfToVniMap['$vrf'] => $orNoVni
    @vxlan/floodVtepList[$vtep] => $flag
    @vxlan/vlanToVtepList[$vlan] =>
    @vxlan/vlanToVtepList[$vlan]/remoteVtepAddr[$vtep] => $flag
    set @vxlan/learnFrom $number
    @vxlan/learnPrefixList[$prefix] => $flag
    @vxlan/vlanToLearnRestrict[$vlan] =>
    set @vxlan/vlanToLearnRestrict[$vlan]/learnFrom $number
    @vxlan/vlanToLearnRestrict[$vlan]/prefixList[$prefix] => $flag
    @vxlan/vniIpAccessGroup[$vni] => '$text'
    vxlan/counterconfig/vxlanCounterConfig[Vxlan1]/vlanToClearCounterRequestTime[$vlan] => $number.0
    @vti =>
    @vxlan =>
    vxlan/counterconfig/vxlanCounterConfig[Vxlan1] =>

    # The controller.
    @sources/$source => VxlanController::VtepConfigDirV2
    @sources/$source => Mdl::Dir
    @sources/$source/vtepConfig[$tunnel] =>
    add @sources/other VxlanController::VtepConfigDirV2
    @sources/other/vtepConfig[Vxlan1] =>
    @sources/other/vtepConfig[Vxlan1]/vlanToVniMap[{'port': '$name', 'vlan': $orNoVlan}] => $vni
    set @sources/other/vtepConfig[Vxlan1]/dataPathLearning $flag
    @controller/vlanToVniMap[{'port': '$name', 'vlan': $orNoVlan}] => $vni
    @controller/vlanToVniMap[{'port': 'Ethernet1', 'vlan': $vlan}] => $vni
    @controller/vlanToVniMap[{'port': 'Ethernet1', 'vlan': $granted}] => $vni
    @controller/vniWithoutVlan[$vni] => $flag
    @controller/bfdPeerConfig[$vtep] => {'vtepIp': '$vtep', 'mac': '$mac', 'minRx': 6000$number}
    set @controller/bfdVni $orNoVni
    set @controller/bfdVni 5004
    set @controller/dataPathLearning $flag
    set @controller/arpReplyRelay $flag
    set @controller/arpSmacType $number
    @routers/$router => VxlanController::LRStatusV2
    @routers/$router => Mdl::Dir
    @routers/$router/ipPort[$address] => {'ip': '$address', 'mac': '$mac', 'vni': $orNoVni, 'vtep': '$host'}
    @router/ipPort[$address] => {'ip': '$address', 'mac': '$mac', 'vni': $orNoVni, 'vtep': '$vtep'}
    @router/ipPort[$address] => {'ip': '$address', 'mac': '02:00:00:00:00:99', 'vni': $vni, 'vtep': '10.0.0.1'}
    @router/ipUplinkPort[$address] => {'ip': '$address', 'portVlan': [{'port': '$name', 'vlan': $orNoVlan}], 'vtep': '$host'}
    @router/ipUplinkPort[$address] => {'ip': '$address', 'portVlan': [{'port': 'Ethernet2', 'vlan': 100}, {'port': '$name', 'vlan': $vlan}], 'vtep': '$vtep'}
    @router/ipUplinkPort[$address] => {'ip': '$address', 'vtep': '$vtep'}
    @router/route[$prefix] => {'prefix': '$prefix', 'nexthop': ['$host', '$vtep']}
    set @router/createLocalIpPortsOnly $flag
    vxlancontroller/version2/vni/$vni => VxlanController::VniFdbStatusV2
    vxlancontroller/version2/vni/$vni => Mdl::Dir
    vxlancontroller/version2/vni/$vni/ipToMacTable[$host] => {'ip': '$host', 'changeCount': 4294967295}

    # Bridging.
    set bridging/config/bridgeMacAddr '$mac'
    bridging/config/vlanConfig[$vlan] =>
    set bridging/config/vlanConfig[$vlan]/internal $flag
    bridging/config/vlanConfig[$vlan]/trunkGroup['$sviSource'] => $flag
    @ports[$port] =>
    set @ports[$port]/switchportModeAndNativeVlan {'mode': 0, 'nativeVlan': $orNoVlan}
    set @ports[$port]/switchportModeAndNativeVlan {'mode': $number}
    set bridging/hwcapabilities/vxlanRoutingSupported $flag
    set bridging/hwcapabilities/vxlanLogicalRouterSupported $flag
    set bridging/hwcapabilities/vxlanBfdSupported $flag
    set bridging/hwcapabilities/overlayEcmpSupported $flag
    set bridging/hwcapabilities/maxFrameSizeWithoutL2Encapsulation $fid
    bridging/internalvlan/status/status[{'key': '$key', 'source': '$sviSource'}] => $orNoVlan
    bridging/internalvlan/status/status[{'key': '$vni', 'source': '$sviSource'}] => $granted
    @fdb[$fid] =>
    @fdb[$fid]/learnedHost[$mac] => {'mac': '$mac', 'intf': '$port', 'entryType': $number}
    @fdb[$fid]/learnedHost[$mac] => {'mac': '$mac', 'intf': '$port', 'counter': $number}
    set @fdb[10]/learnedHost[02:00:00:00:00:0a] {'mac': '02:00:00:00:00:0a', 'intf': '$port'}
    set @fdb[20]/learnedHost[02:00:00:00:00:0b] {'mac': '02:00:00:00:00:0b', 'intf': '$port'}

    # IP and routing.
    @ip[$intf] =>
    set @ip[$intf]/activeAddrWithMask '$vtep/32'
    set @ip[$intf]/useVirtualAddr $flag
    @ip[Loopback0]/activeSecondaryWithMask[$vtep/32] => $flag
    arp/status/arpEntry[{'intf': $quotedIntf, 'addr': '$host'}] => {'key': {'intf': $quotedIntf, 'addr': '$host'}, 'mac': '$mac', 'isStatic': $flag}
    set arp/status/arpEntry[{'intf': 'Vlan20', 'addr': '10.20.0.11'}] {'key': {'intf': 'Vlan20', 'addr': '10.20.0.11'}, 'mac': '$mac'}
    set routing/fhrp/vrMacStatus/anygwVirtualMac '$mac'
    routing/fhrp/status/vrIntfStatus[$intf] => $flag
    routing/fhrp/inputError/dynAnygwConfig/quarl/virtualMacError[$mac] => '$text'
    ip/inputError/dynIpConfig/$sviSource => Ip::IpConfigError
    ip/inputError/dynIpConfig/$sviSource => Mdl::Dir
    ip/inputError/dynIpConfig/$sviSource/ipIntfConfigError[$intf] => '$text'
    interface/inputError/dynvlanintf/$sviSource => Interface::VlanIntfConfigErrorDir
    interface/inputError/dynvlanintf/$sviSource/vlanIntfConfigError[$intf] => '$text'
    vxlan/lRVniToLocalIpMap/vniToLocalIpMap[$orNoVni] => ['$host']
    @rib[$orNoVni] => {'table': '$table', 'vni': $orNoVni, 'priority': $number, 'hasSvi': $flag, 'vrf': '$vrf', 'sviIp': ['$address']}
    @rib[$vni] => {'table': 'evpnrib', 'vni': $vni, 'hasSvi': True, 'force': $flag, 'mac': '$mac'}
    @rib[$vni] => {'table': 'evpnrib', 'vni': $vni, 'vlan': $orNoVlan}
    @rib[$vni] => {'table': 'evpnrib', 'vni': $vni, 'priority': $number, 'hasSvi': True, 'sviIp': ['$address']}
    @rib[$vni] => {'table': 'evpnrib', 'vni': $vni, 'priority': $number, 'hasSvi': True, 'vrf': '$vrf'}
    vxlan/clientDir/$sviSource => Vxlan::VxlanClientConfig
    vxlan/clientDir/$sviSource => Mdl::Dir
    set vxlan/clientDir/$sviSource/vxlanDatapathLearning $flag

    # MLAG and BFD.
    set mlag/status/mlagState $number
    set mlag/status/mlagState 4
    set mlag/config/peerLinkIntf '$port'
    set mlag/config/peerLinkIntf None
    set mlag/config/localInterface $quotedIntf
    mlag/config/intfConfig[$port] => '10'
    mlag/vxlan/status/vniToDynVlanMap[$orNoVni] => $orNoVlan
    mlag/vxlan/status/sharedDynVlan[$vlan] => $flag
    set mlag/vxlan/status/bfdSupported $flag
    mlag/vxlan/status/bfdPeerStatus[$vtep] => {'vtepIp': '$vtep', 'status': $number}
    bfd/status/peer/peerStatus[{'addr': '$host', 'vrf': 'default', 'type': 2}] =>
    set bfd/status/peer/peerStatus[{'addr': '10.0.0.2', 'vrf': 'default', 'type': 2}]/status $number
    set bfd/status/peer/peerStatus[{'addr': '10.0.0.2', 'vrf': 'default', 'type': 2}]/peerState $number
)";

}  // namespace

Lines const& Changes::patterns() {
    // Split once, at the first call, and kept for the rest of the program. Callers rely on getting
    // the same object each time: they hold references to its lines and pair begin() of one call
    // with end() of another.
    static Lines const lines = linesOf(patternScript);
    return lines;
}

// For example, mlag/config/intfConfig[$port] => '10' with Ethernet1 drawn becomes set
// mlag/config/intfConfig[Ethernet1] '10', or else del mlag/config/intfConfig[Ethernet1].
std::string Changes::lineFrom(std::string const& pattern) {
    std::string line = withFullPaths(pattern);
    for (auto const& [name, values] : pools) {
        // Drawn for each pool, whether or not the line has its name, so the number of picks is the
        // same for every pattern. A new pool shifts the generator and with it all that a seed
        // yields afterwards. A pool must have at least one value, since pick() takes a remainder
        // by its size. The reference points into the constant table and stays valid while the line
        // changes.
        std::string const& value = pick(values);
        // The search begins at the front again after each replacement and ends when the name is
        // gone, so no value may contain its own pool's name. It does not look at what follows a
        // match: a pool $vl beside $vlan would come first in the map and, with 10 drawn, turn
        // $vlan into 10an.
        for (auto at = line.find(name); at != std::string::npos; at = line.find(name))
            line.replace(at, name.size(), value);
    }
    auto const arrow = line.find(" =>");
    if (arrow == std::string::npos) return line;
    std::string const path = line.substr(0, arrow);
    // Skips the three characters of the arrow and its leading blank but keeps the blank after it,
    // so path and rest can be joined as they are, and the value itself begins at index 1.
    std::string const rest = line.substr(arrow + 3);
    // This draw is made only for lines with an arrow. A deletion names the path alone, and the
    // value put in after the arrow is dropped.
    if (oneIn(3)) return "del " + path;
    // A type name needs both marks: Mdl::Dir has the colons and the capital and is added, while
    // True has no colons, and a value with 2001:db8::1 in it begins with a brace or a bracket, so
    // both of these are set. The order of the tests matters: index 1 is read only once the colons
    // are found, which proves that the text is long enough.
    bool const isEntity = rest.empty() || (rest.find("::") != std::string::npos && std::isupper(rest[1]));
    return (isEntity ? "add " : "set ") + path + rest;
}

}  // namespace Testing
