#pragma once

#include <tuple>

#include "models/Vni.h"

namespace Vxlan {

/// A candidate for the binding of a VLAN. The least candidate is the best.
struct VniSourcePort {
    enum class Priority : std::uint32_t { configured = 0, controller = 1, dynamicSvi = 2 };

    // clang-format off
    MDL_VALUE(VniSourcePort,
        (vni, VniOrNone),
        (source, Mdl::String8),  // empty for a static binding
        (port, Mdl::String8),    // of a controller's binding, as the controller spells it
        (priority, Priority))
    // clang-format on

    bool operator<(VniSourcePort const& other) const {
        return std::tie(priority, source, port, vni) < std::tie(other.priority, other.source, other.port, other.vni);
    }
};

}  // namespace Vxlan
