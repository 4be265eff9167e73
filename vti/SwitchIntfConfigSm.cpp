/*
 * Requests a binding pass from the VtiSm when a watched port is first taken up and whenever its
 * mode or access VLAN changes.
 */
#include "vti/SwitchIntfConfigSm.h"

#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

MDL_REGISTER(SwitchIntfConfigSm, switchIntfConfigSmFactory);

void SwitchIntfConfigSm::handleInitialized() {
    MDL_TRACE(8, "SwitchIntfConfigSm(", switchIntfConfig()->intfId(), ")");
    initializedIs(true);
    handleNativeVlan();
}

void SwitchIntfConfigSm::handleNativeVlan() {
    MDL_TRACE(8, "SwitchIntfConfigSm(", switchIntfConfig()->intfId(), ")");
    vtiSm()->triggerClock();
}

}  // namespace Vxlan
