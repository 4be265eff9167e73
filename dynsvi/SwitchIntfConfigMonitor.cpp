#include "dynsvi/SwitchIntfConfigMonitor.h"

MDL_TRACE_FACILITY("VxlanDynSviSm");

namespace Vxlan {

using Wirekit::IntfId;

MDL_REGISTER(IntfIdList, intfIdListFactory);
MDL_REGISTER(SwitchIntfConfigMonitor, switchIntfConfigMonitorFactory);

void SwitchIntfConfigMonitor::handleInitialized() {
    MDL_TRACE(8, "init ", initialized());
    initializedIs(true);
}

// It is the pass that lists a port, so it has seen the port's settings already.
void SwitchIntfConfigMonitor::handleIntfIdList(IntfId port) {
    MDL_TRACE(8, "intf ", port, " init ", initialized());
    updateWatcher(port);
}

void SwitchIntfConfigMonitor::handleSwitchIntfConfig(IntfId port) {
    MDL_TRACE(8, "intf ", port, " init ", initialized());
    updateWatcher(port);
    // A listed port that gains or loses its settings changes what the pass decides.
    if (intfIdList()->intfId(port)) uplinkPortClock()->timeMinIs(0.0);
}

void SwitchIntfConfigMonitor::updateWatcher(IntfId port) {
    auto const config = bridgingConfig()->switchIntfConfig(port);
    if (config && intfIdList()->intfId(port)) {
        MDL_TRACE(8, "switch intf config add ", port);
        switchIntfConfigSmIs(config, uplinkPortClock());
    } else {
        MDL_TRACE(8, "switch intf config del ", port);
        switchIntfConfigSmDel(port);
    }
}

namespace VxlanDynSvi {

MDL_REGISTER(SwitchIntfConfigSm, switchIntfConfigSmFactory);

void SwitchIntfConfigSm::handleInitialized() {
    MDL_TRACE(8, "intf ", intfId(), " init ", initialized());
    initializedIs(true);
}

void SwitchIntfConfigSm::handleNativeVlan() {
    MDL_TRACE(8, "intf ", intfId(), " init ", initialized());
    uplinkPortClock()->timeMinIs(0.0);
}

}  // namespace VxlanDynSvi
}  // namespace Vxlan
