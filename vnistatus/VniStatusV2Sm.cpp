// The builder's start, and the inputs that all VTIs share.

#include "vnistatus/VniStatusV2Sm.h"

MDL_TRACE_FACILITY("VxlanVniStatus");

namespace Vxlan {

using Mlag::MlagState;

MDL_REGISTER(VniStatusV2Sm, vniStatusV2SmFactory);

void VniStatusV2Sm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    currMlagStateIs(mlagStatus()->mlagState());
    bridgeMacIs(bridgingConfig()->bridgeMacAddr());
    // As for any new anycast MAC, but that no VTI is ready for it yet.
    anygwMacIs(fhrpAnygwMacStatus()->anygwVirtualMac());
    if (!anygwMac().isZero()) replaceAnygwMac({});
    for (auto const& [intfId, vti] : vtiStatus()) vti->handleInitialized();
    handleMlagState();
}

void VniStatusV2Sm::handleIpIntf() {
    MDL_TRACE(8);
    for (IntfId const intf : ipStatus()->ipIntfStatus().keys()) handleIpIntf(intf);
}

void VniStatusV2Sm::handleIpIntf(IntfId intf) {
    MDL_TRACE(8, intf);
    if (!Wirekit::VlanIntfId::isVlanIntfId(intf)) {
        MDL_TRACE(8, " skipping non vlan intf ");
        return;
    }
    VlanId const vlan(Bridging::vlanOf(intf));
    for (auto const& [intfId, vti] : vtiStatus()) {
        VniOrNone const vni = vti->carriedVni(vlan);
        if (vni.isNone()) {
            MDL_TRACE(8, " No vlan-vni map exists for vlan ", vlan);
            continue;
        }
        auto const record = vti->recordOf(vlan);
        if (!record) {
            MDL_TRACE(8, " no vniStatus yet for vni: ", vni, " vlan: ", vlan);
            return;
        }
        MDL_TRACE(8, " DEL bridge mac: ", bridgeMac(), " for vni:", vni, " vlan: ", vlan);
        if (!bridgeMac().isZero()) record->macVtepTableDel(bridgeMac());
        vti->withdrawAnygwMac(*record, anygwMac());
        vti->addRoutableMacs(record->vni(), vlan);
    }
}

std::optional<VniStatusV2Sm::Svi> VniStatusV2Sm::svi(VlanId vlan) const {
    auto const status = ipStatus()->ipIntfStatus(Bridging::sviOf(vlan));
    if (!status) return std::nullopt;
    bool const hasAddress = !status->activeAddrWithMask().address().isZero();
    bool const isVirtualRouter = fhrpStatusV4()->vrIntfStatus().contains(status->intfId());
    return Svi{.usesBridgeMac = hasAddress || isVirtualRouter,
               .usesAnygwMac = (hasAddress && status->useVirtualAddr()) || isVirtualRouter};
}

void VniStatusV2Sm::handleBridgeMacAddr() {
    MDL_TRACE(8);
    EthAddr const old = bridgeMac();
    EthAddr const mac = bridgingConfig()->bridgeMacAddr();
    if (!isRoutableMac(mac)) withdrawMac(mac);
    bridgeMacIs(mac);
    if (old != mac) withdrawMac(old);
    handleIpIntf();
    restoreHost(old);
}

void VniStatusV2Sm::handleAnygwMac() {
    MDL_TRACE(8);
    EthAddr const old = anygwMac();
    EthAddr const mac = fhrpAnygwMacStatus()->anygwVirtualMac();
    MDL_TRACE(8, "New anygw mac: ", mac, " Old anygw mac: ", old);
    if (!isRoutableMac(mac)) withdrawMac(mac);
    anygwMacIs(mac);
    replaceAnygwMac(old);
    restoreHost(old);
}

void VniStatusV2Sm::replaceAnygwMac(EthAddr old) {
    for (auto const& [intfId, vti] : vtiStatus()) {
        if (!vti->initialized()) {
            MDL_TRACE(4, "handleAnygwMac", " mdlVtiStatus ", intfId, " not initialized ");
            continue;
        }
        vti->replaceAnygwMac(old);
    }
}

// The forwarding databases have no say over a routable MAC. So a host that was learned under one
// has to go when the MAC becomes routable, and is published when it ceases to be.
void VniStatusV2Sm::withdrawMac(EthAddr mac) {
    for (auto const& [vni, record] : vniStatusDirV2()->vniStatusV2()) record->macVtepTableDel(mac);
}

void VniStatusV2Sm::restoreHost(EthAddr mac) {
    for (auto const& [fid, fdb] : fdbStatus()) {
        if (fdb->notifier()->learnedHost().contains(mac)) fdb->handleLearnedHost(mac);
    }
}

void VniStatusV2Sm::handleVlanConfig() {
    MDL_TRACE(8);
    for (VlanId const vlan : bridgingConfig()->vlanConfig().keys()) handleVlanConfig(vlan);
}

void VniStatusV2Sm::handleVlanConfig(VlanId vlan) {
    MDL_TRACE(8, " vlanId: ", vlan);
    bool const exists = bridgingConfig()->vlanConfig().contains(vlan);
    for (auto const& [intfId, vti] : vtiStatus()) {
        MDL_TRACE(8, exists ? " vlan config added" : " vlan config removed");
        VniOrNone const vni = vti->shadowVlanToVniMap(vlan);
        if (vni.isNone()) continue;
        if (exists) {
            MDL_TRACE(8, " adding vniStatus vni:", vni);
            vti->rebuildVniStatus(vlan);
        } else {
            MDL_TRACE(8, " removing vniStatus vni:", vni);
            vti->deleteRecord(Vni(vni));
        }
    }
}

void VniStatusV2Sm::handleMlagState() {
    MlagState const state = mlagStatus()->mlagState();
    MDL_TRACE(4, " mlagState=", state, " currMlagState=", currMlagState());
    // The supervisor is about to withdraw everything.
    if (state == MlagState::secondary) return;
    if (state == MlagState::primary || currMlagState() == MlagState::primary) {
        for (auto const& [fid, fdb] : fdbStatus()) {
            for (auto const& [mac, host] : fdb->notifier()->learnedHost()) {
                if (isLocalPeerEntryType(host.entryType)) fdb->handleLearnedHost(mac);
            }
        }
    }
    currMlagStateIs(state);
}

void VniStatusV2Sm::handleBfdVni() {
    for (auto const& [intfId, vti] : vtiStatus()) vti->handleBfdVni();
}

void addArpPublisher(VniStatusV2Sm& builder, Wirekit::IntfId vti) {
    auto const records = vlanToVniStatusMapFactory(vti);
    builder.collationSmIs(vti, builder.vniToVlanMaps()->vtiVniToVlanMap(vti), builder.vniStatusDirV2(), records);
    builder.arpSmIs(vti, builder.controllerVniBaseDir(), builder.arpStatus(), records);
}

void removeArpPublisher(VniStatusV2Sm& builder, Wirekit::IntfId vti) {
    builder.collationSmDel(vti);
    builder.arpSmDel(vti);
}

}  // namespace Vxlan
