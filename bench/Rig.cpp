/*
 * Sets up the agent for a benchmark and times cases on it. A case builds its rig, adds
 * configuration by script or by direct writes, and hands the step of interest to the timer; the
 * measuring functions run the case repeatedly and report the seconds it returns.
 */
#include "bench/Rig.h"

#include <ctime>
#include <iostream>
#include <sstream>

namespace Bench {

Rig::Rig() {
    script(R"(
        set bridging/hwcapabilities/vxlanRoutingSupported True
        add ip/status/ipIntfStatus[Loopback0]
        set ip/status/ipIntfStatus[Loopback0]/activeAddrWithMask '10.0.0.1/32'
        add interface/config/eth/vxlan/vtiConfig[Vxlan1]
        set interface/config/eth/vxlan/vtiConfig[Vxlan1]/srcIpIntf 'Loopback0'
        add vxlan/config/vxlanConfig[Vxlan1]
        add vxlan/counterconfig/vxlanCounterConfig[Vxlan1])");
}

void Rig::script(std::string const& lines) {
    std::istringstream in(lines);
    if (!host_.run(in, std::cout, std::cerr)) Mdl::fatal("bad script line");
}

Mdl::Ptr<VxlanController::VtepConfigV2> Rig::becomeClient() {
    vtiConfig()->controllerClientModeIs(true);
    auto const sources = at<Mdl::Dir>("vxlancontroller/version2/dynVtepConfig");
    return sources->createEntity<VxlanController::VtepConfigDirV2>(VxlanController::serviceName)
        ->vtepConfigIs("Vxlan1");
}

void Rig::grantVlans() {
    auto const grants = at<Bridging::InternalVlanStatusDir>("bridging/internalvlan/status");
    int vlan = 1;
    // Grants count from 2 in each call: the first request gets VLAN 2, the second VLAN 3.
    for (auto const& request : agent().internalVlanConfigDir()->config().keys()) grants->statusIs(request, ++vlan);
    run();
}

double secondsOf(Mdl::FunctionRef<void()> work) {
    // This is processor time of the process, so time spent waiting does not count.
    std::clock_t const start = std::clock();
    work();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void measureScaling(benchmark::State& state, Case run, int size) {
    double small = Mdl::endOfTime;
    double large = Mdl::endOfTime;
    for ([[maybe_unused]] auto iteration : state) {
        // Both sizes run in every iteration, and the best of each is kept. A ratio near 4 means
        // linear growth, one near 16 quadratic.
        small = std::min(small, run(size));
        double const seconds = run(4 * size);
        large = std::min(large, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["1x_ms"] = small * 1e3;
    state.counters["4x_ms"] = large * 1e3;
    state.counters["ratio"] = large / small;
}

void measure(benchmark::State& state, Case run, int size) {
    for ([[maybe_unused]] auto iteration : state) state.SetIterationTime(run(size));
}

void selfTimed(benchmark::internal::Benchmark* benchmark) {
    constexpr int iterations = 7;
    // Manual time keeps a case's setup and checks out of the result, and the fixed count stops the
    // library from choosing its own.
    benchmark->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
}

}  // namespace Bench
