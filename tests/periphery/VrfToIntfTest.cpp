#include <algorithm>
#include <array>

#include "tests/support/Switch.h"

namespace Testing {
namespace {

class VrfInterfaces : public SwitchTest {
protected:
    static inline std::string const config = "interface/config/eth/vxlan/vtiConfig[Vxlan1]";

    /// Starts with red on Vlan20 and blue on Vlan30.
    void startWithTwoVrfs() {
        addVti();
        vtiConfig()->vrfToVniMapIs("red", 5000);
        vtiConfig()->vrfToVniMapIs("blue", 6000);
        vtiConfig()->vlanToVniMapIs(20, 5000);
        vtiConfig()->vlanToVniMapIs(30, 6000);
        start();
    }
    Mdl::Ptr<Roux::VrfToIntfMap> output() const { return at<Roux::VrfToIntfMap>("vxlan/vrfToIntfMap"); }
    std::vector<std::string> entries() {
        run();
        std::vector<std::string> result;
        for (auto const& [vrf, intf] : output()->injectIntf()) result.push_back(Mdl::concat(vrf, " ", intf));
        return result;
    }
};

TEST_F(VrfInterfaces, AVrfGetsItsInterfaceInAnyOrderOfArrival) {
    std::array<std::string, 3> steps{
        "set " + config + "/vlanToVniMap[1] 5000",
        "set " + config + "/vrfToVniMap[red] 5000",
        "start",
    };
    do {
        SCOPED_TRACE(testing::PrintToString(steps));
        reset();
        addVti();
        for (std::string const& step : steps) {
            EXPECT_THAT(entries(), IsEmpty());
            script(step);
        }
        EXPECT_THAT(entries(), ElementsAre("red Vlan1"));
    } while (std::ranges::next_permutation(steps).found);
}

TEST_F(VrfInterfaces, EntriesFollowBothBindings) {
    auto const bindVlan = [](int vlan, int vni) {
        return Mdl::concat("set ", config, "/vlanToVniMap[", vlan, "] ", vni, "\n");
    };
    auto const unbindVlan = [](int vlan) { return Mdl::concat("del ", config, "/vlanToVniMap[", vlan, "]\n"); };
    auto const bindRed = [](int vni) { return Mdl::concat("set ", config, "/vrfToVniMap[red] ", vni, "\nrun\n"); };
    std::vector<std::pair<std::string, std::vector<std::string>>> const cases{
        {unbindVlan(20), {"blue Vlan30"}},
        {unbindVlan(20) + bindVlan(4094, 5000), {"blue Vlan30", "red Vlan4094"}},
        {unbindVlan(30) + bindVlan(20, 6000), {"blue Vlan20"}},
        {bindVlan(20, 6000) + bindVlan(30, 5000), {"blue Vlan20", "red Vlan30"}},
        {"del " + config + "/vrfToVniMap[red]", {"blue Vlan30"}},
        {bindRed(7000), {"blue Vlan30"}},
        {bindRed(6000), {"blue Vlan30", "red Vlan30"}},
        {bindRed(6000) + unbindVlan(30), {}},
        {bindRed(6000) + unbindVlan(30) + bindVlan(40, 6000), {"blue Vlan40", "red Vlan40"}},
    };
    for (auto const& [change, expected] : cases) {
        SCOPED_TRACE(change);
        reset();
        startWithTwoVrfs();
        script(change);
        EXPECT_EQ(entries(), expected);
    }
}

TEST_F(VrfInterfaces, AVlanBoundByTheControllerCounts) {
    addVti()->controllerClientModeIs(true);
    addSwitchport("Ethernet1", Bridging::SwitchportMode::trunk);
    controllerConfig()->vlanToVniMapIs({"Ethernet1", 20}, 5000);
    start();
    vtiConfig()->vrfToVniMapIs("red", 5000);
    EXPECT_THAT(entries(), ElementsAre("red Vlan20"));
}

TEST_F(VrfInterfaces, AVrfGetsItsDynamicVlanUntilAStaticOneTakesOver) {
    addVti()->vrfToVniMapIs("red", 5000);
    start();
    EXPECT_THAT(entries(), IsEmpty());
    script("set bridging/internalvlan/status/status[{'key': '5000', 'source': 'evpn'}] 1006\nrun");
    EXPECT_THAT(entries(), ElementsAre("red Vlan1006"));

    vtiConfig()->vlanToVniMapIs(20, 5000);
    EXPECT_THAT(entries(), ElementsAre("red Vlan20"));
}

TEST_F(VrfInterfaces, EntriesOutliveTheirVtiAndTheAgent) {
    startWithTwoVrfs();
    script("del " + config);
    EXPECT_THAT(entries(), ElementsAre("blue Vlan30", "red Vlan20"));

    addVti()->vrfToVniMapIs("red", 5000);
    vtiConfig()->vlanToVniMapIs(21, 5000);
    EXPECT_THAT(entries(), ElementsAre("blue Vlan30", "red Vlan21"));
    script("stop");
    EXPECT_THAT(entries(), ElementsAre("blue Vlan30", "red Vlan21"));
}

TEST_F(VrfInterfaces, ARestartCorrectsTheEntriesOfBoundVrfsOnly) {
    startWithTwoVrfs();
    crash();
    vtiConfig()->vrfToVniMapIs("blue", 7000);
    output()->injectIntfIs("red", "Vlan99");
    output()->injectIntfIs("green", "Vlan98");
    start();
    EXPECT_THAT(entries(), ElementsAre("green Vlan98", "red Vlan20"));
}

}  // namespace
}  // namespace Testing
