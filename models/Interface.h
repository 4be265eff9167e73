/*
 * Models interfaces as separate configuration and status entities, keyed by interface id. A status
 * carries a read-only pointer to its configuration, so a reader can get from the state in force to
 * the settings asked for, but cannot change them from there. The Ethernet and VLAN kinds extend
 * the common types, and directories hold them by interface.
 */
#pragma once

#include "platform/mdl/Mdl.h"
#include "platform/wirekit/IntfId.h"

// clang-format off
namespace Interface {

// The numbers do not match those of LinkStatus: up is 1 here but 2 there, so a cast between the
// two would turn up into down.
enum class IntfOperStatus : std::uint32_t { unknown = 0, up = 1, down = 2 };
enum class LinkStatus : std::uint32_t { unknown = 0, down = 1, up = 2 };

class IntfConfig : public Mdl::Entity {
    MDL_ENTITY(IntfConfig, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (scalar, enabledStateLocal, EnabledStateLocal, bool, true),  // false while shut down
        (scalar, mtu, Mtu, std::uint32_t))

    bool enabled() const { return enabledStateLocal(); }
};

class EthIntfConfig : public IntfConfig {
    MDL_ENTITY(EthIntfConfig, IntfConfig)
};

class VlanIntfConfig : public IntfConfig {
    MDL_ENTITY(VlanIntfConfig, IntfConfig)
};

/// The VLAN interfaces that one source asks for.
class VlanIntfConfigDir : public Mdl::Entity {
    MDL_ENTITY(VlanIntfConfigDir, Mdl::Entity,
        (children, intfConfig, IntfConfig, Wirekit::IntfId, VlanIntfConfig))
};

/// Why some of one source's VLAN interfaces could not be created.
class VlanIntfConfigErrorDir : public Mdl::Entity {
    MDL_ENTITY(VlanIntfConfigErrorDir, Mdl::Entity,
        (map, vlanIntfConfigError, VlanIntfConfigError, Wirekit::IntfId, Mdl::String8))
};

class IntfStatus : public Mdl::Entity {
    // A new status starts as down, not as the enum's zero value, unknown.
    MDL_ENTITY(IntfStatus, Mdl::Entity,
        (key, intfId, Wirekit::IntfId),
        (param, intfConfig, IntfConfig, Mdl::Ptr<Interface::IntfConfig const>),
        (param, genId, GenId, std::uint32_t),  // the directory's marker at the status's creation
        (scalar, operStatus, OperStatus, IntfOperStatus, IntfOperStatus::down))
};

class EthIntfStatus : public IntfStatus {
    MDL_ENTITY(EthIntfStatus, IntfStatus,
        (scalar, linkStatus, LinkStatus, Interface::LinkStatus, Interface::LinkStatus::down))
};

// Holds no statuses itself; a derived directory adds its own children, as Vxlan::VtiStatusDir
// does.
class IntfStatusDirBase : public Mdl::Entity {
    MDL_ENTITY(IntfStatusDirBase, Mdl::Entity,
        (scalar, genIdMarker, GenIdMarker, std::uint32_t),
        (scalar, counterDirPath, CounterDirPath, Mdl::String8),
        (scalar, dropCounterDirPath, DropCounterDirPath, Mdl::String8))
};

class LoopbackIntfStatusDir : public IntfStatusDirBase {
    MDL_ENTITY(LoopbackIntfStatusDir, IntfStatusDirBase)
};

}  // namespace Interface
