/*
 * Creates or deletes the flood machine of a VTI according to its controller client mode, checked
 * at initialization and again whenever the mode or the notifier changes.
 */
#include "vti/VxlanConfigSm.h"

#include "vti/VxlanConfigFloodSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

MDL_REGISTER(VxlanConfigSm, vxlanConfigSmFactory);

void VxlanConfigSm::handleInitialized() {
    MDL_TRACE(8, vtiStatus()->intfId());
    initializedIs(true);
    handleControllerClientMode();
}

void VxlanConfigSm::handleControllerClientMode() {
    MDL_TRACE(8, vtiStatus()->intfId(), " ", vtiStatus()->controllerClientMode());
    if (vtiStatus()->controllerClientMode()) {
        vxlanConfigFloodSmDel();
        return;
    }
    // The flood machine reads the counter configuration, so it must exist by now; client mode
    // returns earlier and does not need it.
    MDL_ASSERT(vxlanCounterConfig());
    vxlanConfigFloodSmIs(vtiStatus(), vxlanConfig(), vxlanCounterConfig(), vxlanStatus(), vtiConfigSm());
}

}  // namespace Vxlan
