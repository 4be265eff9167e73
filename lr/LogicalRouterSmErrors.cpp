// What the manager tells the controller: creation errors, the router MAC's error, and, through a
// pair of reporters per source, the errors of the dynamic interfaces.

#include "lr/LogicalRouterSm.h"
#include "platform/rapidlog/Rapidlog.h"

MDL_TRACE_FACILITY("LogicalRouter");

namespace Vxlan {

using Wirekit::EthAddr;

namespace {

/// Keeps a source's reporter of one kind. It needs the configuration to start, but outlives it
/// until the error entity goes or another configuration comes.
template <class Reporter>
void updateReporter(Mdl::ChildMap<Mdl::String8, Reporter>& reporters, typename Reporter::Arguments const& wanted,
                    char const* errorsName) {
    auto const reporter = reporters.get(wanted.sourceName);
    if (reporter && (!wanted.configErr || (wanted.ipConfig && wanted.ipConfig != reporter->ipConfig()))) {
        if (!wanted.configErr) MDL_TRACE(8, " ", errorsName, " is gone ");
        reporter->withdrawErrors();
        reporters.erase(wanted.sourceName);
    }
    if (wanted.ipConfig && wanted.configErr) reporters.set(wanted);
}

/// The text for the controller; empty while the MAC has no error.
Mdl::String8 macErrorText(Routing::Fhrp::DynAnygwConfigError const& errors, EthAddr const& mac) {
    Mdl::String8 const text = errors.virtualMacError(mac);
    return text.empty() ? text : Mdl::concat(mac.displayString(), ": ", text);
}

Mdl::String8 lastMacErrorText(Routing::Fhrp::DynAnygwConfigError const& errors) {
    std::optional<EthAddr> last;
    for (auto const& [mac, text] : errors.virtualMacError()) {
        if (!text.empty()) last = mac;
    }
    return last ? macErrorText(errors, *last) : "";
}

}  // namespace

void LogicalRouterSm::reportLRCreationError(Mdl::Name const& router, Mdl::String8 const& reason) {
    MDL_TRACE(8, " router: ", router, " reason: ", reason);
    RAPIDLOG("LogicalRouterSm::reportLRCreationError() router: %s", router);
    if (logicalRouterDir()->entityRef(router)) errorStatusToQuarl()->lRErrorIs(router)->lRCreationErrorIs(reason);
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::clearErrors(Mdl::Name const& router) {
    for (auto const& errors :
         {errorStatusToQuarl(), errorStatusFromIp(), errorStatusFromVlan(), errorStatusFromVni()}) {
        auto const record = errors->lRError(router);
        if (!record) continue;
        record->ipPortErrorDelAll();
        record->ipUplinkPortErrorDelAll();
        record->routerMacErrorIs("");
    }
}

void LogicalRouterSm::generateLogicalRouterErrors() {
    MDL_TRACE(8);
    RAPIDLOG("LogicalRouterSm::generateLogicalRouterErrors()");
    handleAnygwConfigError();
    handleDynIpConfigErrDir();
    handleDynVlanIntfErrDir();
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::handleAnygwConfigError() {
    if (!initialized()) return;
    MDL_TRACE(8);
    RAPIDLOG("LogicalRouterSm::handleAnygwConfigError()");
    for (EthAddr const& mac : dynAnygwConfigError()->virtualMacError().keys()) handleAnygwConfigError(mac);
    MDL_TRACE(7, " return");
}

// There is room for one text. It is the latest report's, whichever MAC that is about.
void LogicalRouterSm::handleAnygwConfigError(EthAddr const& mac) {
    if (!initialized()) return;
    MDL_TRACE(8, " mac: ", mac);
    RAPIDLOG("LogicalRouterSm::handleAnygwConfigError() mac: %s", mac);
    auto const router = servedRouter();
    if (!router) return;
    Mdl::String8 const text = macErrorText(*dynAnygwConfigError(), mac);
    router->lRErrorToQuarl()->routerMacErrorIs(text.empty() ? lastMacErrorText(*dynAnygwConfigError()) : text);
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::handleSourceDir(Mdl::Dir const& dir) {
    if (!initialized()) return;
    MDL_TRACE(8, " directory: ", dir.path().value_or(""));
    RAPIDLOG("LogicalRouterSm::handleSourceDir()");
    for (Mdl::Name const& source : dir.entityRef().keys()) handleSourceDir(source);
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::handleSourceDir(Mdl::Name const& source) {
    if (!initialized()) return;
    MDL_TRACE(8, " source: ", source);
    RAPIDLOG("LogicalRouterSm::handleSourceDir() source: %s", source);
    handleIpConfigMounts(source);
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::handleIpConfigMounts(Mdl::Name const& source) {
    MDL_TRACE(8, " source: ", source);
    RAPIDLOG("LogicalRouterSm::handleIpConfigMounts() source: %s", source);
    auto const router = servedRouter();
    if (!router) return;
    auto const ipErrors = dynIpConfigErrDir()->entityPtr<Ip::IpConfigError>(source);
    auto const config = dynIpConfigDir()->entityPtr<Ip::Config>(source);
    auto const vlanErrors = dynVlanIntfErrDir()->entityPtr<Interface::VlanIntfConfigErrorDir>(source);
    updateReporter(ipConfigErrorSm_, {source, router->name(), config, ipErrors, router->lRErrorFromIp(), this},
                   "ipConfigErr");
    updateReporter(vlanIntfConfigErrorSm_,
                   {source, router->name(), config, vlanErrors, router->lRErrorFromVlan(), this}, "vlanIntfConfigErr");
    MDL_TRACE(7, " return");
}

// They are bound to the records of the router that they were made for.
void LogicalRouterSm::deleteReporters() {
    ipConfigErrorSmDelAll();
    vlanIntfConfigErrorSmDelAll();
}

}  // namespace Vxlan
