/*
 * Measures how the agent publishes learned hosts and their ARP entries in the controller's tables.
 * Three cases time a start, a VTI going down and up, and a flush, at two sizes each. A further
 * pair feeds the same hosts in two orders to the agent and to plain maps, and compares the cost
 * per host. Every case checks the agent's published counts outside the timed step, so a run that
 * publishes too little fails instead of looking fast.
 */
#include <malloc.h>

#include <random>

#include "bench/Rig.h"

namespace Bench {
namespace {

using Bridging::LearnedHost;
using VxlanController::MacVtepV2;
using Wirekit::EthAddr;

constexpr int firstVni = 10000;
constexpr int hostsWithArpPerVni = 16;

/// A controller client with a logical router, which binds VLANs 1 and up and publishes their hosts.
class PublishingRig : public Rig {
public:
    explicit PublishingRig(int vlans) {
        script(R"(
            set interface/config/eth/vxlan/vtiConfig[Vxlan1]/controllerClientMode True
            add interface/status/eth/vxlan/vtiStatus[Vxlan1]
            set interface/status/eth/vxlan/vtiStatus[Vxlan1]/datapathLearning False
            add vxlancontroller/version2/logicalRouter/r1 VxlanController::LRStatusV2
            set vxlancontroller/version2/logicalRouter/r1/ipPort[10.9.0.1/24] {'ip': '10.9.0.1/24', 'vtep': '10.0.0.2'}
            add vxlan/status/vxlanStatus[Vxlan1]
            add vxlan/status/vxlanStatus[Vxlan1]/zephiIpPortTable[r1]
            add bridging/status Ramtab::Bridging::Status
            add arp/status Arp::Table::Status)");
        auto const config = vtiConfig();
        auto const bridging = at<Bridging::Config>("bridging/config");
        auto const table = at<Ramtab::Bridging::Status>("bridging/status");
        for (int vlan = 1; vlan <= vlans; ++vlan) {
            bridging->vlanConfigIs(vlan);
            config->vlanToVniMapIs(vlan, firstVni + vlan);
            // Index 0 holds VLAN 1, so entry n belongs to VLAN n + 1 and VNI 10001 + n.
            fdbs.push_back(table->fdbStatusIs(vlan));
        }
    }

    void addHostsWithArp(int perVlan) {
        auto const arp = at<Arp::Table::Status>("arp/status");
        std::uint32_t number = 0;
        for (auto const& fdb : fdbs) {
            for (int i = 0; i < perVlan; ++i) {
                // The number runs on across VLANs, so no MAC or IP address repeats: with 16 hosts
                // per VLAN, VLAN 2 starts at 17, which is 0.0.0.17.
                EthAddr const mac(++number);
                fdb->learnedHostIs({mac, "Ethernet1"});
                arp->arpEntryIs({{0, Bridging::sviOf(fdb->fid()), Wirekit::IpGenAddr(Wirekit::IpAddr(number))}, mac});
            }
        }
    }

    void expectPublished(int hosts, int addresses) const {
        // Counting down over all VNIs compares totals; the split between VNIs is not looked at.
        for (auto const& [vni, record] : agent().vniStatusDirV2()->vniStatusV2()) {
            hosts -= static_cast<int>(record->macVtepTable().size());
            addresses -= static_cast<int>(record->ipToMacTable().size());
        }
        MDL_ASSERT(hosts == 0 && addresses == 0);
    }

    /// In shared memory, in the order of their VLANs.
    std::vector<Mdl::Ptr<Bridging::FdbStatus>> fdbs;
};

double startUp(int vnis) {
    PublishingRig rig(vnis);
    rig.addHostsWithArp(hostsWithArpPerVni);
    double const seconds = secondsOf([&] { rig.start(); });
    rig.expectPublished(vnis * hostsWithArpPerVni, vnis * hostsWithArpPerVni);
    return seconds;
}

double bounceVti(int vnis) {
    PublishingRig rig(vnis);
    rig.addHostsWithArp(hostsWithArpPerVni);
    rig.start();
    auto const secondsToEnable = [&](bool enabled) {
        return secondsOf([&] {
            rig.vtiConfig()->enabledStateLocalIs(enabled);
            rig.run();
        });
    };
    double const down = secondsToEnable(false);
    // Checked between the two timed halves, so that the second has everything to publish anew.
    rig.expectPublished(0, 0);
    double const up = secondsToEnable(true);
    rig.expectPublished(vnis * hostsWithArpPerVni, vnis * hostsWithArpPerVni);
    return down + up;
}

double flush(int hosts) {
    PublishingRig rig(1);
    rig.addHostsWithArp(hosts);
    rig.start();
    rig.expectPublished(hosts, hosts);
    // No loop run follows, so the check below holds only if the hosts are withdrawn while the
    // deletion itself runs, and that work is in the time.
    double const seconds = secondsOf([&] { rig.fdbs.front()->learnedHostDelAll(); });
    rig.expectPublished(0, 0);
    return seconds;
}

BENCHMARK_CAPTURE(measureScaling, StartUpWithHostsAndArp, startUp, 1000)->Apply(selfTimed);
BENCHMARK_CAPTURE(measureScaling, VtiDownAndUp, bounceVti, 1000)->Apply(selfTimed);
BENCHMARK_CAPTURE(measureScaling, FlushOfHostsWithArp, flush, 4000)->Apply(selfTimed);

// The cost of one learned host, against that of the three copies that the design needs.

constexpr int learningVnis = 4000;
constexpr int learnedHosts = 256000;

struct Arrival {
    std::size_t vlanIndex;
    LearnedHost host;
};
enum class Order { shuffled, vlanByVlan };

std::vector<Arrival> arrivalsIn(Order order) {
    // A fixed seed, and addresses drawn before the shuffle, give both orders the same hosts.
    std::mt19937_64 random(1);
    std::vector<Arrival> arrivals;
    arrivals.reserve(learnedHosts);
    for (std::size_t i = 0; i < learnedHosts; ++i) {
        // 256000 hosts over 4000 VNIs make 64 each: hosts 0 to 63 get index 0, host 64 gets index
        // 1.
        arrivals.push_back({i / (learnedHosts / learningVnis), {EthAddr(random()), "Ethernet1"}});
    }
    if (order == Order::shuffled) std::ranges::shuffle(arrivals, random);
    return arrivals;
}

struct Cost {
    double seconds;
    std::size_t heapBytes;
};

// Only what `work` leaves allocated counts as heap, so the caller has to own the results beyond
// the call.
Cost costOf(Mdl::FunctionRef<void()> work) {
    // Both sides start from a heap without the holes that the previous run left.
    malloc_trim(0);
    std::size_t const before = mallinfo2().uordblks;
    double const seconds = secondsOf(work);
    return {seconds, mallinfo2().uordblks - before};
}

Cost learnInBareMaps(std::vector<Arrival> const& arrivals) {
    struct Copies {
        std::map<EthAddr, LearnedHost> shared, local;
        std::map<EthAddr, MacVtepV2> published;
    };
    // Made outside the timed work, as the agent's VLANs are on the other side.
    std::vector<Copies> vnis(learningVnis);
    Wirekit::IpAddr const vtep("10.0.0.1");
    return costOf([&] {
        for (auto const& [index, host] : arrivals) {
            vnis[index].shared.try_emplace(host.mac, host);
            vnis[index].local.try_emplace(host.mac, host);
            vnis[index].published.try_emplace(host.mac, MacVtepV2{host.mac, vtep, host.counter});
        }
        // Keeps the compiler from dropping maps that nothing reads.
        benchmark::DoNotOptimize(vnis);
    });
}

Cost learnInAgent(std::vector<Arrival> const& arrivals) {
    PublishingRig rig(learningVnis);
    rig.start();
    MDL_ASSERT(rig.agent().vtiStatusDir()->vtiStatus(Rig::vti)->controllerClientL3Mode());
    Cost const cost = costOf([&] {
        for (auto const& [index, host] : arrivals) rig.fdbs[index]->learnedHostIs(host);
    });
    // No ARP entry was added, hence no addresses; a MAC drawn twice in one VNI would leave the
    // host count short.
    rig.expectPublished(learnedHosts, 0);
    return cost;
}

void measureLearnedHost(benchmark::State& state, Order order) {
    auto const arrivals = arrivalsIn(order);
    double bare = Mdl::endOfTime;
    double agent = Mdl::endOfTime;
    for ([[maybe_unused]] auto iteration : state) {
        bare = std::min(bare, learnInBareMaps(arrivals).seconds);
        Cost const cost = learnInAgent(arrivals);
        agent = std::min(agent, cost.seconds);
        // The time reported is the agent's alone; the bare maps show up just in the counters.
        state.SetIterationTime(cost.seconds);
        // Overwritten in each iteration, so the last one's heap use is reported, whereas the times
        // below are the best of all.
        state.counters["heap_bytes"] = static_cast<double>(cost.heapBytes) / learnedHosts;
    }
    // Seconds for the whole batch become nanoseconds per host: 0.0256 s over 256000 hosts is 100
    // ns.
    state.counters["bare_ns"] = bare * 1e9 / learnedHosts;
    state.counters["agent_ns"] = agent * 1e9 / learnedHosts;
    state.counters["ratio"] = agent / bare;
}

BENCHMARK_CAPTURE(measureLearnedHost, Shuffled, Order::shuffled)->Apply(selfTimed);
BENCHMARK_CAPTURE(measureLearnedHost, VlanByVlan, Order::vlanByVlan)->Apply(selfTimed);

}  // namespace
}  // namespace Bench
