/*
 * Turns a VniSource into its text.
 */
#include "models/Vni.h"

#include <array>

namespace Vxlan {

Mdl::String8 stringValue(VniSource source) {
    // Indexed by the enum's value, so the order must follow VniSource: evpnCli is 3 and gives
    // "evpncli".
    static constexpr std::array texts{"bfd", "lr", "uplink", "evpncli", "evpnrib", "evpn"};
    return texts.at(static_cast<std::size_t>(source));
}

}  // namespace Vxlan
