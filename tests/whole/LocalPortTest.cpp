// A router's port, with createLocalIpPortsOnly, is local while a VTI binds its VNI by another source
// than the router. Whatever turn the bindings and grants arrive in, the port, the requests and the SVI
// come to rest as a start on the same inputs would have them.

#include "tests/whole/FullSwitch.h"

namespace Testing {
namespace {

class LocalPort : public SwitchTest {
protected:
    static constexpr char const* port = "vxlan/status/vxlanStatus[Vxlan1]/zephiIpPortTable[r1]/ipPortEntry";

    /// A controller client with the router r1, after `before` and with `after`, and the controller's
    /// VTEP configuration when `withController`.
    void startWith(std::string const& before, std::string const& after = "", bool withController = true) {
        play(before + R"(
            set bridging/hwcapabilities/vxlanRoutingSupported True
            set bridging/hwcapabilities/vxlanLogicalRouterSupported True
            start
            add @ip[Loopback0]
            set @ip[Loopback0]/activeAddrWithMask '10.0.0.1/32'
            add @vti
            add @vxlan
            add vxlan/counterconfig/vxlanCounterConfig[Vxlan1]
            set @vti/srcIpIntf 'Loopback0'
            set @vti/controllerClientMode True
            add @router VxlanController::LRStatusV2
        )");
        if (withController) play("add @sources/quarl VxlanController::VtepConfigDirV2\nadd @controller");
        play(after);
        run();
    }
    void play(std::string const& text) {
        for (std::string const& line : linesOf(text)) script(withFullPaths(line));
    }
    /// Carries out the lines in one turn of the loop, and then runs it.
    void turn(std::string const& lines) {
        play(lines);
        run();
    }
    static std::string portOn(std::string const& ip, int vni) {
        return Mdl::concat("set @router/ipPort[", ip, "] {'ip': '", ip, "', 'mac': '02:00:00:00:00:99', 'vni': ", vni,
                           ", 'vtep': '10.0.0.1'}");
    }
    static std::string grant(int vni, std::string const& source, int vlan) {
        return Mdl::concat("set bridging/internalvlan/status/status[{'key': '", vni, "', 'source': '", source, "'}] ",
                           vlan);
    }
    static std::string withdrawal(int vni, std::string const& source) {
        return Mdl::concat("del bridging/internalvlan/status/status[{'key': '", vni, "', 'source': '", source, "'}]");
    }
    bool isLocal(std::string const& ip) {
        return value(Mdl::concat(port, "[", ip, "]")).ends_with("'forLocalConfig': True}");
    }
    std::string addressOn(std::string const& source, int vlan) {
        return value(Mdl::concat("ip/input/dynIpConfig/", source, "/ipIntfConfig[Vlan", vlan, "]/virtualAddrWithMask"));
    }
    std::string requests() { return get("bridging/input/internalvlan/config"); }
};

constexpr char const* bfdCapable = R"(
    set bridging/hwcapabilities/vxlanBfdSupported True
    set bridging/config/bridgeMacAddr '02:00:00:00:00:01'
)";

// The router's request outranks the RIB's and rides on its VLAN. BFD's joins it and names no other.
TEST_F(LocalPort, StaysServedOnTheVlanOfTheRequestThatItOutranksWhenAThirdJoins) {
    startWith(bfdCapable, R"(
        set @router/createLocalIpPortsOnly True
        set @rib[5002] {'table': 'evpnrib', 'vni': 5002, 'priority': 2, 'hasSvi': True, 'sviIp': ['2001:db8::1/64']}
    )");
    turn(portOn("10.2.0.9/24", 5002));
    turn(grant(5002, "evpn", 1002));
    ASSERT_TRUE(isLocal("10.2.0.9/24"));
    turn("set @controller/bfdVni 5002");
    EXPECT_TRUE(isLocal("10.2.0.9/24"));
    EXPECT_EQ(addressOn("lr", 1002), "'10.2.0.9/24'");
    EXPECT_EQ(value("interface/status/eth/vxlan/vtiStatus[Vxlan1]/vlanToVniMap[1002]"),
              "{'vni': 5002, 'source': 'evpn'}");
}

// The VNI comes back within one turn to the VLAN that the VTI carries it on all along.
TEST_F(LocalPort, HasItsSviWhenItsVniComesBackToItsVlanWithinATurn) {
    startWith("", "", false);
    turn(portOn("10.1.0.1/24", 5003));
    turn(grant(5003, "lr", 1003));
    turn("set @router/createLocalIpPortsOnly True");
    turn("set @vti/vrfToVniMap[red] 5003");
    turn("del @vti/vrfToVniMap[red]");
    turn("set @router/createLocalIpPortsOnly False\n" + grant(5003, "evpn", 1013));
    turn(withdrawal(5003, "evpn"));
    EXPECT_TRUE(isLocal("10.1.0.1/24"));
    EXPECT_EQ(value("interface/status/eth/vxlan/vtiStatus[Vxlan1]/vlanToVniMap[1003]"),
              "{'vni': 5003, 'source': 'lr'}");
    EXPECT_EQ(addressOn("lr", 1003), "'10.1.0.1/24'");
}

// A binding of no dynamic source depends on no request, the router's least of all.
TEST_F(LocalPort, BecomesLocalWhenTheOperatorOrTheControllerBindsItsVniOnTheRoutersVlan) {
    for (char const* binding : {"set @controller/vlanToVniMap[{'port': 'Ethernet1', 'vlan': 1003}] 5003",
                                "set @vti/vlanToVniMap[1003] 5003"}) {
        SCOPED_TRACE(binding);
        reset();
        startWith("add @ports[Ethernet1]\nset @ports[Ethernet1]/switchportModeAndNativeVlan {'mode': 1}");
        turn(portOn("10.1.0.1/24", 5003));
        turn(grant(5003, "lr", 1003));
        turn("set @router/createLocalIpPortsOnly True");
        ASSERT_FALSE(isLocal("10.1.0.1/24"));
        turn(binding);
        turn(withdrawal(5003, "lr"));
        EXPECT_TRUE(isLocal("10.1.0.1/24"));
        EXPECT_EQ(addressOn("lr", 1003), "'10.1.0.1/24'");
        EXPECT_THAT(requests(), Not(HasSubstr("5003")));
    }
}

// The grant goes in the turn in which the port comes. The binding that the VTI still carries for a
// moment is not an earlier run's, to be adopted, and the port is not local once it has gone.
TEST_F(LocalPort, IsNotMadeLocalByTheBindingOfAGrantThatHasJustGone) {
    startWith("", "set @router/createLocalIpPortsOnly True", false);
    turn("set @vti/vrfToVniMap[red] 5002");
    turn(grant(5002, "evpn", 1002));
    turn("del @vti/vrfToVniMap[red]");
    turn(portOn("10.2.0.1/24", 5002) + "\n" + withdrawal(5002, "evpn"));
    run();
    EXPECT_FALSE(isLocal("10.2.0.1/24"));
    EXPECT_THAT(requests(), Not(HasSubstr("5002")));
    EXPECT_THAT(get("interface/status/eth/vxlan/vtiStatus[Vxlan1]/vlanToVniMap"), IsEmpty());
    EXPECT_THAT(get("ip/input/dynIpConfig/lr"), Not(HasSubstr("ipIntfConfig")));
}

// A VRF's VNI whose own grant carries it makes the port local however the binding got there: the VRF
// comes back to the VNI before the allocator takes the grant back, or the allocator gives the VRF
// the VLAN of the router's grant. The router then loses the VNI to the VRF, and says so.
TEST_F(LocalPort, IsLocalOnTheOwnGrantOfAVrfThatAsksForItsVni) {
    struct Road {
        char const* name;
        std::vector<std::string> turns;
    };
    Road const roads[] = {
        {"the VRF moves to another VNI and back before its grant goes",
         {"set @router/createLocalIpPortsOnly True\n" + portOn("10.2.0.1/24", 5001) +
              "\nset @vti/vrfToVniMap[blue] 5001",
          grant(5001, "evpn", 1001), "set @vti/vrfToVniMap[blue] 5003", "set @vti/vrfToVniMap[blue] 5001"}},
        {"the allocator moves the router's stale grant to the VRF",
         {portOn("10.2.0.1/24", 5001), grant(5001, "lr", 1001), "set @router/createLocalIpPortsOnly True",
          "set @vti/vrfToVniMap[blue] 5001", withdrawal(5001, "lr") + "\n" + grant(5001, "evpn", 1001)}},
        {"the allocator grants the VRF the VLAN of the router's grant first, and takes that back after",
         {portOn("10.2.0.1/24", 5001), grant(5001, "lr", 1001), "set @router/createLocalIpPortsOnly True",
          "set @vti/vrfToVniMap[blue] 5001", grant(5001, "evpn", 1001), withdrawal(5001, "lr")}},
    };
    for (Road const& road : roads) {
        SCOPED_TRACE(road.name);
        reset();
        startWith("", "", false);
        for (std::string const& lines : road.turns) turn(lines);
        run();
        EXPECT_EQ(value("interface/status/eth/vxlan/vtiStatus[Vxlan1]/vlanToVniMap[1001]"),
                  "{'vni': 5001, 'source': 'evpn'}");
        EXPECT_TRUE(isLocal("10.2.0.1/24"));
        EXPECT_EQ(value("routing/fhrp/input/dynAnygwConfig/quarl/virtualMac"), "'02:00:00:00:00:99'");
        EXPECT_EQ(value("interface/status/vxlan/errorStatus/version2/quarl/lRError[r1]/ipPortError[10.2.0.1/24]"),
                  "'VNI conflict with source evpn for VNI 5001'");
    }
}

// The VTI that goes takes BFD with it for every VTI, and the one that remains takes it up again.
TEST_F(LocalPort, KeepsBfdAndTheRoutersVlansWhenASecondVtiComesAndGoes) {
    startWith(bfdCapable, R"(
        add @ip[Loopback1]
        set @ip[Loopback1]/activeAddrWithMask '10.0.1.1/32'
    )");
    turn("set @controller/bfdVni 5003\n" + portOn("10.4.0.1/24", 5004));
    turn(grant(5003, "bfd", 1003) + "\n" + grant(5004, "lr", 1004));
    turn(R"(
        add @vtis[Vxlan2]
        add vxlan/config/vxlanConfig[Vxlan2]
        add vxlan/counterconfig/vxlanCounterConfig[Vxlan2]
        set @vtis[Vxlan2]/srcIpIntf 'Loopback1'
    )");
    turn("del @vtis[Vxlan2]\ndel vxlan/config/vxlanConfig[Vxlan2]\ndel vxlan/counterconfig/vxlanCounterConfig[Vxlan2]");
    EXPECT_THAT(requests(), AllOf(HasSubstr("{'key': '5003', 'source': 'bfd'}] True"),
                                  HasSubstr("{'key': '5004', 'source': 'lr'}] True")));
    EXPECT_THAT(get("interface/input/dynvlanintf/bfd"), HasSubstr("intfConfig[Vlan1003]"));
    EXPECT_EQ(addressOn("lr", 1004), "'10.4.0.1/24'");
    EXPECT_EQ(value("vxlan/version2/vtepStatusDir/vtepStatusV2[Vxlan1]/bfdVni"), "5003");
}

// The VTI that sorts first holds the router while it is there, and shares the router's request.
TEST_F(LocalPort, KeepsItsRequestWhenAVtiThatSortsFirstComesAndGoesInOneTurn) {
    startWith("", "", false);
    turn(portOn("10.4.0.1/24", 5004));
    turn(grant(5004, "lr", 1004));
    turn(R"(
        add vxlan/config/vxlanConfig[Vxlan0]
        add vxlan/counterconfig/vxlanCounterConfig[Vxlan0]
        add @vtis[Vxlan0]
        set @vtis[Vxlan0]/controllerClientMode True
        del @vtis[Vxlan0]
    )");
    EXPECT_THAT(requests(), HasSubstr("{'key': '5004', 'source': 'lr'}] True"));
    EXPECT_EQ(addressOn("lr", 1004), "'10.4.0.1/24'");
}

}  // namespace
}  // namespace Testing
