/*
 * Turns the access lists configured per VNI into entries per SVI in the inbound IP part of the ACL
 * configuration. Changes of an SVI's IP status or of a VLAN's binding go through updateSvi, which
 * writes the due list or deletes the entry, while a change of a VNI's list goes straight to
 * writeAcl. No binding or list is cached here: each step reads the directories afresh, so events
 * may come in different orders.
 */
#include "periphery/VniAclSm.h"

MDL_TRACE_FACILITY("VniAclSm");

namespace Vxlan {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;
using Wirekit::IntfId;

MDL_REGISTER(VniAclSm, vniAclSmFactory);

namespace {

bool binds(VtiStatus const& vti, VlanId vlan) {
    return vti.vlanToVniMap().contains(vlan);
}

}  // namespace

// The flag must be set before the loop, because the reactors' own handleInitialized returns early
// without it. This pass makes up for VTIs that attached too soon.
void VniAclSm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    removeStaleAcls();
    for (auto const& [vti, reactor] : vtiStatus()) reactor->handleInitialized();
}

// A VLAN that is still bound keeps its list from the earlier run, so no traffic slips by unfiltered.
void VniAclSm::removeStaleAcls() {
    auto const output = aclIntf();
    if (!output) return;
    for (IntfId const intf : output->intf().keys()) {
        VlanIdOrNone const vlan = Bridging::vlanOf(intf);
        // An interface for which vlanOf yields no VLAN is skipped, so its list stays as it is.
        if (vlan.isNone() || firstVtiBinding(VlanId(vlan))) continue;
        MDL_TRACE(0, "Delete ACL config for unknown intf ", intf);
        output->intfDel(intf);
    }
}

void VniAclSm::handleIpIntfStatus(IntfId intf) {
    MDL_TRACE(8, ": intf ", intf);
    VlanIdOrNone const vlan = Bridging::vlanOf(intf);
    if (!vlan.isNone()) updateSvi(VlanId(vlan), firstVtiBinding(VlanId(vlan)));
}

void VniAclSm::MdlVxlanConfig::handleVniIpAcl(Vni vni) {
    MDL_TRACE(8, ": VNI ", vni);
    Mdl::String8 const acl = notifier()->vniIpAccessGroup(vni);
    auto const reverse = sm().vniToVlanMaps()->vtiVniToVlanMap(notifier()->intfId());
    VlanIdOrNone const vlan = reverse ? reverse->vniToVlanMap(vni) : VlanIdOrNone::none;
    MDL_TRACE(0, "VNI ", vni, ": VLAN ", vlan, " ACL ", acl);
    if (vlan.isNone()) return;
    IntfId const svi = vlanIntfId(vlan.value());
    // Without an IP status nothing is written now; handleIpIntfStatus looks the list up again once
    // the status appears.
    if (sm().ipStatus()->ipIntfStatus(svi)) sm().writeAcl(svi, acl);
}

void VniAclSm::MdlVtiStatus::handleInitialized() {
    MDL_TRACE(8);
    if (!sm().initialized() || !sm().vxlanConfigDir()->vxlanConfig(intfId())) return;
    for (VlanId const vlan : notifier()->vlanToVniMap().keys()) handleVlanToVniMap(vlan);
}

void VniAclSm::MdlVtiStatus::handleVlanToVniMap(VlanId vlan) {
    MDL_TRACE(8, ": VLAN ", vlan);
    // When this VTI has just dropped the VLAN, another may still bind it. If none does, the null
    // pointer makes updateSvi delete the entry.
    sm().updateSvi(vlan, binds(*notifier(), vlan) ? notifier() : sm().firstVtiBinding(vlan));
}

// The status has left the directory.
void VniAclSm::MdlVtiStatus::doPrepareToDie() {
    MDL_TRACE(8);
    for (VlanId const vlan : notifier()->vlanToVniMap().keys()) {
        // A retiring machine clears the SVI even if another VTI binds the VLAN; otherwise the VLAN
        // passes to the first VTI that remains.
        if (sm().retired()) {
            sm().deleteAcl(vlanIntfId(vlan.value()));
        } else {
            sm().updateSvi(vlan, sm().firstVtiBinding(vlan));
        }
    }
}

void VniAclSm::updateSvi(VlanId vlan, Mdl::Ptr<VtiStatus const> const& vti) {
    IntfId const svi = vlanIntfId(vlan.value());
    VniOrNone const vni = vti ? vti->vlanToVniMap(vlan).vni : VniOrNone::none;
    // A null VTI, an unbound VLAN, an SVI without IP status and an empty list all fall through to
    // the deletion below.
    if (!vni.isNone() && ipStatus()->ipIntfStatus(svi)) {
        Mdl::String8 const acl = accessGroup(vti->intfId(), Vni(vni));
        MDL_TRACE(0, "SVI ", svi, ": VNI ", vni, " ACL ", acl);
        if (!acl.empty()) {
            writeAcl(svi, acl);
            return;
        }
    }
    deleteAcl(svi);
}

void VniAclSm::deleteAcl(IntfId svi) {
    MDL_TRACE(0, "SVI ", svi, ": delete ACL");
    writeAcl(svi, "");
}

void VniAclSm::writeAcl(IntfId svi, Mdl::String8 const& acl) {
    auto const output = aclIntf();
    if (!output) return;
    if (acl.empty()) {
        output->intfDel(svi);
    } else {
        output->intfIs(svi, acl);
    }
}

Mdl::Ptr<Acl::IntfTypeConfig> VniAclSm::aclTypeIntf() const {
    return aclIntfConfig() ? aclIntfConfig()->intfTypeConfig(Acl::AclType::ip) : nullptr;
}

Mdl::Ptr<Acl::AclIntf> VniAclSm::aclIntf() const {
    auto const ipLists = aclTypeIntf();
    return ipLists ? ipLists->aclIntf(Acl::Direction::in) : nullptr;
}

Mdl::Ptr<VtiStatus const> VniAclSm::firstVtiBinding(VlanId vlan) const {
    for (auto const& [vti, status] : vtiStatusDir()->vtiStatus()) {
        if (binds(*status, vlan)) return status;
    }
    return nullptr;
}

Mdl::String8 VniAclSm::accessGroup(IntfId vti, Vni vni) const {
    auto const config = vxlanConfigDir()->vxlanConfig(vti);
    // A VTI without configuration yields the empty name, which callers treat as no list.
    return config ? config->vniIpAccessGroup(vni) : "";
}

}  // namespace Vxlan
