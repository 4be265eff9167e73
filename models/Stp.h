#pragma once

#include "platform/mdl/Mdl.h"

// clang-format off
namespace Stp {

enum class PortMode : std::uint32_t { normal = 0, alwaysForwarding = 1 };

/// Ports that spanning tree is to treat specially, by interface name.
class PortModeConfig : public Mdl::Entity {
    MDL_ENTITY(PortModeConfig, Mdl::Entity,
        (map, portMode, PortMode, Mdl::String8, PortMode))
};

}  // namespace Stp
