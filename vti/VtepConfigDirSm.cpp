/*
 * Decides for which VTIs a `VtepConfigSm` exists. Changes come from two sides, the source's
 * `vtepConfig` entries and each VTI's client mode, and both end in
 * `VtiStatusSm::handleControllerClientMode()`. That method reads both conditions anew, so the
 * order in which they come true does not matter.
 */
#include "vti/VtepConfigDirSm.h"

#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

MDL_REGISTER(VtepConfigDirSm, vtepConfigDirSmFactory, (doPrepareToDie));

void VtepConfigDirSm::handleInitialized() {
    MDL_TRACE(8, "VtepConfigDirSm(", name(), ")");
    initializedIs(true);
}

void VtepConfigDirSm::doPrepareToDie() {
    MDL_TRACE(8, "VtepConfigDirSm(", name(), ")");
    initializedIs(false);
}

void VtepConfigDirSm::handleVtepConfig() {
    MDL_TRACE(8, "VtepConfigDirSm(", name(), ")");
    for (Mdl::String8 const& vtiName : vtepConfigDir()->vtepConfig().keys()) handleVtepConfig(vtiName);
}

void VtepConfigDirSm::handleVtepConfig(Mdl::String8 const& vtiName) {
    if (!initialized()) return;
    MDL_TRACE(8, "VtepConfigDirSm(", name(), ") ", vtiName);
    auto const vti = parseControllerName(*vtiSm(), vtiName);
    // A name that does not parse, or a VTI without a status, is passed over. Nothing is lost for
    // the latter: its follower looks up the source's entry itself on attaching.
    if (auto const follower = vti ? vtiStatus(*vti) : nullptr) follower->handleControllerClientMode();
}

void VtepConfigDirSm::VtiStatusSm::handleInitialized() {
    MDL_TRACE(8, "VtiStatusSm(", intfId(), ")");
    initializedIs(true);
    handleControllerClientMode();
}

void VtepConfigDirSm::VtiStatusSm::doPrepareToDie() {
    MDL_TRACE(8, "VtiStatusSm(", intfId(), ")");
    vtepConfigSmDel();
    initializedIs(false);
}

void VtepConfigDirSm::VtiStatusSm::handleControllerClientMode() {
    MDL_TRACE(8, "VtiStatusSm(", intfId(), ")");
    auto const config = sm().vtepConfigDir()->vtepConfig(intfId().stringValue());
    bool const isClient = notifier()->controllerClientMode();
    MDL_TRACE(9, "VtepConfig: ", config, " Controller Client: ", isClient);
    if (!isClient || !config) {
        // Losing either condition is enough to end the child. While both hold, an existing child
        // is kept, so repeated calls do not restart it.
        vtepConfigSmDel();
    } else if (!vtepConfigSm()) {
        VtiSm* const supervisor = sm().vtiSm();
        vtepConfigSmIs(supervisor, config, supervisor->brConfig(), supervisor->mlagStatus(), supervisor->mlagConfig(),
                       supervisor->vxlanStatusDir()->vxlanStatus(intfId()));
    }
}

}  // namespace Vxlan
