/*
 * Checks the record that the agent publishes for its VTI, and the commands it sends to the fabric
 * device about the BFD VLAN. The tests change interface, bridging, hardware, MLAG and controller
 * state through the fixture's accessors and then read record() back. Binding changes are followed
 * by run(), while the other inputs are checked directly after the write. The last tests put a
 * double in place of the device's system calls, which logs them and can make one of them fail.
 */
#include <fcntl.h>

#include <cerrno>

#include "tests/vtepstatus/BfdSwitch.h"
#include "vtepstatus/FabricDevice.h"

namespace Testing {
namespace {

using Mlag::MlagState;
using Vxlan::VniOrNone;
using Wirekit::EthAddr;
using Wirekit::IpAddr;

using VtepRecord = BfdSwitchTest;

TEST_F(VtepRecord, FollowsTheVtiAndGoesWithIt) {
    start();
    EXPECT_EQ(record()->vtepAddr(), IpAddr("10.0.0.1"));
    EXPECT_EQ(record()->bfdIp(), IpAddr("10.0.0.1"));
    EXPECT_EQ(record()->linkStatus(), Interface::LinkStatus::up);
    EXPECT_EQ(record()->bridgeMac(), EthAddr("02:00:00:00:00:01"));

    // Loopback0 supplies the addresses: its primary one gives vtepAddr and bfdIp, and this active
    // /32 secondary gives anygwVtepAddr.
    ipStatus()->ipIntfStatus("Loopback0")->activeSecondaryWithMaskIs("10.0.0.9/32", true);
    bridgingConfig()->bridgeMacAddrIs("02:00:00:00:00:07");
    EXPECT_EQ(record()->anygwVtepAddr(), IpAddr("10.0.0.9"));
    EXPECT_EQ(record()->bridgeMac(), EthAddr("02:00:00:00:00:07"));

    // Losing the interface empties the addresses and takes the link down, but the record itself
    // stays until the VTI goes.
    ipStatus()->ipIntfStatusDel("Loopback0");
    EXPECT_EQ(record()->vtepAddr(), IpAddr());
    EXPECT_EQ(record()->bfdIp(), IpAddr());
    EXPECT_EQ(record()->linkStatus(), Interface::LinkStatus::down);

    removeVti();
    EXPECT_FALSE(record());
    addVti();
    EXPECT_EQ(record()->vtepAddr(), IpAddr("10.0.0.1"));
}

TEST_F(VtepRecord, CapabilitiesFollowTheHardwareAndMlag) {
    struct Case {
        bool bfd, routing, logicalRouter, ecmp;
        MlagState mlag;
        bool peerBfd;
        // Bit 1 is BFD, bit 4 is overlay ECMP, and bits 2 and 8 need routing and logical router
        // support together. The second row has routing alone and gets neither; the fourth has both
        // but no ECMP, so 2 + 8 = 10.
        std::uint32_t bits;
    };
    // A negotiating or secondary switch has the BFD bit only if its peer supports BFD too: the
    // last two rows differ in peerBfd alone and give 1 and 0. Disabled and inactive MLAG ignore
    // the peer.
    Case const cases[] = {
        {true, true, true, true, MlagState::disabled, false, 15},
        {true, true, false, false, MlagState::inactive, false, 1},
        {false, false, true, true, MlagState::primary, true, 4},
        {true, true, true, false, MlagState::negotiating, false, 10},
        {true, false, false, false, MlagState::secondary, true, 1},
        {true, false, false, false, MlagState::secondary, false, 0},
    };
    auto const apply = [&](Case const& row) {
        hardware()->vxlanBfdSupportedIs(row.bfd);
        hardware()->vxlanRoutingSupportedIs(row.routing);
        hardware()->vxlanLogicalRouterSupportedIs(row.logicalRouter);
        hardware()->overlayEcmpSupportedIs(row.ecmp);
        mlagStatus()->mlagStateIs(row.mlag);
        mlagPeer()->bfdSupportedIs(row.peerBfd);
    };
    auto const check = [&](Case const& row) {
        // The difference is the row's index, which holds only while the row is passed by reference
        // from the array.
        SCOPED_TRACE(&row - cases);
        EXPECT_EQ(record()->vtepCapability(), row.bits);
        EXPECT_EQ(record()->bfdSupported(), (row.bits & 1) != 0);
        EXPECT_EQ(record()->bfdLocalMac(), row.mlag == MlagState::secondary ? EthAddr() : EthAddr::broadcast());
    };
    // Here the inputs are in place before the agent starts, so this checks what it reads at
    // startup.
    for (Case const& row : cases) {
        startOver();
        apply(row);
        start();
        check(row);
    }
    // The same rows again without a restart, so the running agent has to follow each change from
    // the row before.
    for (Case const& row : cases) {
        apply(row);
        check(row);
    }
}

TEST_F(VtepRecord, AdvertisesTheControllersBfdVniWhileItHasAVlan) {
    start();
    EXPECT_EQ(record()->bfdVni(), bfdVni);

    // Within one binding pass, so that the BFD VLAN never changes.
    controllerConfig()->bfdVniIs(10020);
    vtiConfig()->vlanToVniMapIs(bfdVlan, 10020);
    run();
    ASSERT_EQ(vtiStatus()->bfdVlan(), bfdVlan);
    EXPECT_EQ(record()->bfdVni(), 10020);

    // A source other than the controller comes and goes, which must not clear the VNI. Deleting
    // quarl at the end does.
    sources()->createEntity<Mdl::Dir>("stray");
    sources()->deleteEntity("stray");
    EXPECT_EQ(record()->bfdVni(), 10020);

    // The controller still asks for VNI 10020, but no VLAN carries it now. Binding it to VLAN 20
    // below brings it back, so it need not be the VLAN that had it first.
    vtiConfig()->vlanToVniMapDel(bfdVlan);
    run();
    EXPECT_EQ(record()->bfdVni(), VniOrNone::none);

    vtiConfig()->vlanToVniMapIs(20, 10020);
    run();
    EXPECT_EQ(record()->bfdVni(), 10020);
    sources()->deleteEntity("quarl");
    EXPECT_EQ(record()->bfdVni(), VniOrNone::none);
}

TEST_F(VtepRecord, OutlivesItsSupervisorWithoutTheBfdVni) {
    start();
    agent().vtepStatusV2SmDel();
    EXPECT_EQ(record()->bfdVni(), VniOrNone::none);
    EXPECT_EQ(record()->vtepAddr(), IpAddr("10.0.0.1"));
    EXPECT_TRUE(record()->bfdSupported());
}

/// Records the calls. The one named `failing` fails with EIO, and every other spoils `errno`.
class VtepFabricDevice : public BfdSwitchTest, Vxlan::FabricCalls {
protected:
    VtepFabricDevice() { Vxlan::fabricCallsIs(this); }
    ~VtepFabricDevice() override {
        // The double has to be installed still while the switch is torn down, and its vectors
        // alive, because they are destroyed before the base class is.
        reset();
        Vxlan::fabricCallsIs(nullptr);
    }

    std::string failing;
    std::vector<std::string> calls;
    std::vector<std::string> commands;

private:
    static constexpr int descriptor = 7;

    // Sets errno on success as well, so a caller that reads it after a later call gets ENOTTY
    // instead of the EIO of the call that failed.
    int outcome(std::string const& call, int result) {
        calls.push_back(call);
        errno = call == failing ? EIO : ENOTTY;
        return call == failing ? -1 : result;
    }
    int open(char const* path, int flags) override {
        EXPECT_STREQ(path, "/dev/fabric");
        EXPECT_EQ(flags, O_RDWR);
        return outcome("open", descriptor);
    }
    int ioctl(int device, unsigned long request, char* argument) override {
        EXPECT_EQ(device, descriptor);
        EXPECT_EQ(request, 0x80U);
        std::string const command = commands.emplace_back(argument);
        // The whole 128-byte buffer is compared, so stray bytes behind the command show up:
        // "vxlanbfdvlan 10" has 15 characters and must be followed by 113 zero bytes.
        EXPECT_EQ(std::string(argument, 128), command + std::string(128 - command.size(), '\0'));
        return outcome("ioctl", 0);
    }
    int close(int device) override {
        EXPECT_EQ(device, descriptor);
        return outcome("close", 0);
    }
    void perror(char const* prefix) override {
        // Has to come before outcome(), which overwrites errno.
        EXPECT_EQ(errno, EIO);
        outcome(Mdl::concat("perror ", prefix), 0);
    }
};

TEST_F(VtepFabricDevice, IsToldTheBfdVlanUnlessTheHardwareRoutes) {
    start();
    removeVti();
    EXPECT_THAT(commands, ElementsAre("vxlanbfdvlan 0", "vxlanbfdvlan 10", "vxlanbfdvlan 0"));

    calls.clear();
    hardware()->vxlanRoutingSupportedIs(true);
    configure();
    run();
    EXPECT_EQ(record()->bfdVni(), bfdVni);
    removeVti();
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(VtepFabricDevice, LosesTheBfdVlanOfAVtiThatWentWhileTheAgentWasDown) {
    start();
    crash();
    removeVti();
    // Drops what the first run sent, so that the 0 expected below can come only from the second
    // start.
    commands.clear();
    start();
    EXPECT_THAT(commands, ElementsAre("vxlanbfdvlan 0"));
}

TEST_F(VtepFabricDevice, AFailedCallIsReportedWithItsOwnErrorNumber) {
    // A failed open leaves no descriptor to use or close, whereas a failed ioctl is reported and
    // the device is closed all the same. In that row perror and close both set ENOTTY after the
    // failure, so EIO is returned only if it was saved before them.
    std::map<std::string, std::vector<std::string>> const cases{
        {"", {"open", "ioctl", "close"}},
        {"open", {"open", "perror open /dev/fabric"}},
        {"ioctl", {"open", "ioctl", "perror vxlanbfdvlan 4094", "close"}},
        {"close", {"open", "ioctl", "close", "perror close /dev/fabric"}},
    };
    for (auto const& [call, expected] : cases) {
        failing = call;
        calls.clear();
        EXPECT_EQ(Vxlan::setFabBfdVlan(4094), call.empty() ? 0 : EIO) << call;
        EXPECT_EQ(calls, expected);
    }
}

}  // namespace
}  // namespace Testing
