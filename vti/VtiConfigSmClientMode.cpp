// What follows from a VTI being a client of the controller.

#include "vti/VtiConfigSm.h"
#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

// The client entry belongs to the supervisor and is shared, so a second VTI that turns client
// finds it in place and goes straight to writing its learning flag.
void VtiConfigSm::handleControllerClientMode() {
    bool const isClient = vtiConfig()->controllerClientMode();
    MDL_TRACE(8, intfId(), " ", isClient);
    VtiSm& supervisor = *vtiSm();
    if (isClient) {
        if (!supervisor.vxlanClient()) {
            supervisor.vxlanClientIs(
                supervisor.vxlanClientDir()->createEntity<VxlanClientConfig>(VxlanController::serviceName));
            supervisor.l2RibSourceDir()->initializedIs(true);
        }
        // Outside the inner check, so that an existing entry takes this VTI's flag too. With
        // several client VTIs, the last to run this line overwrites the others.
        supervisor.vxlanClient()->vxlanDatapathLearningIs(vtiConfig()->zephiDataPathLearning());
    } else {
        supervisor.l2RibSourceDir()->initializedIs(false);
        supervisor.vxlanClientDir()->deleteEntity(VxlanController::serviceName);
        supervisor.vxlanClientIs(nullptr);
    }
    // Last, so that the readers of the mode find the client entry in its final state.
    vtiStatus()->controllerClientModeIs(isClient);
    doUpdateVtiOperStatus();
}

void VtiConfigSm::handleZephiDataPathLearningMode() {
    MDL_TRACE(8, intfId(), " ", vtiConfig()->zephiDataPathLearning());
    if (auto const client = vtiSm()->vxlanClient()) {
        client->vxlanDatapathLearningIs(!vtiConfig()->controllerClientMode() || vtiConfig()->zephiDataPathLearning());
    }
}

void VtiConfigSm::handleArpRelay() {
    MDL_TRACE(8, intfId(), " ", vtiConfig()->arpReplyRelay());
    // The VTI's own flag is enough by itself. The controller's answer counts only for a client,
    // and otherwise the sources are not searched.
    vtiStatus()->arpReplyRelayIs(vtiConfig()->arpReplyRelay() ||
                                 (vtiConfig()->controllerClientMode() && controllerWantsArpRelay()));
}

// The first source that configures the VTI decides.
bool VtiConfigSm::controllerWantsArpRelay() const {
    for (auto const& [name, entry] : vtiSm()->dynVtepConfigDir()->entityRef()) {
        // An entry of another type casts to null and is passed over, like a source that has no
        // configuration for this VTI.
        auto const source = Mdl::dynamicCast<VxlanController::VtepConfigDirV2 const>(entry);
        if (auto const config = source ? source->vtepConfig(intfId().stringValue()) : nullptr) {
            // Returns even when the answer is false: if the first source with a configuration says
            // false and a second says true, the result is false.
            return config->arpReplyRelay();
        }
    }
    return false;
}

}  // namespace Vxlan
