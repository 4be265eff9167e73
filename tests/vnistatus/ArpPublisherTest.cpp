#include "tests/vnistatus/VniStatusFixture.h"
#include "vnistatus/ArpPublisherSm.h"
#include "vnistatus/VlanToVniStatusCollationSm.h"

namespace Testing {
namespace {

using VxlanController::IpToMacV2;
using Wirekit::IpGenAddr;

IpGenAddr const ip1{"10.1.0.11"};
IpGenAddr const ip2{"10.1.0.12"};
IpGenAddr const ip3{"10.1.0.13"};

class ArpPublishing : public VniStatusFixture {
protected:
    ArpPublishing() {
        l3ModeIs(true);
        learn(10, hostA);
        learn(10, hostB);
    }

    void l3ModeIs(bool on) { vtiStatus()->controllerClientL3ModeIs(on); }

    auto arpTable() const { return at<Arp::Table::Status>("arp/status"); }
    static Arp::Table::ArpKey key(Bridging::VlanId vlan, IpGenAddr const& ip) { return {0, Bridging::sviOf(vlan), ip}; }
    void resolve(Bridging::VlanId vlan, IpGenAddr const& ip, EthAddr mac, bool isStatic = false) {
        arpTable()->arpEntryIs({key(vlan, ip), mac, isStatic});
    }
    void controllerCountIs(IpGenAddr const& ip, std::uint32_t count) {
        auto const directory = at<Mdl::Dir>("vxlancontroller/version2/vni");
        directory->createEntity<VxlanController::VniFdbStatusV2>("100")->ipToMacTableIs({ip, hostC, count});
    }
    auto ips(Vni vni) const { return record(vni).ipToMacTable().keys(); }
};

TEST_F(ArpPublishing, AllAddressesOfAMacComeAndGoWithIt) {
    resolve(10, ip1, hostC);
    resolve(10, ip2, hostC);
    resolve(10, ip3, hostA);
    arpTable()->arpEntryIs({{0, "Ethernet10", "10.9.0.1"}, hostA});
    EXPECT_THAT(ips(100), ElementsAre(ip3));
    learn(10, hostC);
    EXPECT_THAT(ips(100), ElementsAre(ip1, ip2, ip3));
    forget(10, hostC);
    EXPECT_THAT(ips(100), ElementsAre(ip3));
    arpTable()->arpEntryDel(key(10, ip2));
    learn(10, hostC);
    arpTable()->arpEntryDel(key(10, ip3));
    EXPECT_THAT(ips(100), ElementsAre(ip1));
}

TEST_F(ArpPublishing, AnAddressStandsOnlyUnderTheMacThatItResolvesToNow) {
    resolve(10, ip1, hostA);
    resolve(10, ip1, hostC);
    EXPECT_THAT(ips(100), IsEmpty());
    learn(10, hostC);
    EXPECT_EQ(record(100).ipToMacTable(ip1), (IpToMacV2{ip1, hostC, 0, 16}));
    resolve(10, ip2, hostA);
    resolve(10, ip2, hostB);
    forget(10, hostA);
    EXPECT_THAT(ips(100), ElementsAre(ip1, ip2));
    EXPECT_EQ(record(100).ipToMacTable(ip2).mac, hostB);
}

TEST_F(ArpPublishing, EntriesWaitForTheirRecord) {
    learn(30, hostA);
    resolve(30, ip1, hostA);
    bind({{30, 300}});
    EXPECT_THAT(ips(300), ElementsAre(ip1));
    ipStatus()->ipIntfStatus("Loopback0")->activeAddrWithMaskIs("10.0.0.2/32");
    EXPECT_THAT(ips(300), ElementsAre(ip1));
}

TEST_F(ArpPublishing, ChangeCountsBeatTheControllersAndOurOwn) {
    struct Step {
        std::optional<std::uint32_t> controllerCount;
        EthAddr mac;
        bool isStatic;
        std::uint32_t count;
    };
    Step const steps[] = {
        {{}, hostA, false, 0},
        {{}, hostB, false, 1},
        {9, hostA, false, 10},
        {3, hostA, true, 11},
        {50, hostA, true, 11},  // a mere refresh
        {0xfffffffe, hostB, true, 0xffffffff},
        {0xffffffff, hostA, true, 0},
    };
    std::uint8_t flags = 0;
    for (Step const& step : steps) {
        SCOPED_TRACE(&step - steps);
        if (step.controllerCount) controllerCountIs(ip1, *step.controllerCount);
        arpTable()->arpEntryIs({key(10, ip1), step.mac, step.isStatic, ++flags});
        std::uint8_t const preference = step.isStatic ? 64 : 16;
        EXPECT_EQ(record(100).ipToMacTable(ip1), (IpToMacV2{ip1, step.mac, step.count, preference}));
    }
    controllerCountIs(ip2, 7);
    resolve(10, ip2, hostA);
    EXPECT_EQ(record(100).ipToMacTable(ip2).changeCount, 8);
}

TEST_F(ArpPublishing, VnisThatSwapOrMoveHoldExactlyTheirPresentVlansEntries) {
    std::map<Bridging::VlanId, std::pair<EthAddr, IpGenAddr>> const tenants{
        {10, {hostB, ip1}}, {20, {hostC, ip2}}, {30, {"02:00:00:00:00:0d", ip3}}};
    // One MAC is in all three VLANs, with another address in each.
    for (auto const& [vlan, tenant] : tenants) {
        learn(vlan.value(), hostA);
        learn(vlan.value(), tenant.first);
        resolve(vlan, tenant.second, hostA);
    }
    using Bindings = std::map<Bridging::VlanId, Vxlan::VniOrNone>;
    for (Bindings const& bindings :
         {Bindings{{10, 200}, {20, 100}, {30, 300}}, Bindings{{10, 100}, {20, 300}, {30, 200}},
          Bindings{{10, 200}, {20, 100}, {30, 300}}, Bindings{{10, 100}, {20, 300}, {30, 400}},
          Bindings{{10, 500}, {20, 100}, {30, 300}}}) {
        bind(bindings);
        EXPECT_THAT(vnis(), SizeIs(3));
        for (auto const& [vlan, vni] : bindings) {
            EXPECT_THAT(macs(Vni(vni)), ElementsAre(hostA, tenants.at(vlan).first)) << vni;
            EXPECT_THAT(ips(Vni(vni)), ElementsAre(tenants.at(vlan).second)) << vni;
        }
    }
}

TEST_F(ArpPublishing, ANewPublisherKeepsOnlyWhatArpStillBacks) {
    controllerCountIs(ip1, 4);
    for (IpGenAddr const& ip : {ip1, ip2, ip3}) resolve(10, ip, hostA);
    l3ModeIs(false);
    controllerCountIs(ip1, 5);
    arpTable()->arpEntryDel(key(10, ip2));
    resolve(10, ip3, hostC);
    EXPECT_THAT(ips(100), SizeIs(3));
    l3ModeIs(true);
    EXPECT_THAT(record(100).ipToMacTable(), ElementsAre(Pair(ip1, IpToMacV2{ip1, hostA, 5, 16})));
    forget(10, hostA);
    EXPECT_THAT(ips(100), IsEmpty());
}

TEST_F(ArpPublishing, AWalkThatDoesNotFinishRemovesNothing) {
    for (IpGenAddr const& ip : {ip1, ip2, ip3}) resolve(10, ip, hostA);
    for (std::size_t goodReads = 0; goodReads <= 3; ++goodReads) {
        l3ModeIs(false);
        arpTable()->corruptAfter(goodReads);
        l3ModeIs(true);
        EXPECT_THAT(ips(100), SizeIs(3)) << goodReads;
        EXPECT_EQ(arpTable()->corruptionCount(), goodReads + 1);
    }
}

TEST_F(ArpPublishing, ACorruptLookupCountsAsAbsentUntilTheTableCanBeWalked) {
    resolve(10, ip1, hostA);
    resolve(10, ip2, hostA);
    arpTable()->corruptAfter(0);
    resolve(10, ip1, hostB);
    EXPECT_THAT(ips(100), ElementsAre(ip2));
    EXPECT_THAT(arpTable()->lastCorruption(), HasSubstr("corrupt"));
    arpTable()->repair();
    bind({{10, 101}});
    EXPECT_THAT(ips(101), ElementsAre(ip1, ip2));
}

TEST_F(ArpPublishing, MachinesWithANullInputStayIdle) {
    resolve(10, ip1, hostA);
    l3ModeIs(false);
    auto const map = Vxlan::vlanToVniStatusMapFactory(vti);
    auto const collation =
        Vxlan::VlanToVniStatusCollationSm::VlanToVniStatusCollationSmIs(vti, nullptr, records(), map);
    auto const publisher = Vxlan::ArpPublisherSm::ArpPublisherSmIs(vti, nullptr, arpTable(), map);
    bind({{30, 300}});
    EXPECT_THAT(map->entry(), IsEmpty());
    map->entryIs(10, records()->vniStatusV2(100));
    resolve(10, ip2, hostB);
    forget(10, hostA);
    EXPECT_THAT(ips(100), ElementsAre(ip1));
}

}  // namespace
}  // namespace Testing
