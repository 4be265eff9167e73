#include "platform/hubstore/EntityManager.h"

#include "platform/mdl/Type.h"

namespace Hubstore {
namespace {

struct Root : Mdl::Dir {
    std::optional<Mdl::String8> path() const override { return ""; }
};

std::vector<Mdl::Name> namesIn(std::string_view path) {
    std::vector<Mdl::Name> names;
    while (!path.empty()) {
        auto const length = std::min(path.find('/'), path.size());
        names.emplace_back(path.substr(0, length));
        path.remove_prefix(std::min(length + 1, path.size()));
    }
    return names;
}

}  // namespace

void MountGroup::doMount(Mount const& mount) {
    MDL_ASSERT(!closed_);
    mounts_.push_back(mount);
    Mdl::String8 path = mount.path;
    std::erase(path, '*');
    if (!entityManager_.mount(path, mount.typeName)) fail();
}

void MountGroup::complete() {
    MDL_ASSERT(closed_);
    mounter_.doMountsComplete(status_, &entityManager_);
}

EntityManager::EntityManager() : root_(Mdl::create<Root>()) {}

Mdl::Ptr<MountGroup> EntityManager::getMountGroup(Mounter* mounter) {
    if (!groups_.contains(mounter)) groups_.set(mounter, Mdl::create<MountGroup>(*this, *mounter));
    return groups_.get(mounter);
}

Mdl::Ptr<Mdl::Entity> EntityManager::mount(std::string_view path, std::string_view typeName) {
    Mdl::Type const* const type = Mdl::findType(typeName);
    auto const names = namesIn(path);
    if (!type || !type->isModel || names.empty()) return nullptr;

    auto dir = root_;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        dir = dir->createEntity<Mdl::Dir>(names[i]);
        holdingMounts_.insert(dir.get());
    }
    auto entity = dir->createEntity(*type, names.back());
    holdingMounts_.insert(entity.get());
    mounted_.insert(entity.get());
    return entity;
}

Mdl::Ptr<Mdl::Entity> EntityManager::find(std::string_view path) const {
    Mdl::Ptr<Mdl::Entity> entity = root_;
    for (Mdl::Name const& name : namesIn(path)) {
        auto const dir = Mdl::dynamicCast<Mdl::Dir>(entity);
        if (!dir) return nullptr;
        entity = dir->entityRef(name);
    }
    return entity;
}

}  // namespace Hubstore
