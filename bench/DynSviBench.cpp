#include "bench/Rig.h"

namespace Bench {
namespace {

double giveVrfsTheirSvis(int vrfs) {
    Rig rig;
    rig.start();
    auto const config = rig.vtiConfig();
    auto const grants = rig.at<Bridging::InternalVlanStatusDir>("bridging/internalvlan/status");
    double const seconds = secondsOf([&] {
        for (int i = 0; i < vrfs; ++i) config->vrfToVniMapIs(Mdl::concat("vrf", i), 50000 + i);
        int vlan = 1;
        for (auto const& request : rig.agent().internalVlanConfigDir()->config().keys()) {
            grants->statusIs(request, ++vlan);
        }
        rig.run();
    });
    MDL_ASSERT(std::ssize(rig.at<Ip::Config>("ip/input/dynIpConfig/evpn")->ipIntfConfig()) == vrfs);
    return seconds;
}

BENCHMARK_CAPTURE(measureScaling, VrfsGetTheirSvis, giveVrfsTheirSvis, 1000)->Apply(selfTimed);

}  // namespace
}  // namespace Bench
