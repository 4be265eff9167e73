#include "vnistatus/VlanToVniStatusCollationSm.h"

MDL_TRACE_FACILITY("VxlanVniStatus");

namespace Vxlan {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;

MDL_REGISTER(VlanToVniStatusCollationSm, vlanToVniStatusCollationSmFactory);

void VlanToVniStatusCollationSm::handleInitialized() {
    MDL_TRACE(8, intfId());
    if (!vniToVlan() || !vniStatusDirV2() || !vlanToVniStatus()) return;
    initializedIs(true);
    removeUnexpectedEntries();
    handleVniToVlanMap();
}

void VlanToVniStatusCollationSm::removeUnexpectedEntries() {
    for (auto const& [vlan, entry] : vlanToVniStatus()->entry()) {
        auto const record = entry->vniStatusV2();
        Vni const vni = record->vni();
        if (vniToVlan()->vniToVlanMap(vni) == vlan && vniStatusDirV2()->vniStatusV2(vni) == record) continue;
        MDL_TRACE(8, "Removing unexpected mapping for VLAN=", vlan);
        vlanToVniStatus()->entryDel(vlan);
    }
}

void VlanToVniStatusCollationSm::handleVniToVlanMap() {
    MDL_TRACE(8);
    if (!initialized()) return;
    for (Vni const vni : vniToVlan()->vniToVlanMap().keys()) handleVniToVlanMap(vni);
}

void VlanToVniStatusCollationSm::handleVniToVlanMap(Vni vni) {
    MDL_TRACE(8, vni);
    if (!initialized()) return;
    VlanIdOrNone const vlan = vniToVlan()->vniToVlanMap(vni);
    VlanIdOrNone const former = shadowVniToVlan(vni);
    if (!former.isNone() && former != vlan) removeEntry(vni, VlanId(former));
    if (vlan.isNone()) {
        shadowVniToVlanDel(vni);
    } else {
        shadowVniToVlanIs(vni, vlan);
        updateEntry(vni, VlanId(vlan));
    }
}

void VlanToVniStatusCollationSm::handleVniStatusV2() {
    MDL_TRACE(8);
    if (!initialized()) return;
    for (Vni const vni : vniStatusDirV2()->vniStatusV2().keys()) handleVniStatusV2(vni);
}

void VlanToVniStatusCollationSm::handleVniStatusV2(Vni vni) {
    MDL_TRACE(8, vni);
    if (!initialized()) return;
    if (VlanIdOrNone const vlan = vniToVlan()->vniToVlanMap(vni); !vlan.isNone()) updateEntry(vni, VlanId(vlan));
}

// Of two VNIs on one VLAN, the first keeps the entry.
void VlanToVniStatusCollationSm::updateEntry(Vni vni, VlanId vlan) {
    auto const record = vniStatusDirV2()->vniStatusV2(vni);
    if (!record) {
        removeEntry(vni, vlan);
    } else if (!vlanToVniStatus()->entry(vlan)) {
        vlanToVniStatus()->entryIs(vlan, record);
    }
}

void VlanToVniStatusCollationSm::removeEntry(Vni vni, VlanId vlan) {
    auto const entry = vlanToVniStatus()->entry(vlan);
    if (entry && entry->vniStatusV2()->vni() == vni) vlanToVniStatus()->entryDel(vlan);
}

}  // namespace Vxlan
