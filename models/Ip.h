/*
 * Keeps the IPv4 settings asked for apart from the addresses in force, both by interface. The VRF
 * is not stored with the addresses: l3Config points to the L3 entry that names it. Refused
 * settings are reported by interface as text.
 */
#pragma once

#include "models/L3.h"
#include "platform/wirekit/Address.h"

// clang-format off
namespace Ip {

// Each primary address is a scalar and its secondaries are the keys of a map, once for ordinary
// and once for virtual addresses.
class IpIntfConfig : public Mdl::Entity {
    MDL_ENTITY(IpIntfConfig, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (scalar, addrWithMask, AddrWithMask, Wirekit::IpAddrWithMask),
        (map, secondaryWithMask, SecondaryWithMask, Wirekit::IpAddrWithMask, bool),
        (scalar, virtualAddrWithMask, VirtualAddrWithMask, Wirekit::IpAddrWithMask),
        (map, virtualSecondaryWithMask, VirtualSecondaryWithMask, Wirekit::IpAddrWithMask, bool),
        (scalar, l3Config, L3Config, Mdl::Ptr<L3::Intf::Config const>),
        (scalar, forceDpRoutingEnabled, ForceDpRoutingEnabled, bool),  // route even without an address
        (scalar, noArp, NoArp, bool),
        (scalar, configSource, ConfigSource, Mdl::String8))
};

/// The IPv4 configuration of one source's interfaces.
class Config : public Mdl::Entity {
    MDL_ENTITY(Config, Mdl::Entity,
        (children, ipIntfConfig, IpIntfConfig, Wirekit::IntfId, IpIntfConfig))
};

/// Why some of one source's configuration was refused.
class IpConfigError : public Mdl::Entity {
    MDL_ENTITY(IpConfigError, Mdl::Entity,
        (map, ipIntfConfigError, IpIntfConfigError, Wirekit::IntfId, Mdl::String8))
};

// There is one set of active addresses, not one for each kind, so a reader needs useVirtualAddr to
// tell which kind it sees.
class IpIntfStatus : public Mdl::Entity {
    MDL_ENTITY(IpIntfStatus, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (scalar, activeAddrWithMask, ActiveAddrWithMask, Wirekit::IpAddrWithMask),
        (map, activeSecondaryWithMask, ActiveSecondaryWithMask, Wirekit::IpAddrWithMask, bool),
        (scalar, useVirtualAddr, UseVirtualAddr, bool))  // the active address is an anycast gateway's
};

class Status : public Mdl::Entity {
    MDL_ENTITY(Status, Mdl::Entity,
        (children, ipIntfStatus, IpIntfStatus, Wirekit::IntfId, IpIntfStatus))
};

}  // namespace Ip
