/*
 * Times static VLAN-to-VNI bindings in two ways: a start that finds them all configured, and the
 * change of one on an agent that already serves them. Only the start, or the write and its loop
 * run, is timed.
 */
#include "bench/Rig.h"

namespace Bench {
namespace {

void configureBindings(Rig& rig, int count) {
    constexpr std::uint32_t floodAddresses = 16;
    auto const config = rig.vtiConfig();
    for (int vlan = 1; vlan <= count; ++vlan) config->vlanToVniMapIs(vlan, 10000 + vlan);
    auto const flooding = rig.at<Vxlan::VxlanConfig>("vxlan/config/vxlanConfig[Vxlan1]");
    for (std::uint32_t i = 0; i < floodAddresses; ++i) flooding->floodVtepListIs(Wirekit::IpAddr(0x0a000100 + i), true);
}

double coldStart(int bindings) {
    Rig rig;
    configureBindings(rig, bindings);
    double const seconds = secondsOf([&] { rig.start(); });
    MDL_ASSERT(std::ssize(rig.agent().vxStatusDir()->vxlanStatus(Rig::vti)->vlanToVtepList()) == bindings);
    return seconds;
}

double changeOneBinding(int bindings) {
    Rig rig;
    configureBindings(rig, bindings);
    rig.start();
    auto const config = rig.vtiConfig();
    double const seconds = secondsOf([&] {
        // VLAN 500 is bound at both sizes, 1000 and 4000, and 99999 lies outside the VNIs in use,
        // 10001 to 14000, so this rebinds a VLAN without a clash.
        config->vlanToVniMapIs(500, 99999);
        rig.run();
    });
    MDL_ASSERT(rig.agent().vtiStatusDir()->vtiStatus(Rig::vti)->vlanToVniMap(500).vni == 99999);
    return seconds;
}

BENCHMARK_CAPTURE(measureScaling, ColdStartOfStaticBindings, coldStart, 1000)->Apply(selfTimed);
BENCHMARK_CAPTURE(measureScaling, OneChangedBinding, changeOneBinding, 1000)->Apply(selfTimed);

}  // namespace
}  // namespace Bench
