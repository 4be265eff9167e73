/*
 * Times how a running agent gives VRFs their SVIs: the bindings are written, the VLANs that the
 * agent then requests are granted, and the resulting IP interfaces are counted.
 */
#include "bench/Rig.h"

namespace Bench {
namespace {

double giveVrfsTheirSvis(int vrfs) {
    Rig rig;
    rig.start();
    auto const config = rig.vtiConfig();
    double const seconds = secondsOf([&] {
        for (int i = 0; i < vrfs; ++i) config->vrfToVniMapIs(Mdl::concat("vrf", i), 50000 + i);
        rig.grantVlans();
    });
    MDL_ASSERT(std::ssize(rig.at<Ip::Config>("ip/input/dynIpConfig/evpn")->ipIntfConfig()) == vrfs);
    return seconds;
}

BENCHMARK_CAPTURE(measureScaling, VrfsGetTheirSvis, giveVrfsTheirSvis, 1000)->Apply(selfTimed);

}  // namespace
}  // namespace Bench
