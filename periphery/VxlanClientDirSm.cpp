/*
 * Decides data-path learning and the controller control plane from the registered clients, and
 * writes both to the first VTI. An attaching VTI sets the initialized flag and registers the
 * clients found in the directory; after that, a client's registration, change or removal leads to
 * arbitrate, which works the outcome out anew instead of adjusting the old one. When the last VTI
 * goes, the clients are dropped, and the next VTI starts over.
 */
#include "periphery/VxlanClientDirSm.h"

MDL_TRACE_FACILITY("Vxlan::Client");

namespace Vxlan {
namespace {

Mdl::LogHandle const VXLAN_DATAPATH_LEARNING_NOTAPPLIED{
    .name = "VXLAN_DATAPATH_LEARNING_NOTAPPLIED",
    .severity = Mdl::LogSeverity::notice,
    .format = "Not enabling data path learning for %s since other clients need it disabled",
    .explanation =
        "There is another Vxlan client configured which requires datapath learning to be disabled. Hence the "
        "overall status remains disabled.",
    .recommendedAction = Mdl::NoActionRequired,
};

}  // namespace

MDL_REGISTER(VxlanClientDirSm, vxlanClientDirSmFactory);

// Runs for each VTI that attaches. The flag comes first, since handleVxlanClient ignores names
// until it is set; clients already registered are skipped.
void VxlanClientDirSm::handleVtiStatus() {
    MDL_TRACE(9);
    initializedIs(true);
    handleVxlanClient();
    // Even with no client to register: a status from an earlier run may speak for clients that have gone.
    arbitrate();
}

void VxlanClientDirSm::handleVtiStatusDel() {
    MDL_TRACE(9);
    if (firstVti()) {
        // The VTI that is first now may never have been told the outcome.
        arbitrate();
        return;
    }
    MDL_TRACE(8, "Deleting all vxlan client configs");
    // No VTI is left here, so an arbitration set off by dropping the clients writes nothing.
    vxlanClientConfigDelAll();
    initializedIs(false);
}

void VxlanClientDirSm::handleVxlanClient() {
    MDL_TRACE(9);
    for (Mdl::Name const& name : vxlanClientDir()->entityRef().keys()) handleVxlanClient(name);
}

void VxlanClientDirSm::handleVxlanClient(Mdl::Name const& name) {
    MDL_TRACE(9, name);
    // A name ignored here is not lost, because handleVtiStatus walks the whole directory when a
    // VTI attaches.
    if (!initialized()) return;
    if (!vxlanClientDir()->entityRef(name)) {
        MDL_TRACE(5, "   ", name, " entry deleted from VxlanClientDir");
        vxlanClientConfigDel(name);
        return;
    }
    if (vxlanClientConfig(name)) return;
    if (auto const client = vxlanClientDir()->entityPtr<VxlanClientConfig>(name)) {
        vxlanClientConfigIs(client);
        MDL_TRACE(5, "   ", name, " entry created in VxlanClientDir");
    } else {
        MDL_TRACE(5, "   ", name, " entry in VxlanClientDir is not a client config");
    }
}

void VxlanClientDirSm::MdlVxlanClientConfig::handleVxlanDatapathLearning() {
    MDL_TRACE(9);
    sm().logOverruledClients();
    sm().arbitrate();
}

void VxlanClientDirSm::MdlVxlanClientConfig::handleDel() {
    MDL_TRACE(9);
    // A removal can lift an objection but not add one, so no client is newly overruled and nothing
    // is logged.
    sm().arbitrate();
}

// Only the clients that come after the first objector are named.
void VxlanClientDirSm::logOverruledClients() const {
    bool vetoed = false;
    for (auto const& [name, client] : vxlanClientConfig()) {
        if (!client->wantsLearning()) {
            vetoed = true;
        } else if (vetoed) {
            Mdl::log(VXLAN_DATAPATH_LEARNING_NOTAPPLIED, name);
            MDL_TRACE(3, "Not enabling data path learning for ", name, " since other clients need it disabled");
        }
    }
}

void VxlanClientDirSm::arbitrate() {
    // A single objector turns learning off. With no clients there is no objector, and learning
    // comes out on.
    bool const learning = !vxlanClientConfig().findKey([](auto const& client) { return !client->wantsLearning(); });
    MDL_TRACE(5, "   Setting Data Path Learning to ", Mdl::toText(learning));
    if (auto const vti = firstVti()) vti->datapathLearningIs(learning);
    maybeEnableControllerControlPlane();
}

void VxlanClientDirSm::maybeEnableControllerControlPlane() {
    MDL_TRACE(9);
    auto const vti = firstVti();
    if (!vti) return;
    auto const clients = vxlanClientConfig().size();
    auto const controller = vxlanClientConfig(VxlanController::serviceName);
    // The controller's own entry is discounted: the controller alone gives 1 > 1, false; with one
    // more client 2 > 1, true; one other client alone gives 1 > 0, true.
    bool const hasOtherClient = clients > (controller ? 1 : 0);
    vti->controllerControlPlaneIs(hasOtherClient);
    MDL_TRACE(5, "   Controller control plane is ", Mdl::toText(hasOtherClient), " ", clients, " ",
              controller ? controller->notifier() : nullptr);
}

Mdl::Ptr<VtiStatus> VxlanClientDirSm::firstVti() const {
    auto const vtis = vtiStatusDir()->vtiStatus();
    // Taken from the directory because the reactors see their VTI as const, while the outcome has
    // to be written to it.
    return vtis.empty() ? nullptr : vtis.front().second;
}

}  // namespace Vxlan
