// Most switches run one VTI, but an operator may add a second one and remove it again, or one of a VTI's
// three entities may go alone. The outputs of the switch rather than of one VTI (the client entry, a
// VLAN's access list, the router's tables, the controller's records, bridging's VLAN sets) are then what a
// new agent on the inputs that remain writes.

#include "tests/whole/FullSwitch.h"

namespace Testing {
namespace {

// One case to play. The two pointers are borrowed, so the strings behind them must outlive the
// case.
struct Sequence {
    char const* what;
    char const* history;  // lines of the host's language, and "# settle", "# crash", "# start"
    /// What a new agent on the final inputs shows, and the one that lived through the history must show too.
    std::vector<std::pair<std::string, std::string>> shown;  // a path, and a line that `get` prints of it
    std::vector<std::pair<std::string, std::string>> notShown = {};
};

// Plays a history in one agent, then compares the outcome with an agent freshly started on the
// same final inputs. The fresh agent serves as the reference, so a case names only a few telling
// lines while the whole texts of its paths are compared.
class WhatGoes : public FullSwitchTest {
protected:
    void play(std::string const& history) {
        playHistory(history, [this](std::string const& line) { script(line); });
        settle();
    }

    /// What `get` prints of each path that the sequence looks at, in this agent.
    std::vector<std::string> shows(Sequence const& sequence) {
        std::vector<std::string> texts;
        // The order matters to the caller, which walks the texts with one iterator: first those of
        // shown, then those of notShown. A path named in two pairs is read twice, so that texts
        // and pairs stay one to one.
        for (auto const& [path, line] : sequence.shown) texts.push_back(get(withFullPaths(path)));
        for (auto const& [path, line] : sequence.notShown) texts.push_back(get(withFullPaths(path)));
        return texts;
    }

    void expectTheEndOfAFreshStart(Sequence const& sequence) {
        SCOPED_TRACE(sequence.what);
        bringUp();
        play(sequence.history);
        auto const lived = shows(sequence);
        freshStart();
        auto const fresh = shows(sequence);
        auto text = fresh.begin();
        // The named lines are looked for in the fresh agent's texts alone. A wrong expectation in
        // a case fails here, whereas a lived-through agent that went astray fails at the equality
        // below, which also covers lines that no pair names.
        for (auto const& [path, line] : sequence.shown) EXPECT_THAT(*text++, HasSubstr(withFullPaths(line))) << path;
        for (auto const& [path, line] : sequence.notShown)
            EXPECT_THAT(*text++, Not(HasSubstr(withFullPaths(line)))) << path;
        EXPECT_EQ(lived, fresh);
        EXPECT_THAT(takeExceptions(), IsEmpty());
    }
};

/// A VTI's three entities, and nothing more.
std::string entitiesOf(std::string const& vti) {
    return Mdl::concat("add vxlan/config/vxlanConfig[", vti, "]\nadd vxlan/counterconfig/vxlanCounterConfig[", vti,
                       "]\nadd @vtis[", vti, "]\n");
}
/// The same, from Loopback0.
std::string comes(std::string const& vti) {
    return Mdl::concat(entitiesOf(vti), "set @vtis[", vti, "]/srcIpIntf 'Loopback0'\n");
}
// Attributes go with the entity that holds them, so srcIpIntf or a binding set under @vtis needs
// no line of its own. What a history sets elsewhere, such as under @sources, it must delete
// itself.
std::string goes(std::string const& vti) {
    return Mdl::concat("del @vtis[", vti, "]\ndel vxlan/config/vxlanConfig[", vti,
                       "]\ndel vxlan/counterconfig/vxlanCounterConfig[", vti, "]\n");
}
std::string const vxlan2Comes = comes("Vxlan2");
std::string const vxlan2Goes = goes("Vxlan2");
// Vxlan0 sorts before the Vxlan1 that bringUp leaves standing, and Vxlan2 after it. The difference
// counts: a newcomer that sorts first takes over the router's tables, as the case of firstComes
// shows.
std::string const vxlan0Comes = comes("Vxlan0");
std::string const vxlan0Goes = goes("Vxlan0");

// Ends every piece with a line break, whereas the callers of Mdl::concat above write theirs by
// hand. A piece that already ends in one, such as vxlan2Comes, is therefore followed by an empty
// line in the history.
std::string concat(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view const piece : pieces) text.append(piece).append("\n");
    return text;
}

constexpr char const* r1Port = "vxlan/status/vxlanStatus[Vxlan1]/zephiIpPortTable[r1]";

TEST_F(WhatGoes, AVtiLeavesTheSwitchAsAFreshStartOnWhatRemains) {
    std::string const clientEntry =
        concat({"set @controller/dataPathLearning True", vxlan2Comes, "# settle", vxlan2Goes});
    std::string const sharedVlan = concat({vxlan2Comes, "set @vtis[Vxlan2]/controllerClientMode True",
                                           "set @vtis[Vxlan2]/vlanToVniMap[10] 10010", "# settle", vxlan2Goes});
    // The stop and the crash fall between coming and going, so the agent that sees Vxlan0 go is
    // not the one that saw it come and cannot rely on what that one remembered.
    std::string const firstAcrossARestart =
        concat({vxlan0Comes, "# settle", "stop", "# crash", "# start", "# settle", vxlan0Goes});
    std::string const firstWhileAPortGoes =
        concat({vxlan0Comes, "set @vtis[Vxlan0]/controllerClientMode True", "# settle",
                "del @router/ipPort[10.4.0.1/24]", "# settle", vxlan0Goes});
    std::string const firstComes = concat(
        {vxlan0Comes, "set @vtis[Vxlan0]/controllerClientMode True", "# settle", "del @router/ipPort[10.4.0.1/24]"});
    std::string const portAtItsAddress =
        "set @router/ipPort[10.6.0.1/24] {'ip': '10.6.0.1/24', 'vni': 5006, 'vtep': '10.0.0.5'}";
    std::string const ownAddress =
        concat({"add @ip[Loopback1]", "set @ip[Loopback1]/activeAddrWithMask '10.0.0.5/32'", portAtItsAddress,
                vxlan2Comes, "set @vtis[Vxlan2]/srcIpIntf 'Loopback1'", "# settle", vxlan2Goes});
    std::string const bfdOnItsGrant =
        concat({"set @vti/vlanToVniMap[20] 5003", "set @vti/vlanToVniMap[1004] 5003", "# settle", vxlan0Comes,
                "set @vtis[Vxlan0]/controllerClientMode True", "# settle", vxlan0Goes});
    // Only one of Vxlan2's three entities is deleted, and the controller's vtepConfig of that name
    // stays. The record is therefore expected to remain, but without any vniToVlanMap line.
    std::string const vtepNameOfTheController = concat(
        {"add @sources/quarl/vtepConfig[Vxlan2]", "set @rib[5004] {'table': 'evpnrib', 'vni': 5004, 'hasSvi': True}",
         "# settle", vxlan2Comes, "# settle", "del @vtis[Vxlan2]"});
    // Three bindings compete for VNI 10020: the operator's on VLAN 10, and the controller's on
    // VLAN 20 of Ethernet1 and on VLAN 1005 of Ethernet2. The operator's stands and both of the
    // controller's are refused, which gives the two lines in errors.
    std::string const conflict =
        concat({"set @controller/vlanToVniMap[{'port': 'Ethernet2', 'vlan': 1005}] 10020",
                "set @vti/vlanToVniMap[10] 10020", vxlan2Comes, "set @vtis[Vxlan2]/controllerClientMode True"});
    std::string const machinesGo = concat({conflict, "# settle", "del vxlan/counterconfig/vxlanCounterConfig[Vxlan2]"});
    std::vector<std::pair<std::string, std::string>> const errors{
        {"interface/status/vxlan/errorStatus/version2/quarl", "portError[Ethernet1]/vlanVniError[20] 10020"},
        {"interface/status/vxlan/errorStatus/version2/quarl", "portError[Ethernet2]/vlanVniError[1005] 10020"}};
    std::string const secondChanges =
        concat({vxlan2Comes, "# settle", "add @ip[Loopback1]", "set @ip[Loopback1]/activeAddrWithMask '10.0.0.5/32'",
                "set @vtis[Vxlan2]/srcIpIntf 'Loopback1'", "# settle", "set @vtis[Vxlan2]/enabledStateLocal False"});
    std::string const bare = entitiesOf("Vxlan2");
    // The mapping of VRF red is deleted and settled first, so that setting it again needs a new
    // grant. No settle follows, so Vxlan2 can become a client while that grant is still
    // outstanding.
    std::string const clientComesBeforeAGrant =
        concat({"set @vti/controllerClientMode False", "del @vti/vrfToVniMap[red]", "# settle",
                "set @vti/vrfToVniMap[red] 5001", vxlan2Comes, "set @vtis[Vxlan2]/controllerClientMode True"});
    std::string const takenBack = concat({vxlan0Comes, "set @vtis[Vxlan0]/vlanToVniMap[10] 5002", "# settle",
                                          "del @vtis[Vxlan0]/vlanToVniMap[10]", "# settle", vxlan0Goes});
    // VNI 10020 first sits on VLAN 10 through the controller's binding, then the operator's
    // binding of VLAN 1002 claims the same VNI and pushes the controller's out. The last line
    // removes the controller's entry too, so nothing configured under the name Vxlan2 remains.
    std::string const displaced =
        concat({vxlan2Comes, "set @vtis[Vxlan2]/controllerClientMode True", "add @sources/quarl/vtepConfig[Vxlan2]",
                "set @sources/quarl/vtepConfig[Vxlan2]/vlanToVniMap[{'port': 'Ethernet1', 'vlan': 10}] 10020",
                "# settle", "set @vtis[Vxlan2]/vlanToVniMap[1002] 10020", "# settle", vxlan2Goes,
                "del @sources/quarl/vtepConfig[Vxlan2]"});
    // VLAN 10 starts on 10030 and is then set to 10010, which VLAN 1002 of the same VTI already
    // has. Deleting only the @vtis entity leaves Vxlan3's other two in place.
    std::string const movedWithin = concat(
        {comes("Vxlan3"), "set @vtis[Vxlan3]/vlanToVniMap[1002] 10010", "set @vtis[Vxlan3]/vlanToVniMap[10] 10030",
         "# settle", "set @vtis[Vxlan3]/vlanToVniMap[10] 10010", "# settle", "del @vtis[Vxlan3]"});
    std::string const clientGoesFromANonClient =
        concat({"set @vti/controllerClientMode False", "# settle", vxlan0Comes,
                "set @vtis[Vxlan0]/controllerClientMode True", "# settle", vxlan0Goes});
    // The grant is written straight into bridging's status: key 10010 from source lr gets VLAN
    // 1000. No line here binds that VNI on Vxlan2, so the grant is what brings it there.
    std::string const carriedOnAGrant = concat({bare, "set @vtis[Vxlan2]/controllerClientMode True",
                                                "set bridging/internalvlan/status/status[{'key': '10010', 'source': "
                                                "'lr'}] 1000"});
    std::pair<std::string, std::string> const vniRecord{
        "vxlan/version2/vniStatusDir/vniStatusV2[10010]",
        "vniStatusV2[10010]/macVtepFloodListTable[00:00:00:00:00:00]/vtepIpFloodList[10.0.0.1] True"};
    std::pair<std::string, std::string> const guests{"acl/intf/config/input/vxlan/intfTypeConfig[0]/aclIntf[0]",
                                                     "aclIntf[0]/intf[Vlan10] 'guests'"};
    Sequence const sequences[] = {
        {"a second VTI comes with nothing more than its entities, and the first keeps its records",
         bare.c_str(),
         {vniRecord}},
        {"a client comes to a first VTI that is none, before a grant, and the first keeps its records",
         clientComesBeforeAGrant.c_str(),
         {vniRecord}},
        {"a second VTI carries the first's VNI for a while on a grant, and the first keeps its record",
         carriedOnAGrant.c_str(),
         {vniRecord}},
        {"a client VTI goes from one that is no client, and the client's entry goes with it",
         clientGoesFromANonClient.c_str(),
         {{"interface/status/eth/vxlan/vtiStatus[Vxlan1]/datapathLearning", "datapathLearning True"}},
         {{"vxlan/clientDir", "quarl"}, {"bridging/l2Rib/inputDir/quarl/initialized", "True"}}},
        {"a VTI takes back its binding of another's VLAN and goes, and the VLAN keeps its access list",
         takenBack.c_str(),
         {guests}},
        {"a VTI's controller binding of another's VLAN is displaced, and the VLAN keeps its access list",
         displaced.c_str(),
         {guests}},
        {"a VTI moves a VNI onto another's VLAN and its configuration goes, and the VLAN keeps its access list",
         movedWithin.c_str(),
         {guests}},
        {"a VTI that is no client goes, and the client's entry stands again",
         clientEntry.c_str(),
         {{"vxlan/clientDir", "set vxlan/clientDir/quarl/vxlanDatapathLearning True"},
          {"bridging/l2Rib/inputDir/quarl/initialized", "True"},
          {"interface/status/eth/vxlan/vtiStatus[Vxlan1]/datapathLearning", "True"}}},
        {"a VTI that bound the same VLAN goes, and the VLAN keeps its access list",
         sharedVlan.c_str(),
         {{"acl/intf/config/input/vxlan/intfTypeConfig[0]/aclIntf[0]", "aclIntf[0]/intf[Vlan10] 'guests'"}}},
        {"a VTI that sorts first goes after a restart, and the router is served on the first VTI",
         firstAcrossARestart.c_str(),
         {{"interface/status/eth/vxlan/vtiStatus[Vxlan1]/controllerClientL3Mode", "True"},
          {r1Port,
           "ipPortEntry[10.4.0.1/24] {'ip': '10.4.0.1/24', 'vni': 5004, 'mac': '02:00:00:00:00:99', "
           "'forLocalConfig': True}"},
          {"ip/input/dynIpConfig/lr", "virtualAddrWithMask '10.4.0.1/24'"}}},
        {"a VTI that sorts first goes after the controller deleted a port, and the port is gone",
         firstWhileAPortGoes.c_str(),
         {{r1Port, "ipPortEntry[10.20.0.1/24]"}},
         {{r1Port, "10.4.0.1"},
          {"bridging/input/internalvlan/config", "'5004', 'source': 'lr'"},
          {"ip/input/dynIpConfig/lr", "10.4.0.1"}}},
        {"a VTI that sorts first comes, and the router's tables are in its status alone",
         firstComes.c_str(),
         {{"vxlan/status/vxlanStatus[Vxlan0]/zephiIpPortTable[r1]", "ipPortEntry[10.20.0.1/24]"}},
         {{"vxlan/status/vxlanStatus[Vxlan1]", "zephiIpPortTable"}, {"ip/input/dynIpConfig/lr", "10.4.0.1"}}},
        {"a VTI whose address made a port local goes, and the port is local no more",
         ownAddress.c_str(),
         {{r1Port,
           "ipPortEntry[10.6.0.1/24] {'ip': '10.6.0.1/24', 'vni': 5006, 'mac': '00:00:00:00:00:00', "
           "'forLocalConfig': False}"}},
         {{"bridging/input/internalvlan/config", "'5006'"}, {"ip/input/dynIpConfig/lr", "10.6.0.1"}}},
        {"a VTI that carried BFD's VNI on its grant goes, and BFD's VLAN set is empty",
         bfdOnItsGrant.c_str(),
         {{"bridging/input/dynvlan/vlan/bfd/vlans", "set bridging/input/dynvlan/vlan/bfd/vlans ''"}}},
        {"a VTI whose name the controller configures goes, and its record has no pairs",
         vtepNameOfTheController.c_str(),
         {{"vxlan/version2/vtepStatusDir/vtepStatusV2[Vxlan2]",
           "add vxlan/version2/vtepStatusDir/vtepStatusV2[Vxlan2]"}},
         {{"vxlan/version2/vtepStatusDir/vtepStatusV2[Vxlan2]", "vniToVlanMap["}}},
        {"a VTI's machines go while its other entities stay, and the others keep their errors and records",
         machinesGo.c_str(),
         {errors[0],
          errors[1],
          {"vxlan/version2/vniStatusDir/vniStatusV2[10020]", "vniStatusV2[10020]/macVtepTable[02:00:00:00:00:01]"}}},
        {"a second VTI stands, and the controller is told of the bindings that the first refuses", conflict.c_str(),
         errors},
        {"a second VTI comes, changes its address and goes down, and the first keeps its records",
         secondChanges.c_str(),
         {{"vxlan/version2/vniStatusDir/vniStatusV2[10010]",
           "vniStatusV2[10010]/macVtepFloodListTable[00:00:00:00:00:00]/vtepIpFloodList[10.0.0.1] True"},
          {"vxlan/version2/vniStatusDir/vniStatusV2[10020]",
           "vniStatusV2[10020]/macVtepFloodListTable[00:00:00:00:00:00]/vtepIpFloodList[10.0.0.1] True"}}},
    };
    // The checks inside are all non-fatal, so one failing case does not keep the later ones from
    // running.
    for (Sequence const& sequence : sequences) expectTheEndOfAFreshStart(sequence);
}

// The operator and the controller both want data-path learning. A second source comes, with its own
// wish for the VTI or with none, and goes: the wish of the configuration that remains stands.
TEST_F(WhatGoes, AControllerSourceLeavesTheLearningWishOfTheOneThatRemains) {
    std::string const wishes = concat({"set @vti/zephiDataPathLearning True", "set @controller/dataPathLearning True"});
    std::string const empty =
        concat({wishes, "add @sources/lr VxlanController::VtepConfigDirV2", "# settle", "del @sources/lr"});
    std::string const ofItsOwn = concat({wishes, "add @sources/other VxlanController::VtepConfigDirV2",
                                         "add @sources/other/vtepConfig[Vxlan1]", "# settle", "del @sources/other"});
    // The pair is spelled out for the first element only: the list takes its type from it, and the
    // second element is converted to the same. The list lives as long as the loop, so the pointer
    // from history.c_str() stays valid.
    for (auto const& [what, history] :
         {std::pair{"an empty source goes", empty}, {"a source of its own goes", ofItsOwn}}) {
        expectTheEndOfAFreshStart({what,
                                   history.c_str(),
                                   {{"vxlan/clientDir", "set vxlan/clientDir/quarl/vxlanDatapathLearning True"},
                                    {"interface/status/eth/vxlan/vtiStatus[Vxlan1]/datapathLearning", "True"}},
                                   {{"vxlan/version2/vniStatusDir/vniStatusV2[10020]", "02:00:00:00:00:0b"}}});
    }
}

}  // namespace
}  // namespace Testing
