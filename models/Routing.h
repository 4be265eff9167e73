#pragma once

#include "models/Vni.h"
#include "platform/wirekit/Address.h"
#include "platform/wirekit/IntfId.h"

// clang-format off
namespace Routing {

/// One above the largest 20-bit label.
inline constexpr std::uint32_t noMplsLabel = 1 << 20;

struct RouteKey {
    MDL_ORDERED_VALUE(RouteKey,
        (prefix, Wirekit::IpGenPrefix),
        (preference, std::uint8_t))
};

struct Via {
    MDL_ORDERED_VALUE(Via,
        (hop, Wirekit::IpGenAddr),
        (intf, Wirekit::IntfId),
        (mplsLabel, std::uint32_t),
        (vni, Vxlan::VniOrNone),
        (vtep, Wirekit::IpGenAddr),
        (routerMac, Wirekit::EthAddr))
};

class Route : public Mdl::Entity {
    MDL_ENTITY(Route, Mdl::Entity,
        (key, key, RouteKey),
        (param, tag, Tag, std::uint32_t),
        (map, via, Via, Via, bool))
};

class RouteList : public Mdl::Entity {
    MDL_ENTITY(RouteList, Mdl::Entity,
        (children, route, Route, RouteKey, Route))
};

/// The static routes that one source contributes to one VRF.
class RouteInput : public RouteList {
    MDL_ENTITY(RouteInput, RouteList)
};

/// First-hop redundancy: anycast gateways and virtual routers.
namespace Fhrp {

class DynAnygwConfig : public Mdl::Entity {
    MDL_ENTITY(DynAnygwConfig, Mdl::Entity,
        (scalar, virtualMac, VirtualMac, Wirekit::EthAddr))  // zero for none
};

class DynAnygwConfigError : public Mdl::Entity {
    MDL_ENTITY(DynAnygwConfigError, Mdl::Entity,
        (map, virtualMacError, VirtualMacError, Wirekit::EthAddr, Mdl::String8))
};

class VirtualRouterMacStatus : public Mdl::Entity {
    MDL_ENTITY(VirtualRouterMacStatus, Mdl::Entity,
        (scalar, anygwVirtualMac, AnygwVirtualMac, Wirekit::EthAddr))
};

class StatusV4 : public Mdl::Entity {
    MDL_ENTITY(StatusV4, Mdl::Entity,
        (map, vrIntfStatus, VrIntfStatus, Wirekit::IntfId, bool))  // interfaces with a virtual router
};

class StatusV6 : public Mdl::Entity {
    MDL_ENTITY(StatusV6, Mdl::Entity)
};

}  // namespace Fhrp
}  // namespace Routing
