#pragma once

#include "platform/mdl/Mdl.h"
#include "platform/wirekit/IntfId.h"

// clang-format off
namespace Acl {

enum class AclType : std::uint32_t { ip = 0 };
enum class Direction : std::uint32_t { in = 0 };

class AclIntf : public Mdl::Entity {
    MDL_ENTITY(AclIntf, Mdl::Entity,
        (key, direction, Direction),
        (map, intf, Intf, Wirekit::IntfId, Mdl::String8))  // the name of the interface's access list
};

class IntfTypeConfig : public Mdl::Entity {
    MDL_ENTITY(IntfTypeConfig, Mdl::Entity,
        (key, type, AclType),
        (children, aclIntf, AclIntf, Direction, AclIntf))
};

/// The access lists that one source applies to interfaces.
class IntfConfig : public Mdl::Entity {
    MDL_ENTITY(IntfConfig, Mdl::Entity,
        (children, intfTypeConfig, IntfTypeConfig, AclType, IntfTypeConfig))

    explicit IntfConfig(Mdl::Name name) : Entity(std::move(name)) {
        intfTypeConfigIs(AclType::ip)->aclIntfIs(Direction::in);
    }
};

}  // namespace Acl
