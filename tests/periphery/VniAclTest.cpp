/*
 * Checks that the access list configured for a VNI is put on the SVI of the VLAN bound to that
 * VNI. Three inputs must agree: the VLAN's binding, the VNI's list and the presence of the SVI in
 * the IP status. The result is written to an output shared with other interfaces, which the agent
 * must leave alone. The tests change the inputs one at a time or in every order, and restart the
 * agent to see that it corrects what is out of date and nothing else.
 */
#include <algorithm>
#include <array>

#include "tests/support/Switch.h"

namespace Testing {
namespace {

using Wirekit::IntfId;

struct AclSpy : Spy<Acl::AclIntf> {
    // Records the list as it is after the change; for a removed entry that is empty, as in "Vlan40
    // ".
    void onIntf(IntfId const& intf) override { record(intf, " ", notifier()->intf(intf)); }
};

class VniAcls : public SwitchTest {
protected:
    static inline std::string const ipLists = "acl/intf/config/input/vxlan/intfTypeConfig[0]";
    static inline std::string const outputPath = ipLists + "/aclIntf[0]";

    VniAcls() { addVti(); }

    /// Gives a VLAN all that its SVI needs to get the list.
    void protect(Bridging::VlanId vlan, Vxlan::Vni vni, Mdl::String8 const& acl) {
        vtiConfig()->vlanToVniMapIs(vlan, vni);
        vxlanConfig()->vniIpAccessGroupIs(vni, acl);
        ipStatus()->ipIntfStatusIs(Bridging::sviOf(vlan));
    }
    Mdl::Ptr<Acl::AclIntf> output() const { return at<Acl::AclIntf>(outputPath); }
    std::map<std::string, std::string> acls() {
        // Pending work is finished first, so the map shows the settled state.
        run();
        std::map<std::string, std::string> result;
        for (auto const& [intf, acl] : output()->intf()) result[intf.stringValue()] = acl;
        return result;
    }
};

TEST_F(VniAcls, AListIsAppliedOnceAllHasArrivedInAnyOrder) {
    // The strings are in sorted order, which next_permutation needs to go through all 24 orders
    // before it stops.
    std::array<std::string, 4> steps{
        "add ip/status/ipIntfStatus[Vlan10]",
        "set interface/config/eth/vxlan/vtiConfig[Vxlan1]/vlanToVniMap[10] 10010",
        "set vxlan/config/vxlanConfig[Vxlan1]/vniIpAccessGroup[10010] 'A'",
        "start",
    };
    do {
        SCOPED_TRACE(testing::PrintToString(steps));
        reset();
        addVti();
        for (std::string const& step : steps) {
            // Read before each step: no list may appear while one of the four is still to come.
            EXPECT_THAT(acls(), IsEmpty());
            script(step);
        }
        EXPECT_THAT(acls(), ElementsAre(Pair("Vlan10", "A")));
    } while (std::ranges::next_permutation(steps).found);
}

TEST_F(VniAcls, AListFollowsEachOfItsInputs) {
    std::string const group = "vxlan/config/vxlanConfig[Vxlan1]/vniIpAccessGroup[10010]";
    std::string const binding = "interface/config/eth/vxlan/vtiConfig[Vxlan1]/vlanToVniMap[10]";
    // The expected text is quoted where there is an entry and empty where there is none, so an
    // empty list name counts as no list. VNI 0 is a VNI like any other and has the list "Zero",
    // while 777 has none. Loopback10 shares its number with Vlan10 but must not affect it.
    std::vector<std::pair<std::string, std::string>> const cases{
        {"set " + group + " 'C'", "'C'"},
        {"set " + group + " ''", ""},
        {"del " + group, ""},
        {"set " + binding + " 0", "'Zero'"},
        {"set " + binding + " 777", ""},
        {"del " + binding, ""},
        {"del ip/status/ipIntfStatus[Vlan10]", ""},
        {"add ip/status/ipIntfStatus[Loopback10]\ndel ip/status/ipIntfStatus[Loopback10]", "'A'"},
        {"add ip/status/ipIntfStatus[Vlan30]", "'A'"},
    };
    for (auto const& [change, expected] : cases) {
        SCOPED_TRACE(change);
        reset();
        addVti();
        protect(10, 10010, "A");
        protect(20, 10020, "B");
        vxlanConfig()->vniIpAccessGroupIs(0, "Zero");
        start();
        script(change + "\nrun");
        EXPECT_EQ(value(outputPath + "/intf[Vlan10]"), expected);
        // Vlan20 is the control: it keeps its list whatever happens to Vlan10.
        EXPECT_THAT(acls(), AllOf(SizeIs(expected.empty() ? 1 : 2), Contains(Pair("Vlan20", "B"))));
    }
}

TEST_F(VniAcls, ListsSwapWithTheirVnis) {
    protect(10, 100, "A");
    protect(20, 200, "B");
    start();
    // Until the next line both VLANs are bound to VNI 200, so the agent must cope with two VLANs
    // on one VNI.
    vtiConfig()->vlanToVniMapIs(10, 200);
    vtiConfig()->vlanToVniMapIs(20, 100);
    EXPECT_THAT(acls(), ElementsAre(Pair("Vlan10", "B"), Pair("Vlan20", "A")));
    // A later change of the list must reach Vlan20, now bound to VNI 100, and no longer Vlan10.
    vxlanConfig()->vniIpAccessGroupIs(100, "C");
    EXPECT_THAT(acls(), ElementsAre(Pair("Vlan10", "B"), Pair("Vlan20", "C")));
}

TEST_F(VniAcls, ARestartTouchesOnlyWhatIsOutOfDate) {
    protect(10, 100, "A");
    protect(20, 200, "B");
    protect(30, 300, "C");
    start();
    crash();
    vxlanConfig()->vniIpAccessGroupIs(200, "New");
    ipStatus()->ipIntfStatusDel("Vlan30");
    output()->intfIs("Vlan40", "Stale");
    // Not an SVI, so this entry belongs to others and must survive the start.
    output()->intfIs("Ethernet40", "Foreign");

    std::vector<std::string> writes;
    auto const spy = spyOn<AclSpy>(output(), writes);
    start();
    // Vlan10 is missing here because its list was still right; writing it again would count as a
    // failure.
    EXPECT_THAT(writes, ElementsAre("Vlan40 ", "Vlan20 New", "Vlan30 "));
    EXPECT_THAT(acls(), ElementsAre(Pair("Ethernet40", "Foreign"), Pair("Vlan10", "A"), Pair("Vlan20", "New")));
}

TEST_F(VniAcls, ListsGoWithTheirVtiAndAtCleanup) {
    protect(10, 100, "A");
    start();
    script("del interface/config/eth/vxlan/vtiConfig[Vxlan1]");
    // The list changes while there is no VTI, so the new VTI must come up with "B" and not with
    // the remembered "A".
    vxlanConfig()->vniIpAccessGroupIs(100, "B");
    EXPECT_THAT(acls(), IsEmpty());

    addVti()->vlanToVniMapIs(10, 100);
    EXPECT_THAT(acls(), ElementsAre(Pair("Vlan10", "B")));
    script("stop");
    EXPECT_THAT(acls(), IsEmpty());
}

TEST_F(VniAcls, ABindingWithoutAVniHasNoListAndHoldsUpNoOther) {
    protect(20, 200, "B");
    start();
    crash();
    // The binding is written straight into the status while the agent is down, with a source but
    // no VNI.
    vtiStatus()->vlanToVniMapIs(10, {.source = "quarl"});
    ipStatus()->ipIntfStatusIs("Vlan10");
    output()->intfIs("Vlan10", "Stale");
    // With its entry removed, Vlan20 has to be written again, which shows that the start gets past
    // the binding of VLAN 10.
    output()->intfDel("Vlan20");
    script("start");
    // Reads the output directly and not through acls(), so the start alone must have done the
    // work.
    EXPECT_THAT(output()->intf(), ElementsAre(Pair(IntfId("Vlan20"), "B")));
}

TEST_F(VniAcls, ListsGoWithAVtiThatWentWhileTheAgentWasDown) {
    protect(10, 100, "A");
    start();
    crash();
    // Only the VTI's entry with the access lists goes; its interface configuration stays. The list
    // from the earlier run must be withdrawn all the same.
    script("del vxlan/config/vxlanConfig[Vxlan1]");
    start();
    EXPECT_THAT(acls(), IsEmpty());
}

TEST_F(VniAcls, AMissingOutputIsNotCreated) {
    // The first round removes the output itself, the second the entry above it; neither may come
    // back at the start or the stop.
    for (std::string const& path : {outputPath, ipLists}) {
        reset();
        addVti();
        protect(10, 100, "A");
        script("del " + path);
        start();
        script("stop");
        EXPECT_EQ(get(path), "");
    }
}

}  // namespace
}  // namespace Testing
