#pragma once

#include <set>

#include "lr/PortErrors.h"
#include "models/Ip.h"

namespace Vxlan {

class LogicalRouterSm;

/// Turns the errors that another agent reports on one source's dynamic interfaces into errors of
/// the router's ports, which the controller knows by their addresses. Only the sources of the IP
/// ports and of the uplink ports yield any. What it has written stays when it is retired.
///
/// `MdlConfigErr` is the reactor on the other agent's errors, and reads them for the reporter.
template <class MdlConfigErr>
class PortErrorReporter : public Mdl::StateMachine {
    using Address = Wirekit::IpGenAddrWithMask;

    struct MdlIpIntfConfigReactor : Mdl::Reactor<Ip::IpIntfConfig const, PortErrorReporter> {
        void onAttach() override { handleInitialized(); }
        void onNotifier() override { handleAddr(); }
        void onAddrWithMask() override { handleAddr(); }
        void onVirtualAddrWithMask() override { handleAddr(); }

        Wirekit::IntfId intfId() const { return this->notifier()->intfId(); }
        /// An earlier entry of the interface may have left its error under another address.
        void handleInitialized() { handleAddr(); }
        void handleAddr();
    };

    // clang-format off
    MDL_STATE_MACHINE(PortErrorReporter,
        (key, sourceName, Mdl::String8),
        (value, lRName, Mdl::Name),
        (hold, ipConfig, Ip::Config const),  // gives each interface's address
        (watch, configErr, MdlConfigErr),
        (hold, lRError, VxlanController::LRErrorV2),
        (owner, parent, LogicalRouterSm))
    // clang-format on

    /// The address under which an interface's error stands. It outlives the interface's configuration.
    MDL_COLLECTION(ipIntfConfigCopy, Wirekit::IntfId, Address)
    MDL_REACTORS(ipIntfConfigReactor, MdlIpIntfConfigReactor, ipConfig, Ip::Config::IpIntfConfigEntries)

    void handleInitialized() override;
    void handleConfigError();
    void handleConfigError(Wirekit::IntfId);

    /// Takes back all that this reporter has written, and nothing of another source's.
    void withdrawErrors();

private:
    void reportPortError(Wirekit::IntfId, Mdl::Ptr<Ip::IpIntfConfig const> const&, bool remove);
    void writeError(PortKind, Wirekit::IntfId, Ip::IpIntfConfig const&);
    void withdrawError(PortKind, Wirekit::IntfId);

    /// The reverse of `ipIntfConfigCopy`. A port that moves to another VLAN is on two interfaces for a while.
    std::set<std::pair<Address, Wirekit::IntfId>> failingIntfs_;
};

struct MdlIpConfigErr : Mdl::Reactor<Ip::IpConfigError const, PortErrorReporter<MdlIpConfigErr>> {
    void onIpIntfConfigError(Wirekit::IntfId const& intf) override { handleIpIntfConfigError(intf); }
    void onIpIntfConfigErrormdlImmediate() override { handleIpIntfConfigError(); }
    void onNotifier() override { handleIpIntfConfigError(); }

    void handleIpIntfConfigError(Wirekit::IntfId intf) { sm().handleConfigError(intf); }
    void handleIpIntfConfigError() { sm().handleConfigError(); }
    auto intfs() const { return notifier()->ipIntfConfigError().keys(); }
    Mdl::String8 text(Wirekit::IntfId intf) const { return notifier()->ipIntfConfigError(intf); }
};

struct MdlVlanIntfConfigErr
    : Mdl::Reactor<Interface::VlanIntfConfigErrorDir const, PortErrorReporter<MdlVlanIntfConfigErr>> {
    void onVlanIntfConfigError(Wirekit::IntfId const& intf) override { handleVlanIntfConfigError(intf); }
    void onVlanIntfConfigErrormdlImmediate() override { handleVlanIntfConfigError(); }
    void onNotifier() override { handleVlanIntfConfigError(); }

    void handleVlanIntfConfigError(Wirekit::IntfId intf) { sm().handleConfigError(intf); }
    void handleVlanIntfConfigError() { sm().handleConfigError(); }
    auto intfs() const { return notifier()->vlanIntfConfigError().keys(); }
    Mdl::String8 text(Wirekit::IntfId intf) const { return notifier()->vlanIntfConfigError(intf); }
};

extern template class PortErrorReporter<MdlIpConfigErr>;
extern template class PortErrorReporter<MdlVlanIntfConfigErr>;

/// Reports the errors against the interfaces' IP configuration.
class IpConfigErrorSm : public PortErrorReporter<MdlIpConfigErr> {
public:
    using PortErrorReporter::PortErrorReporter;
    static auto IpConfigErrorSmIs(auto const&... args) { return Mdl::build<IpConfigErrorSm>({args...}); }
};

/// Reports the errors against the VLAN interfaces themselves.
class VlanIntfConfigErrorSm : public PortErrorReporter<MdlVlanIntfConfigErr> {
public:
    using PortErrorReporter::PortErrorReporter;
    static auto VlanIntfConfigErrorSmIs(auto const&... args) { return Mdl::build<VlanIntfConfigErrorSm>({args...}); }
};

}  // namespace Vxlan
