// Which of a VTI's VNIs have a record, and what a record is built from.

#include "vnistatus/VniStatusV2Sm.h"

MDL_TRACE_FACILITY("VxlanVniStatus");

namespace Vxlan {

void VniStatusV2Sm::MdlVtiStatus::handleInitialized() {
    MDL_TRACE(8, intfId());
    // The builder's own first pass comes back here.
    if (!sm().initialized()) return;
    initializedIs(true);
    handleVlanToVniMap();
    removeStaleEntries();
    updateArpPublisher();
}

void VniStatusV2Sm::MdlVtiStatus::onNotifier() {
    handleVlanToVniMap();
    handleVtepAddr();
    handleAnygwVtepAddr();
    handleOperStatus();
    handleDatapathLearning();
    handleControllerClientL3Mode();
}

void VniStatusV2Sm::MdlVtiStatus::cleanup() {
    // When it is the builder that goes, its supervisor decides what becomes of the records.
    if (sm().retired()) return;
    MDL_TRACE(8, intfId());
    MDL_TRACE(4, "cleanup vniStatusV2DelAll");
    deleteAllRecords();
    removeArpPublisher(sm(), intfId());
}

void VniStatusV2Sm::MdlVtiStatus::deleteAllRecords() {
    sm().vniStatusDirV2()->vniStatusV2DelAll();
    for (auto const& [vti, other] : sm().vtiStatus()) {
        if (other.get() != this && other->initialized()) other->rebuildVniStatus();
    }
}

void VniStatusV2Sm::MdlVtiStatus::handleVlanToVniMap() {
    MDL_TRACE(8, intfId());
    for (VlanId const vlan : notifier()->vlanToVniMap().keys()) handleVlanToVniMap(vlan);
}

void VniStatusV2Sm::MdlVtiStatus::shadowIs(VlanId vlan, VniOrNone vni) {
    if (vni.isNone()) {
        shadowVlanToVniMapDel(vlan);
    } else {
        shadowVlanToVniMapIs(vlan, vni);
    }
    carried_[vlan.value()] = {vni, nullptr};
}

VniStatusV2Sm::VniStatusV2* VniStatusV2Sm::MdlVtiStatus::recordOf(VlanId vlan) {
    Carried& carried = carried_[vlan.value()];
    if (carried.vni.isNone()) return nullptr;
    if (!carried.record || carried.record->parent() != sm().vniStatusDirV2()) {
        carried.record = sm().vniStatusDirV2()->vniStatusV2(Vni(carried.vni));
    }
    return carried.record.get();
}

void VniStatusV2Sm::MdlVtiStatus::handleVlanToVniMap(VlanId vlan) {
    VniOrNone const vni = notifier()->vlanToVniMap(vlan).vni;
    VniOrNone const shadowVni = shadowVlanToVniMap(vlan);
    MDL_TRACE(8, " vlan:", vlan, " vni:", vni, " sVni:", shadowVni);
    displacedVlanToVniMapDel(vlan);
    if (vni == shadowVni) return;
    if (!shadowVni.isNone()) releaseVni(Vni(shadowVni), vlan);
    if (!vni.isNone()) claimVni(Vni(vni), vlan);
}

// A record never passes from one VLAN to another: it holds the former's hosts.
void VniStatusV2Sm::MdlVtiStatus::claimVni(Vni vni, VlanId vlan) {
    if (auto const former = vtiVniToVlanMap(vni); !former.isNone()) {
        shadowIs(VlanId(former), VniOrNone::none);
        displacedVlanToVniMapIs(VlanId(former), vni);
        deleteRecord(vni);
    }
    vtiVniToVlanMapIs(vni, vlan);
    shadowIs(vlan, vni);
    rebuildVniStatus(vlan);
}

void VniStatusV2Sm::MdlVtiStatus::releaseVni(Vni vni, VlanId vlan) {
    vtiVniToVlanMapDel(vni);
    shadowIs(vlan, VniOrNone::none);
    deleteRecord(vni);
    auto const heir = displacedVlanToVniMap().findKey([&](VniOrNone bound) { return bound == vni; });
    if (heir) handleVlanToVniMap(*heir);
}

void VniStatusV2Sm::MdlVtiStatus::deleteRecord(Vni vni) {
    sm().vniStatusDirV2()->vniStatusV2Del(vni);
    for (auto const& [vti, other] : sm().vtiStatus()) {
        if (other.get() == this || !other->initialized()) continue;
        if (auto const vlan = other->vtiVniToVlanMap(vni); !vlan.isNone()) other->rebuildVniStatus(VlanId(vlan));
    }
}

void VniStatusV2Sm::MdlVtiStatus::rebuildVniStatus() {
    for (VlanId const vlan : shadowVlanToVniMap().keys()) rebuildVniStatus(vlan);
}

// The VLAN must be in the shadow map.
void VniStatusV2Sm::MdlVtiStatus::rebuildVniStatus(VlanId vlan) {
    auto const vti = notifier();
    Vni const vni(shadowVlanToVniMap(vlan));
    MDL_TRACE(8, " vlanId ", vlan, " vni ", vni);
    if (!meritsRecord(vni, vlan)) return;
    MDL_TRACE(8, " adding vniStatus vni ", vni);
    sm().vniStatusDirV2()->vniStatusV2Is(vni);
    sm().updateMacVtepFloodListTable(vni, vti->localVtepAddr(), {});
    if (publishesMacs()) sm().updateMacVtepTable(vni, vlan, vti->localVtepAddr());
    addRoutableMacs(vni, vlan);
}

bool VniStatusV2Sm::MdlVtiStatus::meritsRecord(Vni vni, VlanId vlan) const {
    if (!sm().bridgingConfig()->vlanConfig(vlan)) {
        MDL_TRACE(8, " no vlan config ");
    } else if (!notifier()->isUp()) {
        MDL_TRACE(8, " intf %s not operational ", intfId());
    } else if (isBfdVni(vni, vlan)) {
        MDL_TRACE(8, " ignoring vni as it is bfd vni ");
    } else {
        return true;
    }
    return false;
}

bool VniStatusV2Sm::MdlVtiStatus::isBfdVni(Vni vni, VlanId vlan) const {
    auto const vtep = sm().vtepStatusDirV2()->vtepStatusV2(intfId().stringValue());
    return (vtep && vtep->bfdVni() == vni) || notifier()->vlanToVniMap(vlan).source == stringValue(VniSource::bfd);
}

// A VNI that is bound for its own sake keeps its binding when BFD takes it or gives it up.
void VniStatusV2Sm::MdlVtiStatus::handleBfdVni() {
    MDL_TRACE(8, intfId());
    for (auto const& [vni, vlan] : vtiVniToVlanMap()) {
        if (isBfdVni(vni, VlanId(vlan))) {
            sm().vniStatusDirV2()->vniStatusV2Del(vni);
        } else if (!sm().vniStatusDirV2()->vniStatusV2(vni)) {
            rebuildVniStatus(VlanId(vlan));
        }
    }
}

void VniStatusV2Sm::MdlVtiStatus::addRoutableMacs(Vni vni, VlanId vlan) {
    auto const svi = sm().svi(vlan);
    if (!svi) return;
    auto const vti = notifier();
    if (publishesMacs() && svi->usesBridgeMac && !sm().bridgeMac().isZero() && !vti->localVtepAddr().isZero()) {
        MDL_TRACE(8, " ADD bridge mac:", sm().bridgeMac(), " for VNI:", vni);
        sm().addRoutableMacToVniStatus(sm().bridgeMac(), vni, vti->localVtepAddr());
    }
    addAnygwMac(vni, *svi);
}

// The anycast address is in the flood list even where the MAC is left to data-path learning.
void VniStatusV2Sm::MdlVtiStatus::addAnygwMac(Vni vni, Svi svi) {
    EthAddr const mac = sm().anygwMac();
    IpAddr const anygwVtepIp = notifier()->anyGwVtepAddr();
    if (!svi.usesAnygwMac || mac.isZero() || anygwVtepIp.isZero()) return;
    MDL_TRACE(8, " ADD vmac mac:", mac, ":", anygwVtepIp, "for VNI:", vni);
    sm().updateMacVtepFloodListTable(vni, notifier()->localVtepAddr(), anygwVtepIp);
    if (publishesMacs()) sm().addRoutableMacToVniStatus(mac, vni, anygwVtepIp);
}

void VniStatusV2Sm::MdlVtiStatus::withdrawAnygwMac(VniStatusV2& record, EthAddr mac) {
    if (mac.isZero()) return;
    record.macVtepTableDel(mac);
    sm().updateMacVtepFloodListTable(record.vni(), notifier()->localVtepAddr(), {});
}

void VniStatusV2Sm::MdlVtiStatus::replaceAnygwMac(EthAddr old) {
    if (notifier()->anyGwVtepAddr().isZero()) return;
    for (auto const& [vlan, vni] : shadowVlanToVniMap()) renewAnygwMac(Vni(vni), vlan, old);
}

void VniStatusV2Sm::MdlVtiStatus::handleAnygwVtepAddr() {
    MDL_TRACE(8, intfId());
    if (sm().anygwMac().isZero()) return;
    for (auto const& [vlan, vni] : shadowVlanToVniMap()) renewAnygwMac(Vni(vni), vlan, sm().anygwMac());
}

void VniStatusV2Sm::MdlVtiStatus::renewAnygwMac(Vni vni, VlanId vlan, EthAddr old) {
    auto const svi = sm().svi(vlan);
    if (!svi) return;
    auto const record = sm().vniStatusDirV2()->vniStatusV2(vni);
    if (!record) {
        MDL_TRACE(8, " no vniStatus yet for vni: ", vni);
        return;
    }
    withdrawAnygwMac(*record, old);
    // The MAC withdrawn may be the bridge MAC too, which stays under the VTEP's own address.
    addRoutableMacs(vni, vlan);
}

void VniStatusV2Sm::MdlVtiStatus::handleVtepAddr() {
    MDL_TRACE(8, " vniStatusV2DelAll");
    deleteAllRecords();
    if (!notifier()->localVtepAddr().isZero()) rebuildVniStatus();
}

void VniStatusV2Sm::MdlVtiStatus::handleDatapathLearning() {
    MDL_TRACE(8, " datapathLearning:", notifier()->datapathLearning());
    if (!publishesMacs()) {
        for (auto const& [vni, record] : sm().vniStatusDirV2()->vniStatusV2()) {
            MDL_TRACE(8, " macVtepTableDelAll ", vni);
            record->macVtepTableDelAll();
        }
        return;
    }
    for (auto const& [vlan, vni] : shadowVlanToVniMap()) {
        sm().updateMacVtepTable(Vni(vni), vlan, notifier()->localVtepAddr());
    }
    sm().handleBridgeMacAddr();
}

void VniStatusV2Sm::MdlVtiStatus::handleOperStatus() {
    MDL_TRACE(8, intfId(), " ", notifier()->operStatus());
    updateArpPublisher();
    if (notifier()->isUp()) {
        rebuildVniStatus();
    } else {
        MDL_TRACE(8, " vniStatusV2DelAll");
        deleteAllRecords();
    }
}

void VniStatusV2Sm::MdlVtiStatus::handleControllerClientL3Mode() {
    MDL_TRACE(8, "L3Mode: ", notifier()->controllerClientL3Mode(), " OperStatus: ", notifier()->operStatus());
    updateArpPublisher();
}

void VniStatusV2Sm::MdlVtiStatus::updateArpPublisher() {
    if (!notifier()->isUp() || !notifier()->controllerClientL3Mode()) {
        MDL_TRACE(8, " remove arp publisher");
        removeArpPublisher(sm(), intfId());
    } else if (!sm().arpSm(intfId())) {
        MDL_TRACE(8, " add arp publisher");
        addArpPublisher(sm(), intfId());
    }
}

// What an earlier run published is corrected in place, so the controller never loses what still holds.
// A record that another VTI builds is that VTI's to correct.
void VniStatusV2Sm::MdlVtiStatus::removeStaleEntries() {
    MDL_TRACE(8, intfId());
    for (auto const& [vni, record] : sm().vniStatusDirV2()->vniStatusV2()) {
        if (auto const vlan = vtiVniToVlanMap(vni); !vlan.isNone() && meritsRecord(vni, VlanId(vlan))) {
            MDL_TRACE(8, "VNI:", vni, " maps to Vlan:", vlan);
            removeStaleMacs(*record, VlanId(vlan));
        } else if (!isRecordOfAnotherVti(vni)) {
            MDL_TRACE(8, "Deleting vniStatusV2 for: ", vni);
            sm().vniStatusDirV2()->vniStatusV2Del(vni);
        }
    }
}

// The reverse maps are read rather than the other reactors' own, which are empty until they start.
bool VniStatusV2Sm::MdlVtiStatus::isRecordOfAnotherVti(Vni vni) const {
    for (auto const& [vti, other] : sm().vtiStatus()) {
        if (other.get() == this) continue;
        auto const bindings = sm().vniToVlanMaps()->vtiVniToVlanMap(vti);
        Bridging::VlanIdOrNone const vlan = bindings ? bindings->vniToVlanMap(vni) : Bridging::VlanIdOrNone::none;
        if (!vlan.isNone() && other->meritsRecord(vni, VlanId(vlan))) return true;
    }
    return false;
}

void VniStatusV2Sm::MdlVtiStatus::removeStaleMacs(VniStatusV2& record, VlanId vlan) {
    auto const fdb = sm().fdbHelper()->getFdb(vlan);
    if (!fdb) {
        MDL_TRACE(8, "Fdb not found for vlan:", vlan, "removing whole macVtepTable");
        MDL_TRACE(8, " macVtepTableDelAll ");
        if (record.macVtepTable().empty()) return;
        record.macVtepTableDelAll();
        // The routable MACs need no forwarding database.
        rebuildVniStatus(vlan);
        return;
    }
    for (EthAddr const mac : record.macVtepTable().keys()) {
        bool const isHost = fdb->learnedHost().contains(mac) && sm().isPublishedHost(fdb->learnedHost(mac));
        if (publishesMacs() && (sm().isRoutableMac(mac) ? routesUnder(mac, vlan) : isHost)) continue;
        MDL_TRACE(8, "Deleting extra entry from vniStatusDir", mac);
        record.macVtepTableDel(mac);
    }
}

bool VniStatusV2Sm::MdlVtiStatus::routesUnder(EthAddr mac, VlanId vlan) const {
    auto const svi = sm().svi(vlan);
    if (!svi) return false;
    if (mac == sm().bridgeMac() && svi->usesBridgeMac) return true;
    return mac == sm().anygwMac() && svi->usesAnygwMac && !notifier()->anyGwVtepAddr().isZero();
}

}  // namespace Vxlan
