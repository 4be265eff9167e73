// CHURN_STEPS in the environment sets the length of the run, and CHURN_SEED its first seed.

#include "Vxlan/Vxlan.h"
#include "dynsvi/VtiSmUtils.h"
#include "tests/whole/Changes.h"

namespace Testing {
namespace {

using Bridging::VlanId;
using Vxlan::Vni;

unsigned setting(char const* name, unsigned otherwise) {
    char const* const text = std::getenv(name);
    return text ? static_cast<unsigned>(std::stoul(text)) : otherwise;
}

/// Each episode starts from the full switch and has a seed of its own, so it can be repeated alone.
class Churn : public FullSwitchTest {
protected:
    static constexpr unsigned stepsPerEpisode = 500;

    /// With `meddling`, the others also tamper with the agent's outputs, and it has only to survive.
    void runEpisodes(bool meddling) {
        unsigned const firstSeed = setting("CHURN_SEED", 1);
        unsigned const episodes = (setting("CHURN_STEPS", 10000) + stepsPerEpisode - 1) / stepsPerEpisode;
        for (unsigned seed = firstSeed; seed < firstSeed + episodes && !HasFailure(); ++seed) {
            // Ahead of the episode, since a crash leaves no chance afterwards.
            std::cout << "CHURN_SEED=" << seed << std::endl;
            runEpisode(Changes(seed), meddling);
        }
        if (HasFailure()) std::cout << "The last episode, from the full switch on:\n" << history_;
    }

    // Without this, the switch would soon be down and stay so.
    void repair() {
        history_ += "# all inputs of the full switch again\n";
        for (std::string const& line : inputs()) attempt(line);
    }

private:
    void runEpisode(Changes changes, bool meddling) {
        bringUp();
        history_.clear();
        for (unsigned step = 0; step < stepsPerEpisode && !HasFailure(); ++step) {
            if (changes.oneIn(150)) {
                restart(changes);
            } else if (changes.oneIn(100)) {
                toggleSecondVti(changes);
            } else if (changes.oneIn(40)) {
                repair();
            } else if (meddling && changes.oneIn(10)) {
                meddle(changes);
            } else {
                change(changes);
            }
            if (changes.oneIn(2)) {
                history_ += "# settle\n";
                settle();
                if (!meddling) expectAgreement();
            }
            EXPECT_THAT(takeExceptions(), IsEmpty());
            takeLogs();
        }
    }

    void apply(std::string const& line) {
        if (attempt(line)) history_ += line + '\n';
    }

    void change(Changes& changes) {
        apply(changes.oneIn(5) ? changes.pick(inputs()) : changes.lineFrom(changes.pick(Changes::patterns())));
    }

    void restart(Changes& changes) {
        if (changes.oneIn(3)) apply("stop");
        history_ += "# crash\n";
        crash();
        while (!changes.oneIn(5)) change(changes);
        history_ += script("echo start\nstart");
    }

    // It sorts before or after the first, which decides whose status holds the router.
    void toggleSecondVti(Changes& changes) {
        std::string const key = changes.oneIn(2) ? "[Vxlan0]" : "[Vxlan2]";
        std::string const config = withFullPaths("@vtis") + key;
        if (!get(config).empty() || changes.oneIn(2)) return apply("del " + config);
        apply("add vxlan/config/vxlanConfig" + key);
        apply("add vxlan/counterconfig/vxlanCounterConfig" + key);
        apply("add " + config);
        apply("set " + config + "/srcIpIntf 'Loopback0'");
        apply(changes.lineFrom("set " + config + "/controllerClientMode $flag"));
        apply(changes.lineFrom("set " + config + "/vlanToVniMap[$vlan] $vni"));
    }

    void meddle(Changes& changes) {
        if (changes.oneIn(5)) return apply(changes.lineFrom("bridging/config/vidToFidMap[$vlan] => $fid"));
        std::string const line = changes.pick(linesOf(get()));
        // Wherever the path ends, one of these cuts is there, and the host refuses the others.
        for (auto end = line.size(); end != std::string::npos && end > 3; end = line.rfind(' ', end - 1)) {
            apply("del" + line.substr(3, end - 3));
        }
    }

    void expectAgreement() {
        auto const vtis = agent().vniToVlanMaps()->vtiVniToVlanMap();
        if (vtis.size() != 1 || agent().vtiStatusDir()->vtiStatus().size() != 1) return;
        auto const [intf, reverse] = vtis.front();
        expectReverseMapsAgree(*vtiStatus(intf), *reverse);
        expectHostsAreLearned(*reverse);
        for (char const* source : {"bfd", "lr", "evpn"}) expectSvisAreRequested(source, *vtiStatus(intf));
    }

    void expectReverseMapsAgree(Vxlan::VtiStatus const& status, Vxlan::VniToVlanMap const& reverse) const {
        std::vector<std::pair<Vni, Bridging::VlanIdOrNone>> bound;
        for (auto const& [vlan, binding] : status.vlanToVniMap()) bound.emplace_back(Vni(binding.vni), vlan);
        std::ranges::sort(bound);
        EXPECT_THAT(reverse.vniToVlanMap(), ElementsAreArray(bound));
        for (Vni const vni : {0, 5001, 5002, 5003, 5004, 5005, 10010, 10020, 16777215}) {
            EXPECT_EQ(agent().vtiSmUtils()->hasVni(vni), reverse.vniToVlanMap(vni)) << "VNI " << vni;
        }
    }

    void expectHostsAreLearned(Vxlan::VniToVlanMap const& reverse) const {
        for (auto const& [vni, record] : agent().vniStatusDirV2()->vniStatusV2()) {
            auto const vlan = reverse.vniToVlanMap(vni);
            ASSERT_FALSE(vlan.isNone()) << "VNI " << vni << " is published but not bound";
            auto const fdb = agent().ramtabBridgingStatus()->fdbStatus(vlan.value());
            for (Wirekit::EthAddr const mac : record->macVtepTable().keys()) {
                bool const isRoutable =
                    mac == bridgingConfig()->bridgeMacAddr() || mac == agent().fhrpAnygwMacStatus()->anygwVirtualMac();
                EXPECT_TRUE(isRoutable || (fdb && fdb->learnedHost().contains(mac)))
                    << mac << " is published in VNI " << vni << " but not learned in VLAN " << vlan;
            }
        }
    }

    void expectSvisAreRequested(std::string const& source, Vxlan::VtiStatus const& status) const {
        auto const expectRequest = [&](Wirekit::IntfId svi) {
            auto const vni = status.vlanToVniMap(VlanId(Bridging::vlanOf(svi))).vni;
            EXPECT_TRUE(!vni.isNone() && agent().pendingVniMap()->config(Vni(vni)).source() == source)
                << "nothing of " << source << " asks for " << svi;
        };
        auto const interfaces = at<Interface::VlanIntfConfigDir>("interface/input/dynvlanintf/" + source);
        std::ranges::for_each(interfaces->intfConfig().keys(), expectRequest);
        std::ranges::for_each(at<Ip::Config>("ip/input/dynIpConfig/" + source)->ipIntfConfig().keys(), expectRequest);
    }

    std::string history_;
};

TEST_F(Churn, LeavesTheOutputsInAgreement) {
    runEpisodes(false);
}

TEST_F(Churn, WithMeddlingInItsOutputsDoesNotStopTheAgent) {
    runEpisodes(true);
}

// In each, a port is local because of a binding that its own request then disturbs.
TEST_F(Churn, APortThatDependsOnAnothersBindingComesToRest) {
    for (char const* scene : {R"(set mlag/status/mlagState 4
                                 set @router/ipPort[10.3.0.1/24] {'ip': '10.3.0.1/24', 'vni': 5003, 'vtep': '10.0.0.1'})",
                              R"(set @vti/vlanToVniMap[1001] 7000
                                 add @vtis[Vxlan2]
                                 add vxlan/config/vxlanConfig[Vxlan2]
                                 add vxlan/counterconfig/vxlanCounterConfig[Vxlan2]
                                 set @rib[5001] {'table': 'evpnrib', 'vni': 5001, 'hasSvi': True}
                                 set @router/ipPort[10.1.0.1/24] {'ip': '10.1.0.1/24', 'vni': 5001, 'vtep': '10.0.0.1'})"}) {
        bringUp();
        script(withFullPaths("set @router/createLocalIpPortsOnly True"));
        for (std::string const& line : linesOf(scene)) script(withFullPaths(line));
        settle();
        EXPECT_FALSE(Mdl::ActivityFacility::turn(0.0)) << scene;
    }
}

// A pattern that the host always refused would quietly leave its input untested.
TEST_F(Churn, ReachesEveryInputThatItHasAPatternFor) {
    Changes changes(1);
    std::set<std::string> unused(Changes::patterns().begin(), Changes::patterns().end());
    for (int round = 0; round < 500 && !unused.empty(); ++round) {
        if (round % 2 == 0) repair();
        for (std::string const& pattern : Changes::patterns()) {
            std::string const line = changes.lineFrom(pattern);
            if (attempt(line) && !line.starts_with("del")) unused.erase(pattern);
        }
    }
    EXPECT_THAT(unused, IsEmpty());
}

}  // namespace
}  // namespace Testing
