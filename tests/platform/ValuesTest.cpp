#include "platform/brixutils/VlanIdSet.h"
#include "tests/support/Switch.h"

namespace Testing {
namespace {

using Texts = std::initializer_list<char const*>;

/// Each good text reads and prints as itself, by way of the long form too. Each bad one is refused.
template <class T>
void expectTexts(Texts good, Texts bad) {
    for (char const* text : good) {
        T const value = Mdl::strepToValue<T>(text);
        EXPECT_EQ(Mdl::toText(value), text);
        EXPECT_TRUE(Mdl::strepToValue<T>(Mdl::valueToStrep(value)) == value) << text;
    }
    for (char const* text : bad) EXPECT_THROW(Mdl::strepToValue<T>(text), Mdl::RangeException) << text;
}

TEST(Values, NumbersAndTextsKeepToTheirRanges) {
    expectTexts<std::uint8_t>({"0", "255"}, {"256", "-1", "", "1 2", "1.5", "0x1", "99999999999999999999999"});
    expectTexts<double>({"1.5", "0.0", "1e+300"}, {"nan", "inf", "1e999"});
    expectTexts<bool>({"True", "False"}, {"1", "true", "Truest"});
    expectTexts<Mdl::String8>({"''", R"('it\'s \\ \n \x00\xff')"}, {"bare", "'open", R"('\q')", R"('\x4')", R"('\)"});
    expectTexts<Bridging::VlanId>({"1", "4094"}, {"0", "4095", "65537"});
    expectTexts<Bridging::VlanIdOrNone>({"0", "4094"}, {"4095", "-1"});
    expectTexts<Vxlan::Vni>({"0", "16777215"}, {"16777216", "4294967296"});
    expectTexts<Vxlan::VniOrNone>({"16777216"}, {"16777217"});
    EXPECT_THAT(L3::VrfName(std::string(100, 'v')).stringValue(), SizeIs(100));
    EXPECT_THAT([] { L3::VrfName(std::string(101, 'v')); },
                testing::ThrowsMessage<Mdl::RangeException>("VrfName::bytes > 100 not allowed"));
}

TEST(Values, InterfacesAndAddressesAreParsedStrictly) {
    expectTexts<Wirekit::IntfId>({"''", "'Ethernet1'", "'Ethernet3/0'", "'Ethernet3/1/2'", "'Port-Channel10'",
                                  "'Recirc-Channel1'", "'Vlan4094'"},
                                 {"'Ethernet'", "'Ethernet01'", "'Ethernet1/'", "'Ethernet1/2/3/4'", "'Et1'", "'Vlan0'",
                                  "'Vlan4095'", "'Vxlan1 '", "'Mlag4294967297'"});
    expectTexts<Wirekit::EthAddr>({"'02:00:00:00:00:ff'"}, {"'2:0:0:0:0:1'", "'02-00-00-00-00-01'", "''"});
    expectTexts<Wirekit::IpAddr>({"'10.0.0.1'"}, {"'10.0.0'", "'10.0.0.256'", "'::1'", R"('10.0.0.1\x00')"});
    expectTexts<Wirekit::IpAddrWithMask>({"'10.0.0.1/24'"}, {"'10.0.0.1'", "'10.0.0.1/33'", "'/8'"});
    expectTexts<Wirekit::IpGenAddrWithMask>({"''", "'2001:db8::1/128'"}, {"'10.0.0.1/64'", "'2001:db8::1/129'"});
    expectTexts<Wirekit::IpGenPrefix>({"'0.0.0.0/0'", "'10.0.0.128/25'"}, {"'10.0.0.64/25'"});
}

TEST(Values, AValueTypeIsReadByFieldName) {
    expectTexts<VxlanController::LRIpUplinkPortV2>({"{'ip': '10.0.0.1/24', 'mac': '02:00:00:00:00:01', 'portVlan': "
                                                    "[{'port': 'Ethernet1', 'vlan': 20}], 'vtep': ''}"},
                                                   {"{'colour': 1}", "{'ip': 1}", "{'ip': ''", "{'portVlan': [{}",
                                                    "{'ip': '' 'vtep': ''}", "Value('Other', ** {})"});
    EXPECT_EQ(Mdl::strepToValue<Vxlan::VniSourcePair>("{'source': 'lr'}").vni, Vxlan::VniOrNone::none);
}

TEST(Values, AVlanSetReadsBackFromItsText) {
    BrixUtils::VlanIdSet set;
    for (char const* text : {"", "1", "10-12,20", "1-4094", "4093-4094"}) {
        EXPECT_TRUE(computeVlanSet(text, set));
        EXPECT_EQ(set.multiRangeString(), text);
    }
    for (char const* text : {"0", "1-4095", "12-10", "10,", "10 ten"}) {
        EXPECT_FALSE(computeVlanSet(text, set)) << text;
        EXPECT_EQ(set.multiRangeString(), "");
    }
}

}  // namespace
}  // namespace Testing
