#include "dynsvi/VlanSourcePair.h"
#include "tests/dynsvi/DynSviTest.h"

namespace Testing {
namespace {

using Bridging::SwitchportMode;
using Vxlan::VlanSourcePair;

class Uplinks : public DynSviTest {
protected:
    /// Starts with the trunk Ethernet1 and, in VLAN 30, the access port Ethernet2.
    void SetUp() override {
        startAfresh();
        addSwitchport("Ethernet1", SwitchportMode::trunk);
        addSwitchport("Ethernet2", SwitchportMode::access, 30);
    }
    void addUplink(Wirekit::IpGenAddrWithMask const& address, char const* port, int vlan) {
        router()->ipUplinkPortEntryIs({.ip = address, .portVlan = {{port, vlan}}, .forLocalConfig = true});
    }
    Lines svisAfterPass() {
        run();
        return svis();
    }
    std::string vlans() { return value("bridging/input/dynvlan/vlan/uplink/vlans"); }
    auto allowedVlans() const {
        return at<Bridging::Input::AllowedVlans>("bridging/input/dynvlan/allowedvlan/uplink")->vlans();
    }
};

TEST_F(Uplinks, EachGetsAnInterfaceAndItsVlanOnItsPort) {
    addUplink("10.1.0.1/24", "Ethernet1", 10);
    addUplink("10.2.0.1/24", "Ethernet1", 11);
    addUplink("10.3.0.1/24", "Ethernet2", 0);
    EXPECT_THAT(svis(), IsEmpty());
    EXPECT_THAT(svisAfterPass(), ElementsAre("uplink Vlan10 default 10.1.0.1/24", "uplink Vlan11 default 10.2.0.1/24",
                                             "uplink Vlan30 default 10.3.0.1/24"));
    EXPECT_EQ(vlans(), "'10-11,30'");
    EXPECT_THAT(allowedVlans(), ElementsAre(Pair(Wirekit::IntfId("Ethernet1"), "10-11")));
    std::string const ip = "ip/input/dynIpConfig/uplink/ipIntfConfig[Vlan10]";
    EXPECT_EQ(value(ip + "/addrWithMask"), "'10.1.0.1/24'");
    EXPECT_EQ(value(ip + "/configSource"), "'uplink'");
    EXPECT_EQ(value(ip + "/l3Config"), "'l3/intf/input/dynL3Config/uplink/intfConfig[Vlan10]'");

    vxlanStatus()->zephiIpPortTableDelAll();
    EXPECT_THAT(svisAfterPass(), IsEmpty());
    EXPECT_EQ(vlans(), "''");
    EXPECT_THAT(allowedVlans(), IsEmpty());
}

TEST_F(Uplinks, AnUnusableEntryDisturbsNoOther) {
    addUplink("10.1.0.1/24", "Ethernet1", 30);
    addUplink("10.2.0.1/24", "Ethernet2", 0);  // its VLAN is taken
    addUplink("10.3.0.1/24", "Ethernet2", 11);
    addUplink("10.4.0.1/24", "nonsense", 12);
    addUplink("10.5.0.1/24", "Mlag1", 13);
    addUplink("2001:db8::1/64", "Ethernet1", 14);
    router()->ipUplinkPortEntryIs({.ip = "10.6.0.1/24", .portVlan = {{"Ethernet1", 15}}});
    router()->ipUplinkPortEntryIs({.ip = "10.7.0.1/24", .forLocalConfig = true});
    addUplink("10.8.0.1/24", "Ethernet1", 40);
    EXPECT_THAT(svisAfterPass(), ElementsAre("uplink Vlan30 default 10.1.0.1/24", "uplink Vlan40 default 10.8.0.1/24"));
    EXPECT_EQ(vlans(), "'30,40'");
}

TEST_F(Uplinks, AnUplinkFollowsItsPortEvenWhileItIsRefused) {
    addUplink("10.1.0.1/24", "Ethernet3", 0);
    EXPECT_THAT(svisAfterPass(), IsEmpty());
    addSwitchport("Ethernet3", SwitchportMode::access);
    EXPECT_THAT(svisAfterPass(), IsEmpty());
    for (int const vlan : {20, 21}) {
        addSwitchport("Ethernet3", SwitchportMode::access, vlan);
        EXPECT_THAT(svisAfterPass(), ElementsAre(Mdl::concat("uplink Vlan", vlan, " default 10.1.0.1/24")));
    }
    addSwitchport("Ethernet3", SwitchportMode::trunk, 21);
    EXPECT_THAT(svisAfterPass(), IsEmpty());
}

TEST_F(Uplinks, AnMlagInterfaceStandsForItsLocalMember) {
    mlagStatus()->mlagStateIs(Mlag::MlagState::primary);
    mlagConfig()->intfConfigIs("Port-Channel7", "1");
    addSwitchport("Port-Channel7", SwitchportMode::trunk);
    addUplink("10.1.0.1/24", "Mlag1", 10);
    run();
    EXPECT_THAT(allowedVlans(), ElementsAre(Pair(Wirekit::IntfId("Port-Channel7"), "10")));
}

TEST_F(Uplinks, AnInterfaceComesAndGoesWithEachThingThatItsPortNeeds) {
    addUplink("10.1.0.1/24", "Mlag7", 100);
    addSwitchport("Port-Channel5", SwitchportMode::trunk);
    mlagConfig()->intfConfigIs("Port-Channel5", "7");
    bridgingConfig()->vlanConfigIs(100);
    run();
    std::pair<std::string, bool> const steps[] = {
        {"set mlag/status/mlagState 3", true},
        {"del mlag/config/intfConfig[Port-Channel5]", false},
        {"set mlag/config/intfConfig[Port-Channel5] '7'", true},
        {"set mlag/config/peerLinkIntf 'Port-Channel5'", false},
        {"set mlag/config/peerLinkIntf 'Port-Channel1'", true},
        {"set bridging/config/vlanConfig[100]/internal True", false},
        {"del bridging/config/vlanConfig[100]", true},
        {"set mlag/status/mlagState 0", false},
        {"set mlag/status/mlagState 4", true},
        {"del bridging/config/switchIntfConfig[Port-Channel5]", false},
    };
    for (auto const& [change, hasSvi] : steps) {
        script(change);
        EXPECT_EQ(svisAfterPass(), hasSvi ? Lines{"uplink Vlan100 default 10.1.0.1/24"} : Lines{}) << change;
    }
}

TEST_F(Uplinks, AnAddressThatMovesIsNeverOnTwoInterfaces) {
    struct IpSpy : Spy<Ip::Config> {
        void onIpIntfConfig(Wirekit::IntfId const& intf) override {
            record(notifier()->ipIntfConfig(intf) ? "add " : "del ", intf);
        }
    };
    addUplink("10.1.0.1/24", "Ethernet1", 20);
    run();
    Lines events;
    auto const spy = spyOn<IpSpy>(at<Ip::Config>("ip/input/dynIpConfig/uplink"), events);
    addUplink("10.1.0.1/24", "Ethernet1", 15);
    addUplink("10.1.0.1/24", "Ethernet1", 10);
    run();
    EXPECT_THAT(events, ElementsAre("del Vlan20", "add Vlan10"));
}

TEST(VlanSourcePairText, ReadsWhatItWritesAndRefusesTheRest) {
    auto const read = Mdl::strepToValue<VlanSourcePair>;
    std::string const start = "Value('Vxlan::VlanSourcePair', ** {";
    VlanSourcePair const pair{10, "lr "};
    EXPECT_EQ(Mdl::valueToStrep(pair), start + "'vlan': 10, 'source': 'lr '})");
    EXPECT_EQ(read(Mdl::valueToStrep(pair)), pair);
    EXPECT_EQ(read(start + "})"), VlanSourcePair{});
    for (auto const& [rest, error] : {std::pair{"'vni': 1})", "VlanSourcePair has no such attribute: vni"},
                                      {"'vlan': 1", "premature end of value type VlanSourcePair"},
                                      {"}) x", "junk at column"}}) {
        std::string const text = start + rest;
        EXPECT_THAT([&] { read(text); }, testing::ThrowsMessage<Mdl::RangeException>(HasSubstr(error)));
    }
}

}  // namespace
}  // namespace Testing
