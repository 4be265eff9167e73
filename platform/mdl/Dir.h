#pragma once

#include "platform/mdl/Attributes.h"

namespace Mdl {

/// A directory: named entities of any type.
class Dir : public Entity {
public:
    struct NotifieeConst : Entity::NotifieeConst {
        static constexpr int mdlDepth = 1;
        MDL_CALLBACKS_map(entityPtr, EntityPtr, Name)
    };
    using Notifiee = NotifieeConst;
    MDL_ENTRIES(Dir, entityRef, EntityPtr, Name)

    using Entity::Entity;

    EntityView<Name, Entity> entityRef() { return {entries_, this}; }
    EntityView<Name, Entity const> entityRef() const { return {entries_, this}; }
    Ptr<Entity> entityRef(Name const& name) { return entries_.get(name); }
    Ptr<Entity const> entityRef(Name const& name) const { return entries_.get(name); }

    /// The entry if it is a `T`; an entry of another type counts as absent.
    template <class T>
    Ptr<T> entityPtr(Name const& name) {
        return dynamicCast<T>(entityRef(name));
    }
    template <class T>
    Ptr<T const> entityPtr(Name const& name) const {
        return dynamicCast<T const>(entityRef(name));
    }

    /// Finds or creates an entry. One of that type is kept with its contents; one of another type
    /// is replaced, so that nothing left under the name can stop the directory's writer.
    Ptr<Entity> createEntity(Type const& type, Name const& name);
    template <class T>
    Ptr<T> createEntity(Name const& name) {
        auto entity = entityPtr<T>(name);
        if (!entity) {
            entity = create<T>(name);
            insert(entity);
        }
        return entity;
    }

    void deleteEntity(Name const& name) { removeEntry(entries_, name, &NotifieeConst::onEntityPtr); }
    void entityPtrResync() { notify(&NotifieeConst::onEntityPtrmdlImmediate); }

private:
    void insert(Ptr<Entity> const& entity);

    Children<Name, Entity> entries_;
};

}  // namespace Mdl
