#pragma once

#include "models/Vxlan.h"

namespace Vxlan {

/// One VTI's bindings as an entity of their own. The agent offers the type and creates none.
class VlanToVniMap : public Mdl::Entity {
    // clang-format off
    MDL_ENTITY(VlanToVniMap, Mdl::Entity,
        (param, intfId, IntfId, Wirekit::IntfId),
        (map, map, Map, Bridging::VlanId, VniSourcePair))
    // clang-format on

    VlanToVniMap(Mdl::Name name, Wirekit::IntfId vti) : Entity(std::move(name)), intfId_(vti) {}
};

}  // namespace Vxlan
