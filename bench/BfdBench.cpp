/*
 * Times how an agent under a controller brings BFD sessions up. The timed block writes the peers,
 * reports each one that the agent passed on as up, and runs the loop once; untimed, the tunnels
 * that are up are then counted.
 */
#include "bench/Rig.h"

namespace Bench {
namespace {

/// The controller asks for the peers one by one, and the BFD agent then reports each session up.
double bringPeersUp(int peers) {
    Rig rig;
    rig.script(R"(
        set bridging/hwcapabilities/vxlanBfdSupported True
        set bridging/config/bridgeMacAddr '02:00:00:00:00:01')");
    auto const config = rig.becomeClient();
    config->bfdVniIs(5000);
    rig.start();
    rig.grantVlans();

    auto const sessions = rig.at<Bfd::StatusPeer>("bfd/status/peer");
    double const seconds = secondsOf([&] {
        for (int i = 0; i < peers; ++i) {
            config->bfdPeerConfigIs(
                {.vtepIp = Wirekit::IpAddr(0x0b000001 + i), .mac = "02:00:00:00:00:02", .minRx = 500});
        }
        // No loop run comes before this, so it finds just the peers passed on while they were
        // being written.
        for (Bfd::Peer const& peer : rig.agent().bfdTunnelAppConfig()->peerConfig().keys()) {
            sessions->peerStatusIs(peer, Bfd::OperState::up, Bfd::OperState::up);
        }
        rig.run();
    });

    for (auto const& [vtep, status] : rig.agent().vtepStatusDirV2()->vtepStatusV2("Vxlan1")->bfdPeerStatus()) {
        // Counting down to zero catches a surplus as well as a shortage.
        if (status.status == VxlanController::BfdOperState::up) --peers;
    }
    MDL_ASSERT(peers == 0);
    return seconds;
}

BENCHMARK_CAPTURE(measure, BfdPeersComeUp, bringPeersUp, 1000)->Apply(selfTimed);

}  // namespace
}  // namespace Bench
