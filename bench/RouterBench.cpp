#include "bench/Rig.h"

namespace Bench {
namespace {

using Wirekit::IpGenAddr;

/// The given host of the subnet with that number.
IpGenAddr host(int subnet, int host) {
    return IpGenAddr(Wirekit::IpAddr(0x0b000000 + (subnet << 8) + host));
}

/// A controller client on which each port's VNI is a transit VNI, and so needs a VLAN and an SVI.
class RouterRig : public Rig {
public:
    explicit RouterRig(int count) : count_(count) {
        auto const config = becomeClient();
        for (int i = 0; i < count_; ++i) config->vniWithoutVlanIs(firstVni + i, true);
    }

    /// Every other route goes through a port's own address, and so goes again when that port comes.
    void configureRouter() {
        auto const routers = at<Mdl::Dir>("vxlancontroller/version2/logicalRouter");
        auto const router = routers->createEntity<VxlanController::LRStatusV2>("r1");
        for (int i = 0; i < count_; ++i) router->routeIs({{host(count_ + i, 0), 24}, {host(i, 1 + i % 2)}});
        for (int i = 0; i < count_; ++i) {
            router->ipPortIs({{host(i, 1), 24}, "02:00:00:00:00:01", firstVni + i, "10.0.0.1"});
        }
        run();
    }

    void expectServed() const {
        MDL_ASSERT(std::ssize(agent().routeInputDir()->route()) == count_ / 2);
        MDL_ASSERT(std::ssize(at<Ip::Config>("ip/input/dynIpConfig/lr")->ipIntfConfig()) == count_);
    }

private:
    static constexpr int firstVni = 10000;
    int count_;
};

double coldStart(int count) {
    RouterRig rig(count);
    rig.configureRouter();
    double const seconds = secondsOf([&] {
        rig.start();
        rig.grantVlans();
    });
    rig.expectServed();
    return seconds;
}

double entryByEntry(int count) {
    RouterRig rig(count);
    rig.start();
    double const seconds = secondsOf([&] {
        rig.configureRouter();
        rig.grantVlans();
    });
    rig.expectServed();
    return seconds;
}

/// The ports of one VNI share its SVI, which holds all their addresses.
double portsOnOneVni(int count) {
    constexpr int vni = 10020;
    Rig rig;
    rig.script(R"(
        set bridging/hwcapabilities/vxlanLogicalRouterSupported True
        add bridging/config/vlanConfig[20]
        add bridging/config/switchIntfConfig[Ethernet1]
        set bridging/config/switchIntfConfig[Ethernet1]/switchportModeAndNativeVlan {'mode': 1})");
    rig.becomeClient()->vlanToVniMapIs({"Ethernet1", 20}, vni);
    auto const router =
        rig.at<Mdl::Dir>("vxlancontroller/version2/logicalRouter")->createEntity<VxlanController::LRStatusV2>("r1");
    rig.start();
    double const seconds = secondsOf([&] {
        for (int i = 0; i < count; ++i) router->ipPortIs({{host(i, 1), 24}, "02:00:00:00:00:99", vni, "10.0.0.1"});
        rig.run();
    });
    auto const svi = rig.at<Ip::IpIntfConfig>("ip/input/dynIpConfig/lr/ipIntfConfig[Vlan20]");
    MDL_ASSERT(svi && std::ssize(svi->virtualSecondaryWithMask()) == count - 1);
    return seconds;
}

BENCHMARK_CAPTURE(measure, ColdStartOfARouter, coldStart, 1000)->Apply(selfTimed);
BENCHMARK_CAPTURE(measureScaling, PortsOnOneVni, portsOnOneVni, 1000)->Apply(selfTimed);
BENCHMARK_CAPTURE(measure, RouterArrivingEntryByEntry, entryByEntry, 1000)->Apply(selfTimed);

}  // namespace
}  // namespace Bench
