// A VTI's multicast groups: those that it decapsulates, and those to which it floods.

#include "vti/VtiConfigSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

using Bridging::VlanId;
using Wirekit::IpAddr;

// Reconciles in two passes: groups that are no longer configured leave the status first, then each
// configured one runs through the single-group handler, which also filters out the reserved ones.
void VtiConfigSm::handleMcastGrpDecap() {
    MDL_TRACE(8, intfId());
    for (IpAddr const group : vtiStatus()->mcastGrpDecap().keys()) {
        if (!vtiConfig()->mcastGrpDecap().contains(group)) vtiStatus()->mcastGrpDecapDel(group);
    }
    for (IpAddr const group : vtiConfig()->mcastGrpDecap().keys()) handleMcastGrpDecap(group);
}

void VtiConfigSm::handleMcastGrpDecap(IpAddr group) {
    MDL_TRACE(8, intfId(), " ", group);
    // Tested ahead of the configuration lookup, so a reserved group does not enter the status even
    // when it is configured.
    if (group.isReservedMulticast()) {
        MDL_TRACE(8, "Ignore reserved mcast group");
    } else if (vtiConfig()->mcastGrpDecap().contains(group)) {
        vtiStatus()->mcastGrpDecapIs(group, true);
    } else {
        vtiStatus()->mcastGrpDecapDel(group);
    }
}

void VtiConfigSm::handleFloodMcastGrp() {
    IpAddr const group = vtiConfig()->floodMcastGrp();
    MDL_TRACE(8, intfId(), " ", group);
    // A reserved group becomes the zero address, which counts as no group. The write has to
    // precede the loop, because updateFloodGroup reads the default back from the status.
    vtiStatus()->floodMcastGrpIs(group.isReservedMulticast() ? IpAddr() : group);
    for (VlanId const vlan : vtiStatus()->vlanToVniMap().keys()) {
        if (vtiConfig()->vlanToGroup(vlan).isZero()) updateFloodGroup(vlan);
    }
    doUpdateVtiOperStatus();
}

void VtiConfigSm::handleVlanToGroup() {
    MDL_TRACE(8, intfId());
    for (VlanId const vlan : vtiStatus()->vlanToGroup().keys()) {
        if (!vtiStatus()->isMapped(vlan)) vtiStatus()->vlanToGroupDel(vlan);
    }
    for (VlanId const vlan : vtiConfig()->vlanToGroup().keys()) handleVlanToGroup(vlan);
}

void VtiConfigSm::handleVlanToGroup(VlanId vlan) {
    MDL_TRACE(8, intfId(), " ", vlan, " ", vtiConfig()->vlanToGroup(vlan));
    if (!vtiStatus()->isMapped(vlan)) return;
    updateFloodGroup(vlan);
    doUpdateVtiOperStatus();
}

void VtiConfigSm::updateFloodGroup(VlanId vlan) {
    if (IpAddr const group = floodGroupOf(vlan); group.isZero()) {
        vtiStatus()->vlanToGroupDel(vlan);
    } else {
        vtiStatus()->vlanToGroupIs(vlan, group);
    }
}

// With default G1, a VLAN configured with G2 floods to G2 and one with a zero group floods to G1.
// If both are zero, so is the result, and updateFloodGroup deletes the VLAN's entry.
IpAddr VtiConfigSm::floodGroupOf(VlanId vlan) const {
    IpAddr const own = vtiConfig()->vlanToGroup(vlan);
    return own.isZero() ? vtiStatus()->floodMcastGrp() : own;
}

}  // namespace Vxlan
