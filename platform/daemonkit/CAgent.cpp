#include "platform/daemonkit/CAgent.h"

#include "platform/mdl/Type.h"

namespace Daemonkit {

Mdl::Ptr<CAgent> launch(std::string_view typeName, Mdl::Name const& name) {
    Mdl::Type const* const type = Mdl::findType(typeName);
    auto agent = type ? Mdl::dynamicCast<CAgent>(type->factory(name)) : nullptr;
    if (!agent) Mdl::throwRangeException(Mdl::concat("no agent type ", typeName, " is registered"));
    agent->entityManagerIs(Mdl::create<Hubstore::EntityManager>());
    agent->doInit();
    return agent;
}

}  // namespace Daemonkit
