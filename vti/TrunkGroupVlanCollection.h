#pragma once

#include "models/Bridging.h"

namespace Vxlan {

/// The bound VLANs that carry one trunk group. The VTIs are in the group while there are any.
class TrunkGroupVlanCollection : public Mdl::Entity {
    // clang-format off
    MDL_ENTITY(TrunkGroupVlanCollection, Mdl::Entity,
        (map, vlanSet, VlanSet, Bridging::VlanId, bool))
    // clang-format on

    Mdl::String8 const& trunkGroupName() const { return name(); }
};

}  // namespace Vxlan
