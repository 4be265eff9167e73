#pragma once

#include "models/Mlag.h"
#include "models/Vxlan.h"

namespace Vxlan {

namespace OvAgent {
class OvAgent;
}

/// The dynamic SVI manager.
class DynSviSm : public Mdl::StateMachine {
    // clang-format off
    MDL_STATE_MACHINE(DynSviSm,
        (owner, overlayAgentSm, OvAgent::OvAgent),
        (hold, bfdVniConfig, VniSviConfig const),
        (hold, vxlanStatusDir, VxlanStatusDir const),
        (hold, bridgingConfig, Bridging::Config const),
        (hold, mlagConfig, Mlag::Config const),
        (hold, mlagStatus, Mlag::Status const),
        (hold, vtiStatusDir, VtiStatusDir const),
        (hold, mlagVxlanStatus, Mlag::VxlanStatus const),
        (hold, pendingVniMap, PendingVniMap),
        (hold, dynVlanIntfDir, Mdl::Dir),
        (hold, dynIpConfigDir, Mdl::Dir),
        (hold, dynIp6ConfigDir, Mdl::Dir),
        (hold, dynL3ConfigDir, Mdl::Dir),
        (hold, dynVlanIdSetDir, Mdl::Dir),
        (hold, dynAllowedVlansDir, Mdl::Dir),
        (hold, evpnCliVniConfig, VniSviConfig const),
        (hold, evpnRibVniConfig, VniSviConfig const),
        (hold, dynVniConfigErr, VniError),
        (hold, internalVlanConfigDir, Bridging::InternalVlanConfigDir),
        (hold, dynVlanToVniMap, DynVlanToVniMap),
        (value, maxFrameSizeWithoutL2Encapsulation, std::uint32_t))
    // clang-format on
};

}  // namespace Vxlan
