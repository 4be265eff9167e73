/*
 * Assigns interfaces to VRFs by name. The IPv4 and IPv6 interface settings point to the Config
 * entry here instead of keeping a VRF of their own.
 */
#pragma once

#include "platform/mdl/Mdl.h"
#include "platform/wirekit/IntfId.h"

// clang-format off
namespace L3 {

// The limit counts bytes, not characters, so multi-byte text reaches it sooner.
struct VrfNameLimit {
    static constexpr std::size_t maxBytes = 100;
    static constexpr char const* error = "VrfName::bytes > 100 not allowed";
};
using VrfName = Mdl::BoundedText<VrfNameLimit>;

inline constexpr char const* defaultVrf = "default";

namespace Intf {

class Config : public Mdl::Entity {
    MDL_ENTITY(Config, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (scalar, vrf, Vrf, VrfName))
};

/// The VRFs of one source's interfaces.
class ConfigDir : public Mdl::Entity {
    MDL_ENTITY(ConfigDir, Mdl::Entity,
        (children, intfConfig, IntfConfig, Wirekit::IntfId, Config))
};

}  // namespace Intf
}  // namespace L3
