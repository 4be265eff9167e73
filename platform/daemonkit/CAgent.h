#pragma once

#include "platform/hubstore/EntityManager.h"

namespace Daemonkit {

/// Base of an agent. The framework creates it through its type's factory, gives it the database,
/// and calls `doInit` and then, once the mounts are complete, `doMountsComplete`.
class CAgent : public Hubstore::Mounter {
    // clang-format off
    MDL_ENTITY(CAgent, Hubstore::Mounter,
        (local, entityManager, Mdl::Ptr<Hubstore::EntityManager>))
    // clang-format on

    virtual void doInit() = 0;
};

/// Creates an agent on a database of its own and runs its `doInit`. A name that is no agent's
/// type raises the range exception.
Mdl::Ptr<CAgent> launch(std::string_view typeName, Mdl::Name const& name);

/// The group in which the agent requested its mounts.
inline Mdl::Ptr<Hubstore::MountGroup> mountGroupOf(CAgent& agent) {
    return agent.entityManager()->getMountGroup(&agent);
}

}  // namespace Daemonkit
