#include "vnistatus/VniStatusSm.h"

MDL_TRACE_FACILITY("VxlanVniStatus");

namespace Vxlan {

MDL_REGISTER(VniStatusSm, vniStatusSmFactory, (evaluateVniStatusPublishing));

void VniStatusSm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    evaluateVniStatusPublishing();
}

void VniStatusSm::evaluateVniStatusPublishing() {
    MDL_TRACE(8);
    bool const publish = shouldPublish();
    MDL_TRACE(4, "evaluateVniStatusPublishing publishVniStatus=", publish);
    if (!publish) {
        MDL_TRACE(4, "removing vniStatusV2Sm");
        vniStatusV2SmDel();
        MDL_TRACE(4, "evaluateVniStatusPublishing vniStatusV2DelAll");
        vniStatusDirV2()->vniStatusV2DelAll();
    } else if (vniStatusV2Sm()) {
        MDL_TRACE(4, "vniStatusV2Sm already exists");
    } else {
        MDL_TRACE(4, "creating vniStatusV2Sm");
        auto const fdbHelper = fdbHelperFactory({bridgingStatus(), bridgingConfig(), mlagStatus()});
        vniStatusV2SmIs(vtiStatusDir(), vniStatusDirV2(), bridgingStatus(), bridgingConfig(), ipStatus(),
                        fhrpAnygwMacStatus(), vtepStatusDirV2(), vniToVlanMaps(), mlagStatus(), fhrpStatusV4(),
                        arpStatus(), fdbHelper, controllerVniBaseDir());
    }
}

bool VniStatusSm::shouldPublish() const {
    if (!vtiStatus().findKey([](auto const& vti) { return vti->notifier()->controllerClientMode(); })) return false;
    MDL_TRACE(4, "evaluateVniStatusPublishing mlagState=", mlagStatus()->mlagState());
    return mlagStatus()->mlagState() != Mlag::MlagState::secondary;
}

// A record made after the map, or made anew, has missed the pairs.
void VniStatusSm::handleVtepStatusV2(Mdl::Name const& name) {
    if (!vtepStatusDirV2()->vtepStatusV2(name)) return;
    for (auto const& [vti, map] : vniToVlanMap()) {
        if (map->initialized() && map->vtepName() == name) map->handleVniToVlanMap();
    }
}

void VniStatusSm::MdlVtiStatus::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    handleControllerClientMode();
}

void VniStatusSm::MdlVtiStatus::handleControllerClientMode() {
    if (!sm().initialized()) return;
    MDL_TRACE(8, " mode:", notifier()->controllerClientMode());
    sm().evaluateVniStatusPublishing();
}

void VniStatusSm::MdlVtiStatus::onRetire() {
    // When it is the supervisor that goes, the VTI is still there and the decision stands.
    if (!sm().retired()) sm().evaluateVniStatusPublishing();
}

void VniStatusSm::MdlVniToVlanMap::handleInitialized() {
    MDL_TRACE(8);
    vtepNameIs(notifier()->intfId().stringValue());
    initializedIs(true);
    auto const record = vtepStatus();
    if (!record) return;
    handleVniToVlanMap();
    for (Vni const vni : record->vniToVlanMap().keys()) {
        if (!notifier()->vniToVlanMap().contains(vni)) record->vniToVlanMapDel(vni);
    }
}

// The VTI has gone. Its record may stay, made for the controller's configuration, but its pairs go.
// When it is the supervisor that goes, the VTI is still there.
void VniStatusSm::MdlVniToVlanMap::handleDel() {
    MDL_TRACE(8, " vtepName ", vtepName());
    auto const record = vtepStatus();
    if (!sm().retired() && record) record->vniToVlanMapDelAll();
}

void VniStatusSm::MdlVniToVlanMap::handleVniToVlanMap() {
    MDL_TRACE(8);
    for (Vni const vni : notifier()->vniToVlanMap().keys()) handleVniToVlanMap(vni);
}

void VniStatusSm::MdlVniToVlanMap::handleVniToVlanMap(Vni vni) {
    MDL_TRACE(8, " vni ", vni, " vtepName ", vtepName());
    auto const record = vtepStatus();
    if (!record) {
        MDL_TRACE(0, " vtepName ", vtepName());
    } else if (notifier()->vniToVlanMap().contains(vni)) {
        Bridging::VlanIdOrNone const vlan = notifier()->vniToVlanMap(vni);
        record->vniToVlanMapIs(vni, vlan);
        MDL_TRACE(9, " mapping added ", vlan);
    } else {
        record->vniToVlanMapDel(vni);
        MDL_TRACE(9, " mapping deleted ", vni);
    }
}

Mdl::Ptr<VxlanController::VtepStatusV2> VniStatusSm::MdlVniToVlanMap::vtepStatus() const {
    return sm().vtepStatusDirV2()->vtepStatusV2(vtepName());
}

}  // namespace Vxlan
