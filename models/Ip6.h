/*
 * Holds IPv6 settings by interface, with all addresses in one table instead of the primary and
 * secondary split of the IPv4 model.
 */
#pragma once

#include "models/L3.h"
#include "platform/wirekit/Address.h"

// clang-format off
namespace Ip6 {

// A table row whose only field is also its key, so an interface holds an address with a given mask
// at most once.
struct AddressInfo {
    MDL_VALUE(AddressInfo,
        (address, Wirekit::IpGenAddrWithMask))
};

class IntfConfig : public Mdl::Entity {
    MDL_ENTITY(IntfConfig, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (scalar, enable, Enable, bool),
        (table, addr, Addr, Wirekit::IpGenAddrWithMask, AddressInfo, address),
        (scalar, l3Config, L3Config, Mdl::Ptr<L3::Intf::Config const>),
        (scalar, forceDpRoutingEnabled, ForceDpRoutingEnabled, bool),  // route even without an address
        (scalar, noArp, NoArp, bool),
        (scalar, configSource, ConfigSource, Mdl::String8))
};

/// The IPv6 configuration of one source's interfaces.
class Config : public Mdl::Entity {
    MDL_ENTITY(Config, Mdl::Entity,
        (children, intf, Intf, Wirekit::IntfId, IntfConfig))
};

}  // namespace Ip6
