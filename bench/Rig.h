#pragma once

#include <benchmark/benchmark.h>

#include "agent/OverlayAgent.h"
#include "host/Interpreter.h"

namespace Bench {

/// The real agent, mounted but not started, with one VTI configured. One exists at a time.
class Rig {
public:
    static inline Wirekit::IntfId const vti{"Vxlan1"};

    Rig();

    /// Carries out lines of the host's language. A bad one ends the program.
    void script(std::string const& lines);
    /// Completes the mounts and runs the loop.
    void start() { script("start\nrun"); }
    void run() { Mdl::ActivityFacility::runUntilIdle(); }
    /// Makes the VTI a client of the controller, and returns the controller's configuration of it.
    Mdl::Ptr<VxlanController::VtepConfigV2> becomeClient();
    /// Plays the internal-VLAN allocator: grants every request a VLAN of its own, and runs the loop.
    void grantVlans();

    Vxlan::OvAgent::OvAgent& agent() const { return dynamic_cast<Vxlan::OvAgent::OvAgent&>(*host_.agent()); }

    /// The entity at a path of the host's language, writable whoever owns it.
    template <class T>
    Mdl::Ptr<T> at(std::string const& path) const {
        return Mdl::dynamicCast<T>(host_.findEntity(path));
    }
    Mdl::Ptr<Vxlan::VtiConfig> vtiConfig() const {
        return at<Vxlan::VtiConfig>("interface/config/eth/vxlan/vtiConfig[Vxlan1]");
    }

private:
    Host::Interpreter host_;
};

/// The processor time that `work` takes.
double secondsOf(Mdl::FunctionRef<void()> work);

/// Sets a case up at a size, checks its outcome, and returns the seconds of the step that matters.
using Case = double (*)(int size);

/// Reports the best time of the case at `size` and at four times that, and their ratio.
void measureScaling(benchmark::State&, Case, int size);

/// Reports the time of the case at `size`.
void measure(benchmark::State&, Case, int size);

/// The settings that both need: `BENCHMARK_CAPTURE(measure, Name, aCase, 1000)->Apply(selfTimed)`.
void selfTimed(benchmark::internal::Benchmark*);

}  // namespace Bench
