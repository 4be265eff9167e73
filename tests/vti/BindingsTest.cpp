#include "tests/support/Switch.h"

namespace Testing {
namespace {

using Bridging::SwitchportMode;
using Bridging::VlanId;
using Vxlan::VniSourcePair;

class Bindings : public SwitchTest {
protected:
    Bindings() { addVti(); }

    void bind(std::map<VlanId, Vxlan::VniOrNone> const& bindings) {
        for (auto const& [vlan, vni] : bindings) vtiConfig()->vlanToVniMapIs(vlan, vni);
        run();
    }
    auto vniToVlan() const { return agent().vniToVlanMaps()->vtiVniToVlanMap(vti)->vniToVlanMap(); }
    auto trunk() const { return agent().bridgingInputConfig()->switchIntfConfig(vti); }
};

TEST_F(Bindings, ThoseConfiguredBeforeTheStartAreProgrammed) {
    bind({{10, 10010}, {11, 0}, {12, Vxlan::VniOrNone::none}, {20, 10020}});
    start();
    EXPECT_THAT(vtiStatus()->vlanToVniMap(), ElementsAre(Pair(10, VniSourcePair{10010}), Pair(11, VniSourcePair{0}),
                                                         Pair(20, VniSourcePair{10020})));
    EXPECT_THAT(vniToVlan(), ElementsAre(Pair(0, 11), Pair(10010, 10), Pair(10020, 20)));
    EXPECT_EQ(trunk()->trunkAllowedVlans(), "10-11,20");
    EXPECT_THAT(trunk()->trunkGroup().keys(), ElementsAre("bfd", "evpn", "lr"));
}

TEST_F(Bindings, VnisCanSwapAndMoveInOnePass) {
    start();
    bind({{10, 100}, {20, 200}});
    bind({{10, 200}, {20, 100}});
    EXPECT_THAT(vniToVlan(), ElementsAre(Pair(100, 20), Pair(200, 10)));
    bind({{10, 100}, {20, 300}});
    EXPECT_THAT(vniToVlan(), ElementsAre(Pair(100, 10), Pair(300, 20)));
}

}  // namespace
}  // namespace Testing
