#pragma once

#include <set>
#include <vector>

#include "platform/mdl/Dir.h"

namespace Hubstore {

enum MountStatus { mountFailure_ = 3, mountSuccess_ = 4 };

/// A request for the entity at a path. The mode ("r" to read, "w" to write, then flags) is kept
/// as given. A "*" in the path is a wildcard over other agents' inputs; it matches the empty text.
struct Mount {
    Mdl::String8 path;
    Mdl::String8 typeName;
    Mdl::String8 mode;

    bool operator==(Mount const&) const = default;
};

class EntityManager;

/// An entity that requests mounts and hears when they are complete.
class Mounter : public Mdl::Entity {
public:
    using Entity::Entity;
    virtual void doMountsComplete(MountStatus, Mdl::Ptr<EntityManager> const&) = 0;
};

/// Mounts that complete together.
class MountGroup : public Mdl::PtrInterface {
public:
    MountGroup(EntityManager& entityManager, Mounter& mounter) : entityManager_(entityManager), mounter_(mounter) {}

    /// The entity exists from here on. A type that nobody has registered fails the group.
    void doMount(Mount const&);
    /// No further mounts follow. The database is in this process, so there is never anything to
    /// block on or to time out.
    void doClose(bool /*blocking*/, Mdl::String8 const& /*description*/, double /*timeout*/) { closed_ = true; }

    std::vector<Mount> const& mounts() const { return mounts_; }
    bool closed() const { return closed_; }

    /// Makes the group complete with a failure.
    void fail() { status_ = mountFailure_; }
    /// Calls the mounter's `doMountsComplete`. The group must be closed.
    void complete();

private:
    EntityManager& entityManager_;
    Mounter& mounter_;
    std::vector<Mount> mounts_;
    MountStatus status_ = mountSuccess_;
    bool closed_ = false;
};

/// The state database: a tree of directories and entities. Paths may end in a slash.
class EntityManager : public Mdl::PtrInterface {
public:
    EntityManager();

    Mdl::Ptr<Mdl::Dir> const& root() const { return root_; }

    /// The mounter's group, created on first use. The mounter must outlive the group's completion.
    Mdl::Ptr<MountGroup> getMountGroup(Mounter* mounter);

    /// The entity at `path`; null when there is none or it is no `T`.
    template <class T = Mdl::Entity>
    Mdl::Ptr<T> getEntity(std::string_view path) const {
        return Mdl::dynamicCast<T>(find(path));
    }

    /// Finds or creates the entity at `path` and the directories above it, and marks it mounted.
    /// Null when no model has that type name.
    Mdl::Ptr<Mdl::Entity> mount(std::string_view path, std::string_view typeName);

    bool isMounted(Mdl::Entity const& entity) const { return mounted_.contains(&entity); }
    /// Whether the entity is mounted or is a directory above one that is.
    bool holdsMount(Mdl::Entity const& entity) const { return holdingMounts_.contains(&entity); }

private:
    Mdl::Ptr<Mdl::Entity> find(std::string_view path) const;

    Mdl::Ptr<Mdl::Dir> root_;
    Mdl::Map<Mounter*, Mdl::Ptr<MountGroup>> groups_;
    std::set<Mdl::Entity const*> mounted_;
    std::set<Mdl::Entity const*> holdingMounts_;
};

}  // namespace Hubstore
