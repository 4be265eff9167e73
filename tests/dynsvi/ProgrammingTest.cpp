/*
 * Checks that the interface, VRF, address and MTU inputs written for a VNI follow its request,
 * from the first grant until the request ends. The first tests write requests of the EVPN table,
 * or a VRF mapping, and compare the resulting lines. The later ones use ports of logical routers,
 * where several ports feed one request and a VNI can pass from one source to another. Each change
 * is followed by settle() where a VLAN has to be granted or given back.
 */
#include "dynsvi/VtiSmUtils.h"
#include "tests/dynsvi/DynSviTest.h"

namespace Testing {
namespace {

class Programming : public DynSviTest {
protected:
    void SetUp() override { startAfresh(); }
    Lines settledSvis() {
        settle();
        return svis();
    }
};

TEST_F(Programming, TheInputsFollowEveryChangeOfTheRequest) {
    Request const vlanOnly{.table = "evpnrib", .vni = 5000, .vrf = "red"};
    std::vector<std::pair<Request, std::string>> const steps{
        {vlanOnly, ""},
        {ribRequest(5000, ""), " default"},
        {ribRequest(5000, "red", {"10.2.0.1/24"}), " red 10.2.0.1/24"},
        {ribRequest(5000, "red", {"10.1.0.1/24", "10.2.0.1/24", "2001:db8::1/64"}),
         " red 10.1.0.1/24 +10.2.0.1/24 2001:db8::1/64"},
        {ribRequest(5000, "blue", {"2001:db8::2/64"}), " blue 2001:db8::2/64"},
        {vlanOnly, ""},
    };
    for (auto const& [request, details] : steps) {
        rib()->vniSviInfoIs(request);
        EXPECT_THAT(settledSvis(), ElementsAre("evpn Vlan1006" + details));
    }
}

// Compares the entities themselves: the same one means that the interface was updated or left
// alone, another that it was deleted and created again. The flag leaves it in place, but a new MAC
// does not.
TEST_F(Programming, OnlyAChangeThatMattersRecreatesTheInterface) {
    auto const interfaceFor = [&](Request const& request) {
        rib()->vniSviInfoIs(request);
        settle();
        return at<Mdl::Entity>("interface/input/dynvlanintf/evpn/intfConfig[Vlan1006]");
    };
    Request request = ribRequest(5000, "red");
    auto const first = interfaceFor(request);
    request.auxFlag = true;
    EXPECT_EQ(interfaceFor(request), first);
    request.mac = "02:00:00:00:00:01";
    EXPECT_NE(interfaceFor(request), first);
}

TEST_F(Programming, AFrameTooSmallForTheHeaderGivesNoMtu) {
    // The MTU is the frame size less 50 bytes of VXLAN encapsulation, and never below zero: 51
    // gives 1, while 50 and 49 both give 0.
    for (auto const& [frameSize, mtu] : {std::pair{49, "0"}, {50, "0"}, {51, "1"}}) {
        // The frame size has to be in place before the agent starts, so the switch is set up by
        // hand here.
        reset();
        script(Mdl::concat("set bridging/hwcapabilities/maxFrameSizeWithoutL2Encapsulation ", frameSize));
        addVti()->vrfToVniMapIs("red", 5000);
        start();
        settle();
        EXPECT_EQ(value("interface/input/dynvlanintf/evpn/intfConfig[Vlan1006]/mtu"), mtu);
    }
}

using RouterPorts = Programming;

TEST_F(RouterPorts, ThePortsOfAVniShareOneInterface) {
    addPort("10.1.0.1/24", 5000);
    addPort("10.2.0.1/24", 5000);
    addPort("2001:db8::1/64", 5000);
    // The IPv6 port belongs to the same request, but its address is not configured, neither here
    // nor under the source evpn.
    EXPECT_THAT(settledSvis(), ElementsAre("lr Vlan1006 default 10.1.0.1/24 +10.2.0.1/24"));
    EXPECT_EQ(get("ip6/input/dynIpConfig/evpn/intf"), "");

    // Moves the port to VNI 6000, because ports are keyed by address. The address left on VNI 5000
    // becomes the primary one.
    addPort("10.1.0.1/24", 6000);
    EXPECT_THAT(settledSvis(), ElementsAre("lr Vlan1006 default 10.2.0.1/24", "lr Vlan1007 default 10.1.0.1/24"));
    router()->ipPortEntryDel("10.2.0.1/24");
    // VNI 5000 keeps its interface without an address, because its IPv6 port still asks for it.
    EXPECT_THAT(settledSvis(), ElementsAre("lr Vlan1006 default", "lr Vlan1007 default 10.1.0.1/24"));
}

TEST_F(RouterPorts, ARequestEndsWithWhateverItRestsOn) {
    std::string const table = "vxlan/status/vxlanStatus[Vxlan1]/zephiIpPortTable[red]";
    std::string const port = table + "/ipPortEntry[10.1.0.1/24]";
    // In turn: the port goes, is no longer meant for local configuration, or loses its VNI; its
    // table or the status of the VTI goes; the VTI stops being a controller client.
    for (std::string const& change : Lines{
             "del " + port,
             "set " + port + " {'ip': '10.1.0.1/24', 'vni': 5000, 'forLocalConfig': False}",
             "set " + port + " {'ip': '10.1.0.1/24', 'forLocalConfig': True}",
             "del " + table,
             "del vxlan/status/vxlanStatus[Vxlan1]",
             "set interface/config/eth/vxlan/vtiConfig[Vxlan1]/controllerClientMode False",
         }) {
        SCOPED_TRACE(change);
        startAfresh();
        addPort("10.1.0.1/24", 5000);
        // Makes sure that there was an interface to lose.
        ASSERT_THAT(settledSvis(), SizeIs(1));
        script(change);
        EXPECT_THAT(settledSvis(), IsEmpty());
        EXPECT_THAT(requests(), IsEmpty());
    }
}

// The router's port is local only while another source gives its VNI a VLAN, here BFD.
TEST_F(RouterPorts, AVniThatChangesHandsEndsWithTheInterfaceOfItsMergedRequest) {
    std::string const controller = "vxlancontroller/version2/dynVtepConfig/quarl/vtepConfig[Vxlan1]";
    std::string const router = "vxlancontroller/version2/logicalRouter/r1";
    std::string const localPortsOnly = "set " + router + "/createLocalIpPortsOnly True";
    std::string const bfdMoves = "set " + controller + "/bfdVni 6000";
    // Either change may come first with the agent running, or both while it is down. In the last
    // case the agent sees only the result when it starts.
    enum Way { inTurn, inTheOtherOrder, whileTheAgentIsDown };
    for (Way const way : {inTurn, inTheOtherOrder, whileTheAgentIsDown}) {
        SCOPED_TRACE(way);
        startAfresh();
        // The port's VTEP is the address of Loopback0, which makes the port local to this switch.
        // BFD begins on a VNI of its own, 9100.
        script(R"(
            set bridging/hwcapabilities/vxlanLogicalRouterSupported True
            set bridging/hwcapabilities/vxlanBfdSupported True
            add ip/status/ipIntfStatus[Loopback0]
            set ip/status/ipIntfStatus[Loopback0]/activeAddrWithMask '10.0.0.1/32'
            add vxlancontroller/version2/dynVtepConfig/quarl VxlanController::VtepConfigDirV2
            add vxlancontroller/version2/dynVtepConfig/quarl/vtepConfig[Vxlan1]
            set vxlancontroller/version2/dynVtepConfig/quarl/vtepConfig[Vxlan1]/bfdVni 9100
            add vxlancontroller/version2/logicalRouter/r1 VxlanController::LRStatusV2
            set vxlancontroller/version2/logicalRouter/r1/ipPort[10.60.0.1/24] {'ip': '10.60.0.1/24', 'vni': 6000, 'vtep': '10.0.0.1'})");
        settle();
        ASSERT_THAT(svis(), ElementsAre("bfd Vlan1007 default", "lr Vlan1006 default 10.60.0.1/24"));

        if (way == whileTheAgentIsDown) crash();
        script(way == inTheOtherOrder ? bfdMoves : localPortsOnly);
        // Lets the first change take full effect, its grants included, before the second is made.
        // With the agent down there is nothing to settle.
        if (way != whileTheAgentIsDown) settle();
        script(way == inTheOtherOrder ? localPortsOnly : bfdMoves);
        if (way == whileTheAgentIsDown) script("start");
        settle();

        // The VLAN is read from the agent, as the test does not fix which one VNI 6000 ends up
        // with.
        Bridging::VlanIdOrNone const vlan = agent().vtiSmUtils()->hasVni(6000);
        EXPECT_THAT(svis(), ElementsAre(Mdl::concat("lr Vlan", vlan, " default 10.60.0.1/24")));
        // The interface is led by the router, while binding and request carry the source bfd.
        EXPECT_THAT(bindings(), ElementsAre(Mdl::concat(vlan, " 6000 bfd")));
        EXPECT_THAT(requests(), ElementsAre("6000 bfd"));
        // Neither the router's former grant nor the one for VNI 9100 may be left over.
        EXPECT_THAT(grants()->status(), SizeIs(1));
    }
}

// A name of 100 characters still passes as a VRF name, one of 101 does not.
TEST_F(RouterPorts, ARouterWhoseNameIsNoVrfAsksForNothing) {
    addPort("10.1.0.1/24", 5000, std::string(100, 'r'));
    addPort("10.2.0.1/24", 6000, std::string(101, 'r'));
    run();
    EXPECT_THAT(requests(), ElementsAre("5000 lr"));
}

}  // namespace
}  // namespace Testing
