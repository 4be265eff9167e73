/*
 * Starts and ends the service of one logical router, and moves its table when the parent names
 * another VXLAN status. The initialized flag is set before the first evaluation, since the IP port
 * handlers return without it, and cleared before the withdrawal, so that they stay idle meanwhile.
 * In between, followVxlanStatus compares the parent's status with the recorded one and has
 * reevaluate write everything anew on a change.
 */
#include "lr/LRStatusV2Sm.h"

#include "lr/LogicalRouterSm.h"
#include "platform/rapidlog/Rapidlog.h"

MDL_TRACE_FACILITY("LogicalRouter");

namespace Vxlan {

MDL_REGISTER(LRStatusV2Sm, lRStatusV2SmFactory);

void LRStatusV2Sm::handleInitialized() {
    MDL_TRACE(8, " router: ", name());
    RAPIDLOG("LRStatusV2Sm::handleInitialized() router: %s", name());
    initializedIs(true);
    createVrf();
    takeOverUplinkVlans();
    fileTransitIps();
    reevaluate();
    handleDynVniConfigErr();
    handlePortError();
    handleUplinkPortError();
    MDL_TRACE(7, " return");
}

void LRStatusV2Sm::cleanup() {
    if (!initialized()) return;
    MDL_TRACE(8, " router: ", name());
    RAPIDLOG("LRStatusV2Sm::cleanup() router: %s", name());
    initializedIs(false);
    withdrawRoutes();
    for (auto const& [vti, status] : vxlanStatusDir()->vxlanStatus()) status->zephiIpPortTableDel(name());
    parent()->pickNextVirtualRouterMac(false);
    destroyVrf();
    MDL_TRACE(7, " return");
}

// The router lives in the default VRF, so these two only mark the moment.
void LRStatusV2Sm::createVrf() {
    MDL_TRACE(8, " Vrf: ", name());
}

void LRStatusV2Sm::destroyVrf() {
    MDL_TRACE(8, " Vrf: ", name());
}

// The tables live in the first status alone: one that another holds is an earlier first's.
void LRStatusV2Sm::reevaluate() {
    auto const former = vxlanStatus();
    // Recorded before the handlers run: handleIpPort goes through followVxlanStatus, which would
    // otherwise see the same change again and call back here without end.
    vxlanStatusIs(parent()->getVxlanStatus());
    handleIpPort();
    handleIpUplinkPort();
    handleRoute();
    if (former && former != vxlanStatus()) former->zephiIpPortTableDel(name());
}

Mdl::Ptr<VxlanStatus> LRStatusV2Sm::followVxlanStatus() {
    auto status = parent()->getVxlanStatus();
    if (!status) {
        MDL_TRACE(7, " return: Vti not ready ");
    } else if (status != vxlanStatus()) {
        reevaluate();
    }
    return status;
}

Mdl::Ptr<IpPortTable> LRStatusV2Sm::existingTable() const {
    auto const status = parent()->getVxlanStatus();
    return status ? status->zephiIpPortTable(name()) : nullptr;
}

}  // namespace Vxlan
