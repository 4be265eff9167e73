#include <sstream>

#include "tests/support/Switch.h"

namespace Testing {
namespace {

class HostScript : public testing::Test, public Diagnostics {
protected:
    HostScript() { setenv("RAPIDLOG_DISABLE", "", 1); }

    struct Result {
        bool allGood;
        std::string out;
        std::string errors;
    };

    static Result run(Host::Interpreter& host, std::string const& lines) {
        std::istringstream in(lines);
        std::ostringstream out;
        std::ostringstream errors;
        bool const allGood = host.run(in, out, errors);
        return {allGood, out.str(), errors.str()};
    }
};

TEST_F(HostScript, ABadLineGetsOneReasonAndChangesNothing) {
    std::string const vti = "interface/config/eth/vxlan/vtiConfig[Vxlan1]";
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "a/";
    std::vector<std::pair<std::string, std::string>> const cases{
        {"frobnicate", "unknown command"},
        {"start", "started already"},
        {"run now", "junk"},
        {"trace Nobody 8", "unknown trace facility"},
        {"trace VxlanVtiSm 10", "out of range"},
        {"get no/such/path", "unknown path no"},
        {"get mlag/status/colour", "no attribute colour"},
        {"get ip/status/ipIntfStatus[Vlan7]/colour", "no attribute colour"},
        {"get mlag/status/mlagState[1]", "no collection"},
        {"add", "expected a name"},
        {"add new/dir/entry No::Such", "unknown type"},
        {"add new/dir/entry Vxlan::VtiSm", "unknown type"},
        {"add new/dir/entry", "needs a type"},
        {"add new/dir/entry Mdl::Dir junk", "junk"},
        {"add new/dir[1] Mdl::Dir", "no entity at new"},
        {"add " + deep + " Mdl::Dir", "too deep"},
        {"add mlag/status Mdl::Dir", "exists as Mlag::Status"},
        {"add ip/status/ipIntfStatus[Nonsense1]", "no interface name"},
        {"add ip/status/ipIntfStatus[Vlan7] junk", "junk"},
        {"add ip/status/ipIntfStatus", "needs a key"},
        {"add " + vti + "/vlanToVniMap[10]", "use set"},
        {"set " + vti + " 1", "holds no value"},
        {"set " + vti + "/ttl 256", "out of range"},
        {"set " + vti + "/ttl 1 2", "junk"},
        {"set " + vti + "/vlanToVniMap 1", "needs a key"},
        {"set " + vti + "/vlanToVniMap[4095] 1", "VlanId::value < 1 or > 4094 not allowed"},
        {"set " + vti + "/vlanToVniMap[10 1", "expected \"]\""},
        {"set " + vti + "/vrfToVniMap[" + std::string(101, 'v') + "] 1", "VrfName::bytes > 100 not allowed"},
        {"set ip/status/ipIntfStatus[Vlan7]/useVirtualAddr True", "no entity at ip/status/ipIntfStatus[Vlan7]"},
        {"set vxlan/input/vniconfig/IpRib/vniSviInfo[1] {'vni': 2}", "differs from the key"},
        {"set vxlan/config/fdbConfig 'no/such'", "no entity at no/such"},
        {"del mlag/status", "is mounted"},
        {"del mlag", "holds a mounted entity"},
        {"del " + vti + "/ttl", "no entry"},
        {std::string("\0\x1b", 2) + std::string(10000, '['), "unknown command"},
    };
    Host::Interpreter host;
    ASSERT_TRUE(run(host, "start\nadd " + vti).allGood);
    std::string const before = host.execute("get");
    for (auto const& [line, reason] : cases) {
        SCOPED_TRACE(line.substr(0, 100));
        Result const result = run(host, "\n# a comment\n" + line + "\necho goes on");
        EXPECT_FALSE(result.allGood);
        EXPECT_EQ(result.out, "# goes on\n");
        EXPECT_THAT(result.errors,
                    AllOf(testing::MatchesRegex("line 3: [^\n]*\n"), HasSubstr(reason), SizeIs(testing::Lt(500))));
        EXPECT_EQ(host.execute("get"), before);
    }
}

TEST_F(HostScript, AReasonNamesWhatWasRefusedAndWhere) {
    std::string const vti = "interface/config/eth/vxlan/vtiConfig[Vxlan1]";
    std::string const vtep = "vxlancontroller/version2/dynVtepConfig/quarl/vtepConfig[Vxlan1]";
    std::vector<std::pair<std::string, std::string>> const cases{
        {"add " + vti + " Bogus::Type", "unknown type 'Bogus::Type'"},
        {"add " + vti + " Vxlan::VtiConfig", "the collection entry " + vti + " takes no type"},
        // A bounded value's refusal gives the value and the bounds before the type's own reason.
        {"set " + vti + "/vlanToVniMap[4095] 1",
         "number 4095 is out of range (1 to 4094): VlanId::value < 1 or > 4094 not allowed"},
        {"set " + vti + "/vlanToVniMap[10] 16777217",
         "number 16777217 is out of range (0 to 16777216): VniOrNone::value < 0 or > 16777216 not allowed"},
        {"set " + vtep + "/vlanToVniMap[{'port': 'Ethernet1', 'vlan': 20}] 16777216",
         "number 16777216 is out of range (0 to 16777215): Vni::value < Vni::min or > Vni::max not allowed"},
        {"set " + vtep + "/vlanToVniMap[{'port': 'Ethernet1', 'vlan': 4095}] 1",
         "in attribute vlan: number 4095 is out of range (0 to 4094): VlanIdOrNone::value > 4094 not allowed"},
        {"set " + vti + "/vrfToVniMap[" + std::string(101, 'v') + "] 1",
         "a text of 101 bytes is too long (at most 100): VrfName::bytes > 100 not allowed"},
        // Columns count from 1, as an editor's do.
        {"run now", "junk at column 5 deserializing run now"},
        {"set " + vti + "/vlanToVniMap[10 1", "expected \"]\" at column 66"},
    };
    Host::Interpreter host;
    host.execute("add " + vti);
    host.execute("add vxlancontroller/version2/dynVtepConfig/quarl VxlanController::VtepConfigDirV2");
    host.execute("add " + vtep);
    for (auto const& [line, reason] : cases) EXPECT_EQ(run(host, line).errors, "line 1: " + reason + "\n");
}

TEST_F(HostScript, AnAbsentEntryPrintsNothingAndCanBeDeleted) {
    Host::Interpreter host;
    for (std::string const path :
         {"ip/status/ipIntfStatus[Vlan7]", "ip/status/ipIntfStatus[Vlan7]/activeSecondaryWithMask[10.0.0.1/8]",
          "mlag/config/intfConfig[Port-Channel1]", "vxlan/clientDir/nobody",
          "ip/input/dynIpConfig/nobody/ipIntfConfig[Vlan7]/noArp"}) {
        Result const result = run(host, Mdl::concat("get ", path, "\ndel ", path));
        EXPECT_EQ(result.out + result.errors, "") << path;
    }
}

TEST_F(HostScript, ADumpReplaysToTheSameDump) {
    std::string dump;
    {
        Host::Interpreter host;
        Result const result = run(host, R"(
            add bridging/status Ramtab::Bridging::Status
            add bridging/status/fdbStatus[10]
            set bridging/status/fdbStatus[10]/learnedHost[02:00:00:00:00:01] {'mac': '02:00:00:00:00:01', 'time': 0.1}
            add some/l3 L3::Intf::ConfigDir
            add some/l3/intfConfig[Ethernet3/1]
            add some/ip Ip::Config
            add some/ip/ipIntfConfig['']
            set some/ip/ipIntfConfig['']/l3Config 'some/l3/intfConfig[Ethernet3/1]'
            set stp/portMode/vxlan/portMode['it\'s ] \n'] 7
            set mlag/config/peerLinkIntf 'Port-Channel1'
            add routing/vrf/input/default/quarl/route[{'prefix': '10.0.0.0/8', 'preference': 1}]
            get)");
        ASSERT_EQ(result.errors, "");
        dump = result.out;
    }
    EXPECT_THAT(dump, AllOf(HasSubstr("set some/ip/ipIntfConfig['']/l3Config 'some/l3/intfConfig[Ethernet3/1]'\n"),
                            HasSubstr(R"(set stp/portMode/vxlan/portMode['it\'s ] \n'] 7)")));
    Host::Interpreter host;
    Result const result = run(host, dump + "get");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.out, dump);
}

}  // namespace
}  // namespace Testing
