#include "lr/LogicalRouterSm.h"

#include "platform/rapidlog/Rapidlog.h"

MDL_TRACE_FACILITY("LogicalRouter");

namespace Vxlan {

using VxlanController::LRStatusV2;
using Wirekit::EthAddr;

namespace {

/// Of each table only the first local port is asked.
EthAddr firstLocalMac(VxlanStatus const& status) {
    for (auto const& [router, table] : status.zephiIpPortTable()) {
        auto const ip = table->ipPortEntry().findKey([](IpPortEntry const& entry) { return entry.forLocalConfig; });
        if (ip && !table->ipPortEntry(*ip).mac.isZero()) return table->ipPortEntry(*ip).mac;
    }
    return {};
}

}  // namespace

MDL_REGISTER(LogicalRouterSm, logicalRouterSmFactory);

void LogicalRouterSm::handleInitialized() {
    MDL_TRACE(8);
    RAPIDLOG("LogicalRouterSm::handleInitialized()");
    lRSourceIs(stringValue(VniSource::lr));
    // Even without an active VTI, so that the clean-up zeroes an earlier run's router MAC.
    initializedIs(true);
    errorStatusToQuarl()->lRErrorDelAll();
    errorStatusFromIpIs(Mdl::create<ErrorStatusV2>("fromIp"));
    errorStatusFromVlanIs(Mdl::create<ErrorStatusV2>("fromVlan"));
    errorStatusFromVniIs(Mdl::create<ErrorStatusV2>("fromVni"));
    evaluateLRCleanup();
    if (!hasActiveVti()) {
        // An earlier run's router has no machine that would withdraw it.
        routeInputDefaultVrfDir()->routeDelAll();
        for (auto const& [vti, status] : vxlanStatusDir()->vxlanStatus()) deleteUnservedTables(*status);
    }
    MDL_TRACE(7, " return");
}

bool LogicalRouterSm::hasActiveVti() const {
    auto const isActive = [](auto const& vti) {
        return vti->notifier()->controllerClientMode() && vti->notifier()->isUp();
    };
    return vtiStatus().findKey(isActive).has_value();
}

void LogicalRouterSm::evaluateLRCleanup() {
    MDL_TRACE(8);
    RAPIDLOG("LogicalRouterSm::evaluateLRCleanup()");
    if (hasActiveVti()) {
        initializedIs(true);
        handleLogicalRouterDir();
        generateLogicalRouterErrors();
    } else {
        cleanup();
    }
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::doLRCleanup() {
    MDL_TRACE(8);
    RAPIDLOG("LogicalRouterSm::doLRCleanup()");
    if (!hasActiveVti()) cleanup();
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::cleanup() {
    if (!initialized()) return;
    MDL_TRACE(8);
    RAPIDLOG("LogicalRouterSm::cleanup()");
    if (auto const router = servedRouter()) {
        router->cleanup();
        lRStatusSmDel(router->name());
        reportLRCreationError(router->name(), "VXLAN inactive");
        clearErrors(router->name());
    }
    deleteReporters();
    programVirtualRouterMac({});
    initializedIs(false);
    MDL_TRACE(7, " return");
}

Mdl::Ptr<LRStatusV2Sm> LogicalRouterSm::servedRouter() const {
    return lRStatusSm().empty() ? nullptr : lRStatusSm().front().second;
}

void LogicalRouterSm::handleLogicalRouterDir() {
    if (!initialized()) return;
    MDL_TRACE(8);
    RAPIDLOG("LogicalRouterSm::handleLogicalRouterDir()");
    for (Mdl::Name const& router : logicalRouterDir()->entityRef().keys()) handleLogicalRouterDir(router);
    if (!servedRouter()) routeInputDefaultVrfDir()->routeDelAll();
    if (auto const status = getVxlanStatus()) {
        deleteUnservedTables(*status);
        pickNextVirtualRouterMac(true);
    }
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::handleLogicalRouterDir(Mdl::Name const& router) {
    auto const record = logicalRouterDir()->entityPtr<LRStatusV2>(router);
    // While no VTI is active, the controller still reads the routers' creation errors: one that goes
    // takes its record with it.
    if (!initialized()) {
        if (!record) errorStatusToQuarl()->lRErrorDel(router);
        return;
    }
    MDL_TRACE(8, " router: ", router);
    RAPIDLOG("LogicalRouterSm::handleLogicalRouterDir() router: %s", router);
    if (!record) {
        MDL_TRACE(6, "LogicalRouterSm::handleLogicalRouterDir deleting ", "state machine for router ", router);
        forgetRouter(router);
    } else if (!servedRouter()) {
        MDL_TRACE(6, "LogicalRouterSm::handleLogicalRouterDir starting ", "state machine for router ", router);
        startServing(record);
    } else if (!lRStatusSm(router)) {
        reportLRCreationError(router, "More than one LR detected");
    }
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::startServing(Mdl::Ptr<LRStatusV2 const> const& record) {
    Mdl::Name const& router = record->name();
    reportLRCreationError(router, "");
    lRStatusSmIs(router, record, vtiStatusDir(), vxlanStatusDir(), routeInputDefaultVrfDir(), lRVniToLocalIpMap(),
                 dynVniConfigErr(), errorStatusFromIp()->lRErrorIs(router), errorStatusFromVlan()->lRErrorIs(router),
                 errorStatusFromVni()->lRErrorIs(router), errorStatusToQuarl()->lRErrorIs(router), this);
    generateLogicalRouterErrors();
}

void LogicalRouterSm::forgetRouter(Mdl::Name const& router) {
    errorStatusToQuarl()->lRErrorDel(router);
    auto const machine = lRStatusSm(router);
    if (!machine) return;
    machine->cleanup();
    lRStatusSmDel(router);
    deleteReporters();
    for (auto const& errors : {errorStatusFromIp(), errorStatusFromVlan(), errorStatusFromVni()})
        errors->lRErrorDel(router);
    pickNextLR();
}

void LogicalRouterSm::pickNextLR() {
    MDL_TRACE(8);
    RAPIDLOG("LogicalRouterSm::pickNextLR()");
    auto const isRouter = [](auto const& entry) { return Mdl::dynamicCast<LRStatusV2 const>(entry) != nullptr; };
    if (auto const successor = logicalRouterDir()->entityRef().findKey(isRouter)) handleLogicalRouterDir(*successor);
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::deleteUnservedTables(VxlanStatus& status) {
    for (Mdl::Name const& router : status.zephiIpPortTable().keys()) {
        if (!lRStatusSm(router)) status.zephiIpPortTableDel(router);
    }
}

void LogicalRouterSm::pickNextVirtualRouterMac(bool resetOnly) {
    MDL_TRACE(8, " resetOnly: ", resetOnly);
    RAPIDLOG("LogicalRouterSm::pickNextVirtualRouterMac() resetOnly: %s", resetOnly);
    auto const status = getVxlanStatus();
    EthAddr const candidate = status ? firstLocalMac(*status) : EthAddr();
    if (!resetOnly || candidate.isZero()) programVirtualRouterMac(candidate);
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::programVirtualRouterMac(EthAddr const& vmac) {
    MDL_TRACE(8, "vmac: ", vmac);
    RAPIDLOG("LogicalRouterSm::programVirtualRouterMac() vmac: %s", vmac);
    dynAnygwConfig()->virtualMacIs(vmac);
    MDL_TRACE(7, " return");
}

}  // namespace Vxlan
