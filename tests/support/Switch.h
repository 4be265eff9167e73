#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "agent/OverlayAgent.h"
#include "host/Interpreter.h"
#include "models/Ip6.h"

namespace Testing {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Pair;
using testing::SizeIs;

using Lines = std::vector<std::string>;

/// Collects what the runtime reports while it exists. An exception that reached the runtime and
/// that the test has not taken fails the test.
class Diagnostics {
public:
    Diagnostics();
    Diagnostics(Diagnostics const&) = delete;
    Diagnostics& operator=(Diagnostics const&) = delete;
    ~Diagnostics();

    /// The "log SEVERITY NAME: TEXT" lines since the last call. The rate limit starts afresh.
    std::vector<std::string> takeLogs();
    std::vector<std::string> takeExceptions();

private:
    std::vector<std::string> logs_;
    std::vector<std::string> exceptions_;
};

/// The real agent on a database of its own, mounted but not started. One exists at a time.
class Switch : public Diagnostics {
public:
    static inline Wirekit::IntfId const vti{"Vxlan1"};

    Switch();

    /// Carries out lines of the host's language and returns what they print. A bad one fails the test.
    std::string script(std::string const& lines);
    /// Carries out one line, and returns whether the host took it.
    bool attempt(std::string const& line);
    /// What the host's `get` prints.
    std::string get(std::string const& path = "") { return script("get " + path); }
    /// The text of the one value at `path`; empty for an absent entry.
    std::string value(std::string const& path);

    /// Completes the mounts and runs the loop.
    void start();
    void run() { Mdl::ActivityFacility::runUntilIdle(); }
    /// Leaves the database as a crash would, under a new agent that is not started yet.
    void crash();
    /// An empty database under a new agent, for the next row of a table of cases.
    void reset();

    /// Configures a VTI in all three directories, with the address 10.0.0.1 from Loopback0.
    Mdl::Ptr<Vxlan::VtiConfig> addVti(Wirekit::IntfId = vti);
    /// Configures the VTI in a controller source.
    Mdl::Ptr<VxlanController::VtepConfigV2> controllerConfig(Mdl::Name const& source = "quarl");
    void addSwitchport(Wirekit::IntfId, Bridging::SwitchportMode, Bridging::VlanIdOrNone nativeVlan = {});

    Vxlan::OvAgent::OvAgent& agent() const;

    /// The entity at a path of the host's language, writable whoever owns it; null when absent.
    template <class T>
    Mdl::Ptr<T> at(std::string const& path) const {
        return Mdl::dynamicCast<T>(host_->findEntity(path));
    }

    Mdl::Ptr<Vxlan::VtiConfig> vtiConfig(Wirekit::IntfId = vti) const;
    Mdl::Ptr<Vxlan::VtiStatus> vtiStatus(Wirekit::IntfId = vti) const;
    Mdl::Ptr<Vxlan::VxlanConfig> vxlanConfig(Wirekit::IntfId = vti) const;
    Mdl::Ptr<Vxlan::VxlanStatus> vxlanStatus(Wirekit::IntfId = vti) const;
    Mdl::Ptr<Bridging::Config> bridgingConfig() const { return at<Bridging::Config>("bridging/config"); }
    Mdl::Ptr<Ip::Status> ipStatus() const { return at<Ip::Status>("ip/status"); }
    Mdl::Ptr<Mlag::Config> mlagConfig() const { return at<Mlag::Config>("mlag/config"); }
    Mdl::Ptr<Mlag::Status> mlagStatus() const { return at<Mlag::Status>("mlag/status"); }

private:
    std::unique_ptr<Host::Interpreter> host_;
};

class SwitchTest : public testing::Test, public Switch {};

/// Base of an observer with which a test records the order of writes. `spyOn` attaches one.
template <class E>
struct Spy : Mdl::Reactor<E const, std::vector<std::string>> {
    template <class... Pieces>
    void record(Pieces const&... pieces) {
        this->sm().push_back(Mdl::concat(pieces...));
    }
};

/// The spy records into `events` for as long as the result is held.
template <class S>
[[nodiscard]] Mdl::Ptr<S> spyOn(Mdl::Ptr<typename S::Notifier> const& entity, std::vector<std::string>& events) {
    auto spy = Mdl::create<S>();
    spy->attach(events, entity);
    return spy;
}

}  // namespace Testing
