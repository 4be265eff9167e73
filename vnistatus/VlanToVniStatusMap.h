#pragma once

#include "models/Vxlan.h"

// clang-format off
namespace Vxlan {

/// The record of the VNI that a VLAN is bound to. Another record takes a new entry.
class VlanToVniStatus : public Mdl::Entity {
    MDL_ENTITY(VlanToVniStatus, Mdl::Entity,
        (key, vlan, Bridging::VlanId),
        (param, vniStatusV2, VniStatusV2, Mdl::Ptr<VxlanController::VniStatusV2>))
};

/// The VLANs of one VTI whose VNI has a record.
class VlanToVniStatusMap : public Mdl::Entity {
    MDL_ENTITY(VlanToVniStatusMap, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (children, entry, Entry, Bridging::VlanId, VlanToVniStatus))
};

inline Mdl::Ptr<VlanToVniStatusMap> vlanToVniStatusMapFactory(Wirekit::IntfId vti) {
    return Mdl::create<VlanToVniStatusMap>(vti);
}

}  // namespace Vxlan
