#include "platform/mdl/Dir.h"

#include "platform/mdl/Reflection.h"

namespace Mdl {

MDL_REGISTER_MODELS(Dir);

Ptr<Entity> Dir::createEntity(Type const& type, Name const& name) {
    auto entity = entityRef(name);
    if (!entity || !type.isInstance(*entity)) {
        entity = dynamicCast<Entity>(type.factory(name));
        insert(entity);
    }
    return entity;
}

void Dir::insert(Ptr<Entity> const& entity) {
    Ptr<Dir> const pin(this);
    deleteEntity(entity->name());
    adopt(*entity, nullptr);
    entries_.set(entity->name(), entity);
    notify(&NotifieeConst::onEntityPtr, entity->name());
}

}  // namespace Mdl
