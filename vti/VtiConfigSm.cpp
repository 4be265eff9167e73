/*
 * Runs one VTI from its configuration to its outputs. `handleInitialized()` first obtains the
 * outputs and then calls the same handlers that later notifications use, so a start and a change
 * share their code. The source interface's status gives the VTEP addresses, and these, with the
 * flood, VRF and controller settings, feed `doUpdateVtiOperStatus()`. VLAN bindings take another
 * way: their handlers only arm the supervisor's clock. Some outputs serve the whole switch, so
 * when one VTI retires the other machines write theirs again.
 */
#include "vti/VtiConfigSm.h"

#include "agent/Util.h"
#include "vti/VniMaps.h"
#include "vti/VtiSm.h"
#include "vti/VxlanConfigSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

using Interface::IntfOperStatus;
using Interface::LinkStatus;
using Wirekit::IntfId;
using Wirekit::IpAddr;

namespace {

constexpr std::uint32_t bridgingInputPriority = 200;

}  // namespace

MDL_REGISTER(VtiConfigSm, vtiConfigSmFactory);

void VtiConfigSm::handleInitialized() {
    MDL_TRACE(8, intfId());
    // Must come before the handlers, because `doUpdateVtiOperStatus()` does nothing until it is
    // set.
    initializedIs(true);
    // The handlers below write through the output pointers, which are null until this call and
    // `joinBridging()` have set them.
    takeOverStatus();
    auto const vxlanConfig = vtiSm()->vxlanConfigDir()->vxlanConfig(intfId());
    auto const counterConfig = vtiSm()->vxlanCounterConfigDir()->vxlanCounterConfig(intfId());
    MDL_ASSERT(counterConfig);

    vtiStatus()->floodMcastGrpIs(vtiConfig()->floodMcastGrp());
    vtiStatus()->srcIpIntfIs(vtiConfig()->srcIpIntf());
    MDL_TRACE(8, "floodMcastGrp ", vtiStatus()->floodMcastGrp(), " srcIpIntf ", vtiStatus()->srcIpIntf());
    joinBridging();

    handleSrcIntf();
    // Not redundant after `handleSrcIntf()`: if the source interface has no status,
    // `followSrcIntfStatus()` sees null equal to null and returns early. This call then clears the
    // addresses that a status taken over may still hold.
    updateVtepAddrs();
    handleFloodMcastGrp();
    handleVlanToVniMap();
    handleVrfToVniMap();
    handleVlanToGroup();
    handleMcastGrpDecap();
    handleTtl();
    handleUdpPort();
    handleControllerClientMode();
    vxlanConfigSmIs(vtiStatus(), vxlanConfig, counterConfig, vxlanStatus(), this);
    handleZephiDataPathLearningMode();
    handleBridgeMacAddr();
    handleVrfToVniStatus();
    handleArpRelay();
    handleArpLocalAddress();
}

// A status left by an earlier run keeps its bindings, so that each VNI can stay on its VLAN.
void VtiConfigSm::takeOverStatus() {
    auto const& statusDir = vtiSm()->vtiStatusDir();
    auto const existing = statusDir->vtiStatus(intfId());
    vtiStatusIs(existing ? existing : statusDir->vtiStatusIs(intfId(), nullptr, statusDir->genIdMarker()));

    // The bindings are kept but the BFD VLAN is not; the binding pass sets it again if a winner
    // carries the BFD VNI.
    vtiStatus()->bfdVlanIs(Bridging::VlanIdOrNone::none);
    vniToVlanMapIs(recoverVniToVlanMap(*vtiStatus(), *vtiSm()->vniToVlanMaps()));
    lRTransitVniIs(vtiSm()->lRTransitVniDir()->lRTransitVniIs(intfId()));
    vxlanStatusIs(vtiSm()->vxlanStatusDir()->vxlanStatusIs(intfId()));
}

// To bridging the VTI is a trunk port, whose VLANs the binding pass fills in.
void VtiConfigSm::joinBridging() {
    auto const& input = vtiSm()->brInputConfig();
    auto const existing = input->switchIntfConfig(intfId());
    switchIntfConfigIs(existing ? existing : input->switchIntfConfigIs(intfId(), Bridging::SwitchportMode::trunk));
    // Repeated for an entry that existed already, to which the mode given at creation was not
    // applied.
    switchIntfConfig()->switchportModeIs(Bridging::SwitchportMode::trunk);
    // `applyBindings()` starts from this string and takes out only VLANs that the status has
    // bound. A leftover VLAN without a binding would otherwise stay allowed on the trunk.
    switchIntfConfig()->trunkAllowedVlansIs("");
    input->priorityIs(bridgingInputPriority);
    vtiSm()->stpPortMode()->portModeIs(intfId().stringValue(), Stp::PortMode::alwaysForwarding);
}

void VtiConfigSm::doPrepareToDie() {
    MDL_TRACE(8, intfId());
    // Cleared first, so that notifications arriving during the teardown no longer change the link
    // or operational state.
    initializedIs(false);
    vtiSm()->evpnCliVniConfig()->vniSviInfoDelAll();
    for (auto const& [vti, machine] : vtiSm()->vtiConfigSm()) {
        // Machines not yet initialized may lack their outputs, and their own `handleInitialized()`
        // makes the same three calls anyway.
        if (vti != intfId() && machine->initialized()) machine->takeUpSwitchOutputs();
    }
    vtiSm()->deleteOutputs(intfId());
    // As at a start, the controller's wish comes after those of the VTIs, now without this one's.
    vtiSm()->followControllerLearningWish();
    // The VLAN sets and the controller's error records are made over all VTIs.
    vtiSm()->triggerClock();
}

// The requests of the VTIs that remain were among those that the teardown deletes. The client's entry is
// left as the VTIs that remain make it at a start, each in turn: a client writes it, one that is no client
// deletes it.
void VtiConfigSm::takeUpSwitchOutputs() {
    handleVrfToVniStatus();
    handleControllerClientMode();
    handleZephiDataPathLearningMode();
}

void VtiConfigSm::MdlVtiConfig::onNotifier() {
    sm().handleFloodMcastGrp();
    sm().handleVlanToGroup();
    sm().handleMcastGrpDecap();
    sm().handleSrcIntf();
    sm().handleVlanToVniMap();
    sm().handleVrfToVniMap();
    sm().handleTtl();
    sm().handleUdpPort();
    sm().handleControllerClientMode();
    sm().handleZephiDataPathLearningMode();
    // Recomputes the operational state, so it follows the handlers for the source, the flood
    // groups, the VRFs and the client mode, on which that state depends.
    sm().handleEnabled();
    sm().handleArpRelay();
    sm().handleArpLocalAddress();
}

void VtiConfigSm::MdlVtiStatus::onNotifier() {
    vrfsByVni.rebuild(notifier()->vrfToVniMap());
    sm().handleVrfToVniStatus();
    sm().handleOperStatus();
    sm().doUpdateVtiOperStatus();
}

void VtiConfigSm::handleSrcIntf() {
    IntfId const source = vtiConfig()->srcIpIntf();
    vtiStatus()->srcIntfKernelNameIs(Mdl::toLower(source.shortName()));
    MDL_TRACE(8, intfId(), " ", source, " ", vtiStatus()->srcIntfKernelName());
    followSrcIntfStatus();
    vtiStatus()->srcIpIntfIs(source);
}

void VtiConfigSm::handleIpIntfStatus(IntfId srcIntfId) {
    MDL_TRACE(8, srcIntfId, " ", vtiSm()->ipStatus()->ipIntfStatus(srcIntfId));
    // Notifications come for other interfaces too, and only the configured source concerns this
    // VTI.
    if (srcIntfId != vtiConfig()->srcIpIntf()) return;
    followSrcIntfStatus();
    doUpdateVtiOperStatus();
}

void VtiConfigSm::followSrcIntfStatus() {
    auto const status = vtiSm()->ipStatus()->ipIntfStatus(vtiConfig()->srcIpIntf());
    // The same entity is still attached, and its reactor reports address changes by itself. A new
    // entity, or null, is attached before the addresses are read, since they are read through
    // `srcIntfStatus()`.
    if (status == srcIntfStatus()) return;
    srcIntfStatusAttach(status);
    updateVtepAddrs();
}

void VtiConfigSm::updateVtepAddrs() {
    MDL_TRACE(8, intfId());
    updateLocalVtepAddr();
    updateAnygwVtepAddr();
}

void VtiConfigSm::updateLocalVtepAddr() {
    auto const source = srcIntfStatus();
    // Without a status the address is zero, which keeps the VTI down.
    IpAddr const address = source ? source->activeAddrWithMask().address() : IpAddr();
    MDL_TRACE(8, intfId(), " ", address, " ", source ? source->name() : "");
    vtiStatus()->localVtepAddrIs(address);
    doUpdateVtiOperStatus();
}

// The anycast address is the source interface's secondary address, provided that there is just one.
void VtiConfigSm::updateAnygwVtepAddr(Wirekit::IpAddrWithMask const& changed) {
    MDL_TRACE(8, intfId(), " ", changed);
    auto const source = srcIntfStatus();
    if (!source) {
        vtiStatus()->anyGwVtepAddrIs({});
        MDL_TRACE(8, "the source interface has no status");
        return;
    }
    // Counts all the addresses afresh; `changed` serves the trace only. One secondary address
    // gives the anycast address, while none or two give zero, and two are also logged. Going from
    // two back to one therefore restores it.
    auto const secondaries = source->activeSecondaryWithMask().keys();
    vtiStatus()->anyGwVtepAddrIs(secondaries.size() == 1 ? secondaries.front().address() : IpAddr());
    MDL_TRACE(8, secondaries.size(), " secondary addresses give ", vtiStatus()->anyGwVtepAddr());
    if (secondaries.size() > 1) Mdl::log(VXLAN_INVALID_ANYGW_VTEP_ADDRESS, source->intfId());
}

void VtiConfigSm::handleEnabled() {
    MDL_TRACE(8, intfId(), " ", vtiConfig()->enabled());
    doUpdateVtiOperStatus();
}

void VtiConfigSm::handleTtl() {
    MDL_TRACE(8, intfId(), " ", vtiConfig()->ttl());
    vtiStatus()->ttlIs(vtiConfig()->ttl());
}

void VtiConfigSm::handleUdpPort() {
    MDL_TRACE(8, intfId(), " ", vtiConfig()->udpPort());
    vtiStatus()->udpPortIs(vtiConfig()->udpPort());
}

void VtiConfigSm::handleArpLocalAddress() {
    MDL_TRACE(8, intfId(), " ", vtiConfig()->arpLocalAddress());
    vtiStatus()->arpLocalAddressIs(vtiConfig()->arpLocalAddress());
}

void VtiConfigSm::handleBridgeMacAddr() {
    MDL_TRACE(8, intfId(), " ", brConfig()->bridgeMacAddr());
    vtiStatus()->bridgeMacAddrIs(brConfig()->bridgeMacAddr());
    doUpdateVtiOperStatus();
}

void VtiConfigSm::handleVlanToVniMap() {
    MDL_TRACE(8, intfId());
    // Which VNI a VLAN gets depends on the other candidates as well, so nothing is written to the
    // status here.
    vtiSm()->triggerClock();
}

void VtiConfigSm::handleVlanToVniMap(Bridging::VlanId vlan) {
    MDL_TRACE(8, intfId(), " ", vlan, " <=> ", vtiConfig()->vlanToVniMap(vlan));
    vtiSm()->triggerClock();
}

void VtiConfigSm::handleOperStatus() {
    MDL_TRACE(8, intfId(), " ", vtiStatus()->operStatus());
    handleVrfToVniStatus();
}

void VtiConfigSm::doUpdateVtiOperStatus() {
    if (!initialized()) return;
    auto const status = vtiStatus();
    MDL_TRACE(8, intfId(), " localVtepAddr ", !status->localVtepAddr().isZero(), " enabled ", vtiConfig()->enabled());
    // All three are needed: an enabled VTI with a flood group stays down while its source
    // interface has no address, and comes up when `updateLocalVtepAddr()` stores one.
    bool const active = hasReasonToCarryTraffic() && !status->localVtepAddr().isZero() && vtiConfig()->enabled();
    MDL_TRACE(8, intfId(), active ? " is active" : " is not active");
    // Readers of operStatus expect the link to be settled already.
    status->linkStatusIs(active ? LinkStatus::up : LinkStatus::down);
    status->operStatusIs(active ? IntfOperStatus::up : IntfOperStatus::down);
}

bool VtiConfigSm::hasReasonToCarryTraffic() const {
    auto const status = vtiStatus();
    // From the directory: the flood lists of an earlier run count before they have been taken over.
    auto const flooding = vtiSm()->vxlanStatusDir()->vxlanStatus(intfId());
    // The directory entry can be absent, which counts as no flood lists.
    auto const floodLists = flooding ? flooding->vlanToVtepList().size() : 0;
    MDL_TRACE(8, "vlanToVtepList ", floodLists, " controllerClientMode ", status->controllerClientMode(),
              " controllerControlPlane ", status->controllerControlPlane(), " floodMcastGrp ",
              !status->floodMcastGrp().isZero(), " vlanToGroup ", status->vlanToGroup().size());
    // One reason suffices. A VTI with no flood list, no group and no controller still qualifies
    // through a single VRF bound to a VNI.
    return floodLists > 0 || status->controllerClientMode() || status->controllerControlPlane() ||
           !status->vrfToVniMap().empty() || !status->floodMcastGrp().isZero() || !status->vlanToGroup().empty();
}

}  // namespace Vxlan
