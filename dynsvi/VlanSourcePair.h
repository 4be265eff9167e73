#pragma once

#include "models/Bridging.h"

namespace Vxlan {

/// A VLAN and the source that uses it. The agent offers the type, with its text form, and keeps none.
struct VlanSourcePair {
    // clang-format off
    MDL_VALUE(VlanSourcePair,
        (vlan, Bridging::VlanIdOrNone),
        (source, Mdl::String8))
    // clang-format on
};

}  // namespace Vxlan
