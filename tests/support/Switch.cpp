#include "tests/support/Switch.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "platform/mdl/Diagnostics.h"
#include "vtepstatus/FabricDevice.h"

namespace Testing {

using Wirekit::IntfId;

namespace {

/// Keeps the tests off the machine's own device, and its absence out of their output.
struct NoFabricDevice : Vxlan::FabricCalls {
    int open(char const*, int) override {
        errno = ENOENT;
        return -1;
    }
    void perror(char const*) override {}
} noFabricDevice;

}  // namespace

Diagnostics::Diagnostics() {
    Mdl::resetLogLimiter();
    Mdl::diagnosticSinkIs([this](std::string_view line) {
        if (line.starts_with("log ")) {
            logs_.emplace_back(line);
        } else if (line.starts_with("exception: ")) {
            exceptions_.emplace_back(line);
        } else {
            std::cerr << line << '\n';
        }
    });
}

Diagnostics::~Diagnostics() {
    Mdl::diagnosticSinkIs({});
    EXPECT_THAT(exceptions_, IsEmpty());
}

std::vector<std::string> Diagnostics::takeLogs() {
    Mdl::resetLogLimiter();
    return std::exchange(logs_, {});
}

std::vector<std::string> Diagnostics::takeExceptions() {
    return std::exchange(exceptions_, {});
}

Switch::Switch() {
    setenv("RAPIDLOG_DISABLE", "", 1);
    Vxlan::fabricCallsIs(&noFabricDevice);
    reset();
}

std::string Switch::script(std::string const& lines) {
    std::istringstream in(lines);
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_TRUE(host_->run(in, out, errors)) << errors.str() << "in:\n" << lines;
    return out.str();
}

bool Switch::attempt(std::string const& line) {
    std::istringstream in(line);
    std::ostringstream ignored;
    return host_->run(in, ignored, ignored);
}

std::string Switch::value(std::string const& path) {
    std::string const line = get(path);
    if (line.empty()) return "";
    std::string const prefix = "set " + path + " ";
    EXPECT_THAT(line, testing::StartsWith(prefix));
    return line.substr(prefix.size(), line.size() - prefix.size() - 1);
}

void Switch::start() {
    script("start\nrun");
}

void Switch::crash() {
    std::string const state = get();
    reset();
    script(state);
}

void Switch::reset() {
    host_.reset();
    host_ = std::make_unique<Host::Interpreter>();
}

Mdl::Ptr<Vxlan::VtiConfig> Switch::addVti(IntfId intf) {
    ipStatus()->ipIntfStatusIs("Loopback0")->activeAddrWithMaskIs("10.0.0.1/32");
    auto config = at<Vxlan::VtiConfigDir>("interface/config/eth/vxlan")->vtiConfigIs(intf);
    config->srcIpIntfIs("Loopback0");
    at<Vxlan::VxlanConfigDir>("vxlan/config")->vxlanConfigIs(intf);
    at<Vxlan::VxlanCounterConfigDir>("vxlan/counterconfig")->vxlanCounterConfigIs(intf);
    return config;
}

Mdl::Ptr<VxlanController::VtepConfigV2> Switch::controllerConfig(Mdl::Name const& source) {
    auto const sources = at<Mdl::Dir>("vxlancontroller/version2/dynVtepConfig");
    return sources->createEntity<VxlanController::VtepConfigDirV2>(source)->vtepConfigIs(vti.stringValue());
}

void Switch::addSwitchport(IntfId port, Bridging::SwitchportMode mode, Bridging::VlanIdOrNone nativeVlan) {
    bridgingConfig()->switchIntfConfigIs(port)->switchportModeAndNativeVlanIs({mode, nativeVlan});
}

Vxlan::OvAgent::OvAgent& Switch::agent() const {
    return dynamic_cast<Vxlan::OvAgent::OvAgent&>(*host_->agent());
}

Mdl::Ptr<Vxlan::VtiConfig> Switch::vtiConfig(IntfId intf) const {
    return at<Vxlan::VtiConfigDir>("interface/config/eth/vxlan")->vtiConfig(intf);
}

Mdl::Ptr<Vxlan::VtiStatus> Switch::vtiStatus(IntfId intf) const {
    return at<Vxlan::VtiStatusDir>("interface/status/eth/vxlan")->vtiStatus(intf);
}

Mdl::Ptr<Vxlan::VxlanConfig> Switch::vxlanConfig(IntfId intf) const {
    return at<Vxlan::VxlanConfigDir>("vxlan/config")->vxlanConfig(intf);
}

Mdl::Ptr<Vxlan::VxlanStatus> Switch::vxlanStatus(IntfId intf) const {
    return at<Vxlan::VxlanStatusDir>("vxlan/status")->vxlanStatus(intf);
}

}  // namespace Testing
