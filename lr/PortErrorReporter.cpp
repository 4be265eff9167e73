/*
 * Writes an interface's configuration error into the router's error record under the port's
 * address, and takes it back when the text empties or the address changes. Error events and
 * address events both end in reportPortError(), which chooses between writing and withdrawal.
 * ipIntfConfigCopy leads from interface to address and failingIntfs_ back again; writeError() and
 * withdrawError() change the two together, so that a withdrawal finds the address that was
 * written.
 */
#include "lr/PortErrorReporter.h"

#include "platform/rapidlog/Rapidlog.h"

MDL_TRACE_FACILITY("LogicalRouter");

/// The signature is the same for both reporters, so a trace names the one that writes it.
#define REPORTER_TRACE(level, ...) MDL_TRACE(level, Mdl::typeName(typeid(*this)) __VA_OPT__(, ) __VA_ARGS__)

namespace Vxlan {

using Wirekit::IntfId;

namespace {

/// Which of the router's ports a source's interfaces stand for, if any.
std::optional<PortKind> portKindOf(Mdl::String8 const& source) {
    if (source == stringValue(VniSource::uplink)) return PortKind::uplink;
    if (source == stringValue(VniSource::lr)) return PortKind::ip;
    return std::nullopt;
}

}  // namespace

template <class R>
void PortErrorReporter<R>::handleInitialized() {
    REPORTER_TRACE(8, " source: ", sourceName());
    RAPIDLOG("handleInitialized() source: %s", sourceName());
    initializedIs(true);
    handleConfigError();
    REPORTER_TRACE(7, " return");
}

template <class R>
void PortErrorReporter<R>::handleConfigError() {
    REPORTER_TRACE(8, " source: ", sourceName());
    RAPIDLOG("handleConfigError() source: %s", sourceName());
    for (IntfId const intf : configErrReactor()->intfs()) handleConfigError(intf);
    REPORTER_TRACE(7, " return");
}

template <class R>
void PortErrorReporter<R>::handleConfigError(IntfId intf) {
    REPORTER_TRACE(8, " intf: ", intf);
    RAPIDLOG("handleConfigError() intf: %s", intf);
    // An empty text means that the error is gone and asks for withdrawal. A text without a
    // configuration writes nothing; handleAddr() reports it once the interface has one.
    reportPortError(intf, ipConfig()->ipIntfConfig(intf), configErrReactor()->text(intf).empty());
    REPORTER_TRACE(7, " return");
}

template <class R>
void PortErrorReporter<R>::MdlIpIntfConfigReactor::handleAddr() {
    REPORTER_TRACE(8, " intf: ", intfId());
    RAPIDLOG("handleAddr() intf: %s", intfId());
    // Withdrawal goes by the remembered address and needs no configuration. It must come first:
    // writing replaces that address, and the error under the old one would stay.
    this->sm().reportPortError(intfId(), nullptr, true);
    this->sm().reportPortError(intfId(), this->notifier(), false);
    REPORTER_TRACE(7, " return");
}

template <class R>
void PortErrorReporter<R>::withdrawErrors() {
    for (IntfId const intf : ipIntfConfigCopy().keys()) reportPortError(intf, nullptr, true);
}

template <class R>
void PortErrorReporter<R>::reportPortError(IntfId intf, Mdl::Ptr<Ip::IpIntfConfig const> const& config, bool remove) {
    REPORTER_TRACE(8, " intf: ", intf, " remove: ", remove);
    RAPIDLOG("reportPortError() intf: %s remove: %s", intf, remove);
    auto const kind = portKindOf(sourceName());
    if (!kind) return;
    if (remove) {
        withdrawError(*kind, intf);
    } else if (config) {
        writeError(*kind, intf, *config);
    }
    REPORTER_TRACE(7, " return");
}

template <class R>
void PortErrorReporter<R>::writeError(PortKind kind, IntfId intf, Ip::IpIntfConfig const& config) {
    Mdl::String8 const text = configErrReactor()->text(intf);
    Address const ip(kind == PortKind::uplink ? config.addrWithMask() : config.virtualAddrWithMask());
    // Without an address there is no port to report against; handleAddr() tries again when the
    // address changes.
    if (text.empty() || ip.address().isZero()) return;
    REPORTER_TRACE(8, " add ip ", ip, " error ", text);
    RAPIDLOG("add ip %s error %s", ip, text);
    PortErrors(*lRError(), kind).textIs(ip, text);
    ipIntfConfigCopyIs(intf, ip);
    failingIntfs_.emplace(ip, intf);
}

template <class R>
void PortErrorReporter<R>::withdrawError(PortKind kind, IntfId intf) {
    auto const ip = ipIntfConfigCopy_.take(intf);
    if (!ip) return;
    REPORTER_TRACE(8, " remove ip ", *ip);
    RAPIDLOG("remove ip %s", *ip);
    failingIntfs_.erase({*ip, intf});
    auto const other = failingIntfs_.lower_bound({*ip, IntfId()});
    bool const stillFails = other != failingIntfs_.end() && other->first == *ip;
    PortErrors(*lRError(), kind).textIs(*ip, stillFails ? configErrReactor()->text(other->second) : "");
}

// The header declares these instantiations extern, so other files get the members defined above
// from here.
template class PortErrorReporter<MdlIpConfigErr>;
template class PortErrorReporter<MdlVlanIntfConfigErr>;

MDL_REGISTER(IpConfigErrorSm, ipConfigErrorSmFactory);
MDL_REGISTER(VlanIntfConfigErrorSm, vlanIntfConfigErrorSmFactory);

}  // namespace Vxlan
