/*
 * Turns the flood configuration of a VTI into one remote VTEP list per bound VLAN in the shared
 * VxlanStatus. Handlers for a whole collection loop over the bound VLANs, while those for one key
 * touch only the entry concerned. Each path first settles whether the VLAN's own list or the VTI's
 * default applies, then writes through copyFloodList or updateFloodAddress. Handlers that react to
 * a change finish by asking VtiConfigSm to update the operational status.
 */
#include "vti/VxlanConfigFloodSm.h"

#include "vti/VtiConfigSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

using Wirekit::IpAddr;

MDL_REGISTER(VxlanConfigFloodSm, vxlanConfigFloodSmFactory);

void VxlanConfigFloodSm::handleInitialized() {
    FLOOD_TRACE(8);
    initializedIs(true);
    handleVlanToVniMap();
}

void VxlanConfigFloodSm::handleVlanToVniMap() {
    FLOOD_TRACE(8);
    for (VlanId const vlan : vxlanStatus()->vlanToVtepList().keys()) {
        if (!isMapped(vlan)) vxlanStatus()->vlanToVtepListDel(vlan);
    }
    for (VlanId const vlan : mappedVlans()) handleVlanToVniMap(vlan);
}

void VxlanConfigFloodSm::handleVlanToVniMap(VlanId vlan) {
    FLOOD_TRACE(8, vlan);
    if (!isMapped(vlan)) {
        vxlanStatus()->vlanToVtepListDel(vlan);
        vtiConfigSm()->doUpdateVtiOperStatus();
        vxlanStatus()->vlanToLearnRestrictDel(vlan);
        vxlanStatus()->vlanToClearCounterRequestTimeDel(vlan);
        return;
    }
    // An own list wins by existing, even if it holds nothing. With own {A: False} and default {B:
    // True}, the VLAN gets an empty list, not B.
    if (auto const own = vxlanConfig()->vlanToVtepList(vlan)) {
        copyFloodList(vlan, own->remoteVtepAddr());
    } else if (!holdsAny(vxlanConfig()->floodVtepList())) {
        vxlanStatus()->vlanToVtepListDel(vlan);
    } else {
        handleFloodVtepList(vlan);
    }
    vtiConfigSm()->doUpdateVtiOperStatus();
    updateLearnStatus(*vxlanConfig(), vlan, *vxlanStatus());
    handleVlanToClearCounterRequestTime(vlan);
}

// The overload for one VLAN leaves the operational status to its callers, so a change across many
// VLANs asks for one update here, not one per VLAN.
void VxlanConfigFloodSm::handleFloodVtepList() {
    FLOOD_TRACE(8);
    for (VlanId const vlan : mappedVlans()) handleFloodVtepList(vlan);
    vtiConfigSm()->doUpdateVtiOperStatus();
}

// Gives the VTI's default list to a bound VLAN that has no list of its own.
void VxlanConfigFloodSm::handleFloodVtepList(VlanId vlan) {
    FLOOD_TRACE(8, vlan);
    if (!isMapped(vlan) || vxlanConfig()->vlanToVtepList(vlan)) return;
    if (!holdsAny(vxlanConfig()->floodVtepList())) {
        FLOOD_TRACE(7, "empty flood list, vlanToVtepList Del: ", vlan);
        vxlanStatus()->vlanToVtepListDel(vlan);
    } else {
        copyFloodList(vlan, vxlanConfig()->floodVtepList());
    }
}

void VxlanConfigFloodSm::handleFloodVtepListByAddr(IpAddr vtep) {
    FLOOD_TRACE(8, vtep);
    bool const held = isHeld(vxlanConfig()->floodVtepList(), vtep);
    for (VlanId const vlan : mappedVlans()) {
        if (!vxlanConfig()->vlanToVtepList(vlan)) updateFloodAddress(vlan, vtep, held);
    }
    vtiConfigSm()->doUpdateVtiOperStatus();
}

// Works by difference: going from {A, B} to {B, C} deletes A, leaves B in place throughout and
// adds C. The status list is created if missing and stays even when nothing is held.
void VxlanConfigFloodSm::copyFloodList(VlanId vlan, Mdl::View<IpAddr, bool> const& configured) {
    auto const list = vxlanStatus()->vlanToVtepListIs(vlan);
    for (IpAddr const vtep : list->remoteVtepAddr().keys()) {
        if (!isHeld(configured, vtep)) list->remoteVtepAddrDel(vtep);
    }
    for (IpAddr const vtep : configured.keys()) {
        if (isHeld(configured, vtep)) list->remoteVtepAddrIs(vtep, true);
    }
}

// A list goes with its last address. An address that is set False where the list has none removes
// nothing, and leaves an empty list as it is, as if it were absent.
void VxlanConfigFloodSm::updateFloodAddress(VlanId vlan, IpAddr vtep, bool held) {
    if (held) {
        vxlanStatus()->vlanToVtepListIs(vlan)->remoteVtepAddrIs(vtep, true);
    } else if (auto const list = vxlanStatus()->vlanToVtepList(vlan); list && list->remoteVtepAddr().contains(vtep)) {
        list->remoteVtepAddrDel(vtep);
        if (list->remoteVtepAddr().empty()) vxlanStatus()->vlanToVtepListDel(vlan);
    }
}

void VxlanConfigFloodSm::MdlRemoteVtepAddrSm::handleInitialized() {
    FLOOD_TRACE(8, vlan());
    initializedIs(true);
    handleRemoteVtepAddr();
}

void VxlanConfigFloodSm::MdlRemoteVtepAddrSm::handleRemoteVtepAddr() {
    FLOOD_TRACE(8, vlan());
    // An unbound VLAN gets no status entry; handleVlanToVniMap copies its own list once it is
    // bound.
    if (!sm().isMapped(vlan())) return;
    sm().copyFloodList(vlan(), notifier()->remoteVtepAddr());
    sm().vtiConfigSm()->doUpdateVtiOperStatus();
}

void VxlanConfigFloodSm::MdlRemoteVtepAddrSm::handleRemoteVtepAddr(IpAddr vtep) {
    FLOOD_TRACE(8, vlan(), " ", vtep);
    if (!sm().isMapped(vlan())) return;
    sm().updateFloodAddress(vlan(), vtep, isHeld(notifier()->remoteVtepAddr(), vtep));
    sm().vtiConfigSm()->doUpdateVtiOperStatus();
}

void VxlanConfigFloodSm::MdlRemoteVtepAddrSm::doPrepareToDie() {
    FLOOD_TRACE(8, vlan());
    // VxlanConfigSm deletes the flood machine in controller client mode, so this retirement need
    // not mean that the VLAN's list was removed. Returning early leaves the status as it stands
    // instead of falling back to the VTI's default.
    if (sm().vtiStatus()->controllerClientMode()) return;
    sm().handleFloodVtepList(vlan());
    sm().vtiConfigSm()->doUpdateVtiOperStatus();
}

}  // namespace Vxlan
