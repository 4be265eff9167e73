#pragma once

#include "models/L3.h"

// clang-format off
namespace Roux {

/// Tells routing through which interface each VRF reaches its layer-3 VNI.
class VrfToIntfMap : public Mdl::Entity {
    MDL_ENTITY(VrfToIntfMap, Mdl::Entity,
        (map, injectIntf, InjectIntf, L3::VrfName, Wirekit::IntfId))
};

}  // namespace Roux
