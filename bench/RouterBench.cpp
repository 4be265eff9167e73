#include "bench/Rig.h"

namespace Bench {
namespace {

using Wirekit::IpGenAddr;

/// The given host of the subnet with that number.
IpGenAddr host(int subnet, int host) {
    return IpGenAddr(Wirekit::IpAddr(0x0b000000 + (subnet << 8) + host));
}

/// Every other route goes through a port's own address, and so goes again when that port comes.
void configureRouter(Rig& rig, int count) {
    auto const routers = rig.at<Mdl::Dir>("vxlancontroller/version2/logicalRouter");
    auto const router = routers->createEntity<VxlanController::LRStatusV2>("r1");
    for (int i = 0; i < count; ++i) router->routeIs({{host(count + i, 0), 24}, {host(i, 1 + i % 2)}});
    for (int i = 0; i < count; ++i) router->ipPortIs({{host(i, 1), 24}, "02:00:00:00:00:01", 10000 + i, "10.0.0.1"});
}

double serveRouter(int count, bool arrivesLate) {
    Rig rig;
    rig.vtiConfig()->controllerClientModeIs(true);
    arrivesLate ? rig.start() : configureRouter(rig, count);
    double const seconds = secondsOf([&] {
        arrivesLate ? configureRouter(rig, count) : rig.start();
        rig.run();
    });
    MDL_ASSERT(std::ssize(rig.agent().routeInputDir()->route()) == count / 2);
    return seconds;
}

double coldStart(int count) {
    return serveRouter(count, false);
}

double entryByEntry(int count) {
    return serveRouter(count, true);
}

BENCHMARK_CAPTURE(measureScaling, ColdStartOfARouter, coldStart, 1000)->Apply(selfTimed);
BENCHMARK_CAPTURE(measureScaling, RouterArrivingEntryByEntry, entryByEntry, 1000)->Apply(selfTimed);

}  // namespace
}  // namespace Bench
