#pragma once

// The VXLAN library's value types that other libraries use too.

#include "platform/mdl/Mdl.h"

// clang-format off
namespace Vxlan {

struct VniRange {
    using Rep = std::uint32_t;
    using Family = VniRange;
    static constexpr Rep min = 0, max = 0xffffff, initial = 0;
    static constexpr char const* error = "Vni::value < Vni::min or > Vni::max not allowed";
};
/// A VXLAN network identifier: 24 bits, of which 0 is a value like any other.
using Vni = Mdl::Bounded<VniRange>;

struct VniOrNoneRange : VniRange {
    static constexpr Rep none = VniRange::max + 1, max = none, initial = none;
    static constexpr char const* error = "VniOrNone::value < 0 or > 16777216 not allowed";
};
using VniOrNone = Mdl::Bounded<VniOrNoneRange>;

/// Who asks for a dynamic VLAN. `evpn` stands for both EVPN tables.
enum class VniSource : std::uint32_t { bfd, lr, uplink, evpnCli, evpnRib, evpn };

/// Names the source's request table, its dynamic inputs and its trunk group.
Mdl::String8 stringValue(VniSource);

/// What a VLAN is bound to, and by whom. The default is no binding; a static one has no source.
struct VniSourcePair {
    MDL_VALUE(VniSourcePair,
        (vni, VniOrNone),
        (source, Mdl::String8))
};

}  // namespace Vxlan
