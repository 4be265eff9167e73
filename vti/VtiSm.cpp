/*
 * Starts the VTI supervisor and turns changes in its shared inputs into updates of shared state or
 * a request for the binding pass. Changes to interfaces are passed on to the VTI machines, and
 * controller sources get machines of their own. The learning flag of the shared client entry is
 * worked out again when a source goes. Trunk group membership is tracked per VLAN, so that a VTI
 * leaves a group with its last VLAN. Much of this depends on the initialized flag, which the start
 * sets before anything else.
 */
#include "vti/VtiSm.h"

#include "agent/OverlayAgent.h"
#include "agent/Util.h"
#include "dynsvi/DynSviSm.h"
#include "vti/VtiInitSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

using Bridging::VlanId;
using Wirekit::IntfId;

MDL_REGISTER(VtiSm, vtiSmFactory);

void VtiSm::handleInitialized() {
    MDL_TRACE(8);
    // Set first, because triggerClock and updateControllerClientL3Mode return without effect while
    // it is false, and the steps below reach both.
    initializedIs(true);
    // An input is watched from the start without a pass, so the index takes in what the table holds.
    evpnCliVniConfigReactor()->index();
    // Creating this machine may begin to serve VTIs at once, and they look up requests by VRF, so
    // the index has to be built by now.
    vtiInitSmIs(this, vtiConfigDir(), vxlanConfigDir(), vxlanCounterConfigDir(), brConfig());
    handleDynVtepConfigEntry();
    // With no controller source left, nothing would replace the values that the statuses still
    // hold from before.
    if (vtepConfigDirSm().empty()) resetArpSmacTypes();
    createDynVlanSubdirs();
    handlePeerLinkIntf();
    // A status that outlived an earlier run may claim a router that has gone since.
    for (IntfId const vti : vtiStatusDir()->vtiStatus().keys()) updateControllerClientL3Mode(vti);
}

// Called for their side effect: the lookups create the entities, and the returned pointers are
// dropped. The EVPN name gets a VLAN set but no allowed-VLANs entity.
void VtiSm::createDynVlanSubdirs() {
    for (Mdl::Name const& subdir : {bfdSubdir(), lrSubdir(), evpnSubdir(), Mdl::Name(vxlanSubdir)}) vlanIdSet(subdir);
    for (Mdl::Name const& subdir : {Mdl::Name(vxlanSubdir), lrSubdir(), bfdSubdir()}) allowedVlans(subdir);
}

Mdl::Ptr<Bridging::Input::VlanIdSet> VtiSm::vlanIdSet(Mdl::Name const& subdir) const {
    return brVlanIdSet()->createEntity<Bridging::Input::VlanIdSet>(subdir);
}

Mdl::Ptr<Bridging::Input::AllowedVlans> VtiSm::allowedVlans(Mdl::Name const& subdir) const {
    return brAllowedVlans()->createEntity<Bridging::Input::AllowedVlans>(subdir);
}

void VtiSm::triggerClock() {
    MDL_TRACE(8, "initialized ", initialized());
    if (!initialized()) return;
    auto const manager = overlayAgentSm()->dynSviSm();
    if (!manager || !manager->initialized()) {
        MDL_TRACE(8, "dynSviSm not initialized");
        return;
    }
    // Asks for a wake-up at the current time instead of calling the pass directly, so a burst of
    // changes costs one run.
    clockReactor()->timeMinIs(Mdl::now());
}

void VtiSm::deleteOutputs(IntfId vti) {
    vtiStatusDir()->vtiStatusDel(vti);
    vniToVlanMaps()->vtiVniToVlanMapDel(vti);
    vxlanStatusDir()->vxlanStatusDel(vti);
    brInputConfig()->switchIntfConfigDel(vti);
}

void VtiSm::handleDynVlanToVniMap(VlanId vlan) {
    MDL_TRACE(8, vlan);
    triggerClock();
}

void VtiSm::handleLocalInterface() {
    MDL_TRACE(8);
    triggerClock();
}

void VtiSm::handleMlagState() {
    MDL_TRACE(8);
    handlePeerLinkIntf();
}

// The controller's dynamic VLANs carry trunk groups, so they cross the peer link only if it is in them.
void VtiSm::handlePeerLinkIntf() {
    MDL_TRACE(8);
    // Empty while MLAG is not enabled, even if a peer link is configured; the loop then just
    // clears the groups.
    auto const peerLink = mlagEnabled(mlagStatus()) ? mlagConfig()->peerLinkIntf() : std::nullopt;
    if (!peerLink) MDL_TRACE(8, "Removing trunkGroup from peerLinkInterface");
    for (Mdl::Name const& subdir : {lrSubdir(), bfdSubdir()}) {
        auto const group = allowedVlans(subdir)->trunkGroupIs(subdir);
        if (peerLink && group->intfList(*peerLink)) continue;
        // When the peer link moves from port A to port B, the list still holds A. Clearing it
        // first keeps A from staying in the group beside B.
        group->intfListDelAll();
        if (!peerLink) continue;
        MDL_TRACE(8, "Adding ", *peerLink, " to trunkGroup ", subdir);
        group->intfListIs(*peerLink, true);
    }
    triggerClock();
}

void VtiSm::handleIpIntfStatus() {
    MDL_TRACE(8);
    // No interface is named here, so each machine is handed its own configured source interface.
    for (auto const& [vti, machine] : vtiConfigSm()) machine->handleIpIntfStatus(machine->vtiConfig()->srcIpIntf());
}

void VtiSm::handleIpIntfStatus(IntfId intf) {
    MDL_TRACE(8, intf);
    for (auto const& [vti, machine] : vtiConfigSm()) machine->handleIpIntfStatus(intf);
}

void VtiSm::handleDynVtepConfigEntry() {
    MDL_TRACE(8);
    // Sources that have gone are dropped before the present ones are handled, so their machines do
    // not linger.
    for (Mdl::Name const& name : vtepConfigDirSm().keys()) {
        if (!dynVtepConfigDir()->entityRef(name)) handleDynVtepConfigEntry(name);
    }
    for (Mdl::Name const& name : dynVtepConfigDir()->entityRef().keys()) handleDynVtepConfigEntry(name);
}

void VtiSm::handleDynVtepConfigEntry(Mdl::Name const& name) {
    MDL_TRACE(8, name);
    // Three cases follow: the source can be used and gets a machine; it cannot but has a machine,
    // which goes; or its entry exists without an instance, and there is nothing to do yet.
    if (auto const source = dynVtepConfigDir()->entityPtr<VxlanController::VtepConfigDirV2>(name)) {
        MDL_TRACE(8, "vtepConfigDirSm creation");
        vtepConfigDirSmIs(name, source, vtiStatusDir(), this);
    } else if (vtepConfigDirSm(name)) {
        MDL_TRACE(8, "vtepConfigDirSm deletion");
        vtepConfigDirSmDel(name);
        resetArpSmacTypes();
        // The wish of the source that went goes with it; that of one that remains stands, else the operator's.
        if (vxlanClient()) {
            if (controllerHasLearningWish()) {
                followControllerLearningWish();
            } else {
                vxlanClient()->vxlanDatapathLearningIs(operatorsLearningWish());
            }
        }
    } else if (dynVtepConfigDir()->entityRef(name)) {
        MDL_TRACE(8, "entry subdir added, but not instantiated");
    }
}

bool VtiSm::controllerHasLearningWish() const {
    return std::ranges::any_of(vtepConfigDirSm(), [](auto const& source) {
        return std::ranges::any_of(source.second->vtiStatus(),
                                   [](auto const& follower) { return !!follower.second->vtepConfigSm(); });
    });
}

// As a start leaves it: the flag of the last VTI that is a client, and no learning while none is.
bool VtiSm::operatorsLearningWish() const {
    bool wish = false;
    for (auto const& [vti, machine] : vtiConfigSm()) {
        VtiConfig const& config = *machine->vtiConfig();
        if (machine->initialized() && config.controllerClientMode()) wish = config.zephiDataPathLearning();
    }
    return wish;
}

void VtiSm::followControllerLearningWish() {
    for (auto const& [name, source] : vtepConfigDirSm()) {
        for (auto const& [vti, follower] : source->vtiStatus()) {
            // A follower has no configuration machine when its source does not configure that VTI
            // as a client, and it is skipped.
            if (auto const config = follower->vtepConfigSm()) config->handleDataPathLearning();
        }
    }
}

void VtiSm::resetArpSmacTypes() {
    for (auto const& [vti, status] : vtiStatusDir()->vtiStatus()) {
        status->vtepArpSmacTypeIs(VxlanController::VtepArpSmacTypeV2::unset);
    }
}

void VtiSm::MdlVtiStatus::handleControllerClientMode() {
    MDL_TRACE(8, notifier()->intfId());
    sm().updateControllerClientL3Mode(notifier()->intfId());
}

void VtiSm::MdlVxlanStatus::handleZephiIpPortTable() {
    MDL_TRACE(8, notifier()->intfId());
    sm().updateControllerClientL3Mode(notifier()->intfId());
}

void VtiSm::MdlVxlanStatus::doPrepareToDie() {
    MDL_TRACE(8, notifier()->intfId());
    // The lookup can come back null: deleteOutputs removes the VTI status before the VXLAN status
    // whose end leads here.
    if (auto const status = sm().vtiStatusDir()->vtiStatus(notifier()->intfId()))
        status->controllerClientL3ModeIs(false);
}

VniOrNone VtiSm::requestedVni(L3::VrfName const& vrf) const {
    return evpnCliVniConfigReactor()->vnisByVrf.first(vrf).value_or(VniOrNone::none);
}

void VtiSm::updateControllerClientL3Mode(IntfId vti) {
    if (!initialized()) {
        MDL_TRACE(8, "VtiSm not ready!");
        return;
    }
    auto const vxlan = vxlanStatusDir()->vxlanStatus(vti);
    auto const status = vtiStatusDir()->vtiStatus(vti);
    if (!vxlan || !status) return;
    // Both conditions are needed: a client with an empty table gets false, and its first table
    // entry turns the mode to true. That is why changes to either status lead here.
    bool const routes = status->controllerClientMode() && !vxlan->zephiIpPortTable().empty();
    MDL_TRACE(
        8, routes ? "Enabling controllerClientL3Mode in vtiStatus" : "Disabling controllerClientL3Mode in vtiStatus");
    status->controllerClientL3ModeIs(routes);
}

void VtiSm::MdlVlanConfig::handleTrunkGroup(Mdl::String8 const& name) {
    VlanId const vlan = notifier()->vlanId();
    MDL_TRACE(8, vlan, " ", name);
    for (auto const& vti : sm().vtisBinding(vlan)) {
        if (notifier()->isInTrunkGroup(name)) {
            MDL_TRACE(8, "Trunk group added");
            sm().joinTrunkGroup(name, vlan, *vti);
        } else {
            MDL_TRACE(8, "Trunk group deleted");
            sm().leaveTrunkGroup(name, vlan, *vti);
        }
    }
}

void VtiSm::MdlVlanConfig::doPrepareToDie() {
    VlanId const vlan = notifier()->vlanId();
    MDL_TRACE(8, vlan);
    for (auto const& vti : sm().vtisBinding(vlan)) {
        // The VLAN is going as a whole, so it is taken out of every recorded group; groups that it
        // was not in keep their VLANs.
        for (Mdl::String8 const& name : sm().trunkGroupToVlanMap().keys()) sm().leaveTrunkGroup(name, vlan, *vti);
    }
    // A binding may have been refused for the VLAN.
    if (notifier()->internal() && !sm().retired()) sm().triggerClock();
}

std::vector<Mdl::Ptr<Bridging::Input::SwitchIntfConfig>> VtiSm::vtisBinding(VlanId vlan) const {
    std::vector<Mdl::Ptr<Bridging::Input::SwitchIntfConfig>> result;
    for (auto const& [vti, machine] : vtiConfigSm()) {
        // Goes by the status, so a VLAN that is configured on a VTI but not bound does not count.
        if (machine->vtiStatus()->isMapped(vlan)) result.push_back(machine->switchIntfConfig());
    }
    return result;
}

void VtiSm::joinTrunkGroup(Mdl::String8 const& name, VlanId vlan, Bridging::Input::SwitchIntfConfig& vti) {
    trunkGroupToVlanMapIs(name)->vlanSetIs(vlan, true);
    vti.trunkGroupIs(name, true);
}

// For a group with VLANs 10 and 20, the removal of 10 stops at the check for an empty set. The
// removal of 20 empties it, so the VTI's port leaves the group and the record is deleted. For a
// name that isSviSource accepts, the port stays in the group, but the record still goes.
void VtiSm::leaveTrunkGroup(Mdl::String8 const& name, VlanId vlan, Bridging::Input::SwitchIntfConfig& vti) {
    auto const group = trunkGroupToVlanMap(name);
    if (!group) return;
    group->vlanSetDel(vlan);
    if (!group->vlanSet().empty()) return;
    if (!isSviSource(name)) vti.trunkGroupDel(name);
    trunkGroupToVlanMapDel(name);
}

}  // namespace Vxlan
