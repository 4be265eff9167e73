/*
 * Puts an agent through a crash or an orderly stop and checks what the next start does to the
 * outputs left behind. Two measures complement each other: spies turn notifications during a start
 * into lines of text, and dumps from get() are compared before and after. The dumps catch a wrong
 * end state; the spies also catch a value that was withdrawn and put back, which leaves the dumps
 * equal. A test brings the switch up, takes its dump, ends the agent and starts it again, and
 * settles before it compares.
 */
#include "tests/whole/FullSwitch.h"

namespace Testing {
namespace {

using Bridging::VlanId;
using Wirekit::IntfId;

struct BindingSpy : Spy<Vxlan::VtiStatus> {
    void onVlanToVniMap(VlanId const& vlan) override { record("binding of VLAN ", vlan); }
    void onOperStatus() override { record("operStatus"); }
};
struct RequestSpy : Spy<Bridging::InternalVlanConfigDir> {
    void onConfig(Bridging::InternalVlanKeySourcePair const& request) override { record("request ", request); }
};
// One list collects the lines of four such directories, so the directory's name goes into the line
// to tell which source was disturbed.
struct SviSpy : Spy<Interface::VlanIntfConfigDir> {
    void onIntfConfig(IntfId const& svi) override { record(notifier()->name(), " ", svi); }
};
struct IpSpy : Spy<Ip::Config> {
    void onIpIntfConfig(IntfId const& svi) override { record(notifier()->name(), " addresses of ", svi); }
};
struct RouteSpy : Spy<Routing::RouteInput> {
    void onRoute(Routing::RouteKey const& key) override { record("route ", key); }
};
struct RouterMacSpy : Spy<Routing::Fhrp::DynAnygwConfig> {
    void onVirtualMac() override { record("router MAC"); }
};
struct PortSpy : Spy<Vxlan::IpPortTable> {
    void onIpPortEntry(Wirekit::IpGenAddrWithMask const& ip) override { record("port ", ip); }
    void onTransitVniEntry(Vxlan::Vni const& vni) override { record("transit VNI ", vni); }
};
struct RecordSpy : Spy<VxlanController::VniStatusDirV2> {
    void onVniStatusV2(Vxlan::Vni const& vni) override { record("record of VNI ", vni); }
};

class Restart : public FullSwitchTest {
protected:
    /// Starts the agent, and returns what it created, deleted or rebound until it had settled.
    Lines disruptionsOfAStart() {
        Lines events;
        // The spies hang on the outputs before the agent starts, or its first writes would pass
        // unseen. The vector keeps them alive until the function returns; as it is declared after
        // the list that they write to, it is also destroyed before it.
        std::vector<Mdl::Ptr<Mdl::Component>> spies{
            spyOn<BindingSpy>(vtiStatus(), events),
            spyOn<RequestSpy>(at<Bridging::InternalVlanConfigDir>("bridging/input/internalvlan/config"), events),
            spyOn<RouteSpy>(at<Routing::RouteInput>("routing/vrf/input/default/quarl"), events),
            spyOn<RouterMacSpy>(at<Routing::Fhrp::DynAnygwConfig>("routing/fhrp/input/dynAnygwConfig/quarl"), events),
            spyOn<PortSpy>(vxlanStatus()->zephiIpPortTable("r1"), events),
            spyOn<RecordSpy>(at<VxlanController::VniStatusDirV2>("vxlan/version2/vniStatusDir"), events)};
        for (std::string const source : {"bfd", "lr", "evpn", "uplink"}) {
            auto const interfaces = at<Interface::VlanIntfConfigDir>("interface/input/dynvlanintf/" + source);
            spies.push_back(spyOn<SviSpy>(interfaces, events));
            spies.push_back(spyOn<IpSpy>(at<Ip::Config>("ip/input/dynIpConfig/" + source), events));
        }
        script("start");
        settle();
        return events;
    }
};

TEST_F(Restart, AfterACrashChangesNothingInAnyMlagRole) {
    for (auto const role : {Mlag::MlagState::disabled, Mlag::MlagState::primary, Mlag::MlagState::secondary}) {
        for (bool const localPortsOnly : {false, true}) {
            SCOPED_TRACE(Mdl::concat("MLAG state ", role, ", local ports only ", localPortsOnly));
            bringUp();
            mlagStatus()->mlagStateIs(role);
            at<VxlanController::LRStatusV2>(withFullPaths("@router"))->createLocalIpPortsOnlyIs(localPortsOnly);
            settle();
            // Guards against an empty success: a switch that had bound nothing would also have
            // nothing to disturb. The assertion is fatal and leaves the test, so the remaining
            // roles are then not tried.
            ASSERT_THAT(vtiStatus()->vlanToVniMap().keys(), ElementsAre(10, 20, 1001, 1002, 1003, 1004));
            std::string const before = get();

            crash();
            EXPECT_THAT(disruptionsOfAStart(), IsEmpty());
            EXPECT_THAT(difference(before, get()), IsEmpty());
        }
    }
}

TEST_F(Restart, AVtiWhoseConfigurationIsCompletedAfterwardsWorksInFull) {
    bringUp();
    std::string const before = get();
    crash();
    // The deletion comes before the start, so the new agent first meets a VTI that lacks one of
    // its three entities, and has settled on that before the missing one arrives.
    script("del vxlan/counterconfig/vxlanCounterConfig[Vxlan1]\nstart");
    settle();
    script("add vxlan/counterconfig/vxlanCounterConfig[Vxlan1]");
    settle();
    EXPECT_THAT(difference(before, get()), IsEmpty());
}

TEST_F(Restart, ACleanUpLeavesWhatTheNextStartTakesOverAndWithdrawsTheRest) {
    bringUp();
    std::string const before = get();
    auto const whatStays = [&] {
        std::string state;
        for (char const* path :
             {"interface/input", "ip/input", "ip6/input", "l3", "bridging/input/dynvlan", "bridging/input/internalvlan",
              "stp", "vxlan/version2/vniStatusDir", "vxlan/vrfToIntfMap", "vxlan/clientDir"}) {
            state += get(path);
        }
        return state;
    };
    std::string const kept = whatStays();

    script("stop");
    settle();
    EXPECT_THAT(difference(kept, whatStays()), IsEmpty());
    for (char const* path :
         {"interface/status/eth/vxlan/vtiStatus", "vxlan/status/vxlanStatus",
          "vxlan/version2/vtepStatusDir/vtepStatusV2", "bridging/input/config/vxlan/switchIntfConfig",
          "routing/vrf/input/default/quarl/route", "bfd/config/vxlanTunnelApp/nsx/peerConfig",
          "bfd/config/vxlanTunnelApp/nsx/vxlanTunnelConfig",
          "acl/intf/config/input/vxlan/intfTypeConfig[0]/aclIntf[0]/intf"}) {
        // Without this, a misspelt path or one that was never written would pass the check for
        // emptiness below.
        EXPECT_THAT(before, HasSubstr(path));
        EXPECT_EQ(get(path), "");
    }
    EXPECT_EQ(value("routing/fhrp/input/dynAnygwConfig/quarl/virtualMac"), "'00:00:00:00:00:00'");
    auto const errors = agent().errorStatusToQuarl()->lRError("r1");
    EXPECT_EQ(errors->lRCreationError(), "VXLAN inactive");
    EXPECT_THAT(errors->ipPortError(), IsEmpty());

    // This start follows a stop that cleaned up, so it has to rebuild the withdrawn outputs around
    // the kept ones until the full dump matches the first.
    crash();
    script("start");
    settle();
    EXPECT_THAT(difference(before, get()), IsEmpty());
}

}  // namespace
}  // namespace Testing
