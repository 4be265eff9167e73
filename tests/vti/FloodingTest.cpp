/*
 * Checks the flood lists, learning restrictions and counter requests that the agent publishes for
 * each bound VLAN. A VLAN uses the VTI's default settings unless it has an entry of its own, and
 * entries for unbound VLANs wait until a binding makes them count. Tests write the configuration
 * and compare floodLists() and restrictions(), which turn the published state into one line of
 * text. List changes on a running agent are mostly checked without run(), while changed bindings
 * need the pass that moveBinding() makes.
 */
#include "tests/support/Switch.h"

namespace Testing {
namespace {

using Vxlan::AllowLearnMode;

/// VLANs 10 and 20 are bound, VLAN 30 is not.
class Flooding : public SwitchTest {
protected:
    Flooding() {
        addVti()->vlanToVniMapIs(10, 100);
        vtiConfig()->vlanToVniMapIs(20, 200);
        start();
    }

    // A VLAN whose list is empty appears as "[20]", while one without a list is left out. The
    // tests rely on that difference.
    std::string floodLists() const {
        std::string text;
        for (auto const& [vlan, list] : vxlanStatus()->vlanToVtepList()) {
            text += Mdl::concat("[", vlan);
            for (auto const& vtep : list->remoteVtepAddr().keys()) text += Mdl::concat(" ", vtep);
            text += "]";
        }
        return text;
    }

    std::string restrictions() const {
        std::string text;
        for (auto const& [vlan, restriction] : vxlanStatus()->vlanToLearnRestrict()) {
            text += Mdl::concat("[", vlan, " mode ", restriction->learnFrom());
            for (auto const& prefix : restriction->prefixList().keys()) text += Mdl::concat(" ", prefix);
            text += "]";
        }
        return text;
    }

    void moveBinding(Bridging::VlanId from, Bridging::VlanId to) {
        // The VNI is read from the old VLAN before that binding is deleted. For a moment both
        // VLANs have it, which would be a conflict, so the pass has to wait until both writes are
        // done.
        vtiConfig()->vlanToVniMapIs(to, vtiConfig()->vlanToVniMap(from));
        vtiConfig()->vlanToVniMapDel(from);
        run();
    }
};

TEST_F(Flooding, AVlansOwnListReplacesTheDefaultEvenWhenEmpty) {
    auto const config = vxlanConfig();
    config->floodVtepListIs("10.0.0.2", true);
    config->vlanToVtepListIs(30)->remoteVtepAddrIs("10.0.0.30", true);
    EXPECT_EQ(floodLists(), "[10 10.0.0.2][20 10.0.0.2]");
    config->vlanToVtepListIs(20);
    config->floodVtepListIs("10.0.0.3", true);
    EXPECT_EQ(floodLists(), "[10 10.0.0.2 10.0.0.3][20]");
    config->floodVtepListIs("10.0.0.2", false);
    config->vlanToVtepListDel(20);
    config->floodVtepListDel("10.0.0.2");
    EXPECT_EQ(floodLists(), "[10 10.0.0.3][20 10.0.0.3]");
    moveBinding(20, 30);
    // An empty default publishes no list, so VLAN 10 disappears, whereas VLAN 30 keeps the list
    // that was stored for it before it was bound.
    config->floodVtepListDelAll();
    EXPECT_EQ(floodLists(), "[30 10.0.0.30]");
}

TEST_F(Flooding, TheLastAndTheFirstAddressOfAnOwnListDecideWhetherTheVtiIsUp) {
    auto const list = vxlanConfig()->vlanToVtepListIs(10);
    list->remoteVtepAddrIs("10.0.0.2", true);
    // The list itself remains but is now empty, and with no default list either the VTI goes down.
    list->remoteVtepAddrDel("10.0.0.2");
    EXPECT_FALSE(vtiStatus()->isUp());
    list->remoteVtepAddrIs("10.0.0.2", true);
    EXPECT_TRUE(vtiStatus()->isUp());
}

TEST_F(Flooding, ListsStandStillWhileTheVtiIsAControllerClient) {
    vxlanConfig()->floodVtepListIs("10.0.0.2", true);
    vxlanConfig()->vlanToVtepListIs(10)->remoteVtepAddrIs("10.0.0.10", true);
    vtiConfig()->controllerClientModeIs(true);
    vxlanConfig()->vlanToVtepListDel(10);
    moveBinding(20, 30);
    // Neither the deleted list nor the moved binding shows in the flood lists. The restrictions do
    // change: VLAN 20's goes with its binding, but VLAN 30 gets none yet.
    EXPECT_EQ(floodLists(), "[10 10.0.0.10][20 10.0.0.2]");
    EXPECT_EQ(restrictions(), "[10 mode 1]");
    // Leaving client mode applies what was held back: VLAN 10 falls back to the default and VLAN
    // 30 takes the place of VLAN 20.
    vtiConfig()->controllerClientModeIs(false);
    EXPECT_EQ(floodLists(), "[10 10.0.0.2][30 10.0.0.2]");
}

TEST_F(Flooding, AnOwnRestrictionReplacesThePrefixesAndMayInheritTheMode) {
    auto const config = vxlanConfig();
    config->learnPrefixListIs("10.0.0.0/8", true);
    EXPECT_EQ(restrictions(), "[10 mode 1 10.0.0.0/8][20 mode 1 10.0.0.0/8]");
    // Sends the VLANs' own restrictions again, of which there are none, and the inherited ones
    // must survive that.
    config->vlanToLearnRestrictResync();
    EXPECT_EQ(restrictions(), "[10 mode 1 10.0.0.0/8][20 mode 1 10.0.0.0/8]");
    auto const own = config->vlanToLearnRestrictIs(20);
    config->learnFromIs(AllowLearnMode{2});
    EXPECT_EQ(restrictions(), "[10 mode 2 10.0.0.0/8][20 mode 2]");
    own->learnFromIs(AllowLearnMode{3});
    own->prefixListIs("2001:db8::/32", true);
    // An unset default mode is published as mode 1, while VLAN 20 keeps its own mode 3.
    config->learnFromIs(AllowLearnMode::notSet);
    config->learnPrefixListDelAll();
    EXPECT_EQ(restrictions(), "[10 mode 1][20 mode 3 2001:db8::/32]");
    config->vlanToLearnRestrictDel(20);
    moveBinding(10, 30);
    EXPECT_EQ(restrictions(), "[20 mode 1][30 mode 1]");
}

TEST_F(Flooding, AnEntrySetFalseCountsAsAbsentOnEveryPath) {
    struct List {
        char const* name;
        std::function<void(Vxlan::VxlanConfig&)> write;
        std::function<void(Vxlan::VxlanConfig&)> resend;  // the whole list again
        char const* floodLists;
        char const* restrictions;
        bool isUp;
    };
    // A row with a true and a false address must keep the first and drop the second, so ignoring
    // the whole list would fail as well.
    List const lists[] = {
        {"default flood list", [](auto& config) { config.floodVtepListIs("10.0.0.2", false); },
         [](auto& config) { config.floodVtepListResync(); }, "", "[10 mode 1][20 mode 1]", false},
        {"own flood list",
         [](auto& config) {
             auto const own = config.vlanToVtepListIs(10);
             own->remoteVtepAddrIs("10.0.0.3", true);
             own->remoteVtepAddrIs("10.0.0.4", false);
         },
         [](auto& config) { config.vlanToVtepList(10)->remoteVtepAddrResync(); }, "[10 10.0.0.3]",
         "[10 mode 1][20 mode 1]", true},
        // Like an own list that holds no address, it floods to none.
        {"own flood list of addresses set False",
         [](auto& config) { config.vlanToVtepListIs(10)->remoteVtepAddrIs("10.0.0.4", false); },
         [](auto& config) { config.vlanToVtepList(10)->remoteVtepAddrResync(); }, "[10]", "[10 mode 1][20 mode 1]",
         true},
        {"learn prefix list", [](auto& config) { config.learnPrefixListIs("10.9.0.0/16", false); },
         [](auto& config) { config.learnPrefixListResync(); }, "", "[10 mode 1][20 mode 1]", false},
        {"own prefix list",
         [](auto& config) {
             auto const own = config.vlanToLearnRestrictIs(10);
             own->prefixListIs("10.8.0.0/16", true);
             own->prefixListIs("10.7.0.0/16", false);
         },
         [](auto& config) { config.vlanToLearnRestrict(10)->prefixListResync(); }, "",
         "[10 mode 1 10.8.0.0/16][20 mode 1]", false},
    };
    // The same entry can reach the agent in its first reading, as a single change or in a repeat
    // of the whole list, and each way has to treat false as absent.
    enum class When { beforeStart, running, resent };
    for (List const& list : lists) {
        for (When const when : {When::beforeStart, When::running, When::resent}) {
            SCOPED_TRACE(Mdl::concat(list.name, " ", static_cast<int>(when)));
            // Also discards the switch that the constructor has started, so that beforeStart can
            // write its list ahead of the start.
            reset();
            addVti()->vlanToVniMapIs(10, 100);
            vtiConfig()->vlanToVniMapIs(20, 200);
            if (when == When::beforeStart) list.write(*vxlanConfig());
            start();
            if (when != When::beforeStart) list.write(*vxlanConfig());
            if (when == When::resent) list.resend(*vxlanConfig());
            run();
            EXPECT_EQ(floodLists(), list.floodLists);
            EXPECT_EQ(restrictions(), list.restrictions);
            EXPECT_EQ(vtiStatus()->isUp(), list.isUp);
        }
    }
}

TEST_F(Flooding, ARequestToClearCountersIsPassedOnForBoundVlans) {
    auto const requests = at<Vxlan::VxlanCounterConfig>("vxlan/counterconfig/vxlanCounterConfig[Vxlan1]");
    for (int vlan : {10, 20, 30}) requests->vlanToClearCounterRequestTimeIs(vlan, vlan + 0.5);
    // A time of 0.0 withdraws the request, and VLAN 30 is not bound, which leaves VLAN 20's as the
    // only one passed on.
    requests->vlanToClearCounterRequestTimeIs(10, 0.0);
    EXPECT_THAT(vxlanStatus()->vlanToClearCounterRequestTime(), ElementsAre(Pair(20, 20.5)));
    // The request for VLAN 30 was made before the binding and is passed on now, while VLAN 20's
    // goes with its binding.
    moveBinding(20, 30);
    EXPECT_THAT(vxlanStatus()->vlanToClearCounterRequestTime(), ElementsAre(Pair(30, 30.5)));
}

}  // namespace
}  // namespace Testing
