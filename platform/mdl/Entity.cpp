#include "platform/mdl/Entity.h"

#include <algorithm>

namespace Mdl {

Entity::NotifieeConst::~NotifieeConst() {
    if (entity_) entity_->detach(*this);
}

void Entity::NotifieeConst::observe(Ptr<Entity const> entity, int depth) {
    if (entity_) entity_->detach(*this);
    entity_ = std::move(entity);
    depth_ = depth;
    if (entity_) entity_->observers_.push_back(this);
}

std::optional<String8> Entity::path() const {
    auto const above = parent_ ? parent_->path() : std::nullopt;
    if (!above) return std::nullopt;
    String8 const step = collection_ ? concat(collection_, "[", keyText(), "]") : name_;
    return above->empty() ? step : concat(*above, "/", step);
}

void Entity::adopt(Entity& child, char const* collection) {
    child.parent_ = this;
    child.collection_ = collection;
}

void Entity::deliver(int depth, FunctionRef<void(NotifieeConst&)> call) const {
    Ptr<Entity const> const pin(this);
    ++deliveries_;
    // Observers that attach from here on stand beyond `count` and miss this change.
    for (std::size_t i = 0, count = observers_.size(); i < count; ++i) {
        NotifieeConst* const observer = observers_[i];
        if (observer && observer->depth_ >= depth) observer->dispatch([&] { call(*observer); });
    }
    if (--deliveries_ == 0 && std::exchange(hasGaps_, false)) std::erase(observers_, nullptr);
}

void Entity::detach(NotifieeConst const& observer) const {
    auto const place = std::find(observers_.begin(), observers_.end(), &observer);
    if (deliveries_ == 0) {
        observers_.erase(place);
    } else {
        *place = nullptr;
        hasGaps_ = true;
    }
}

}  // namespace Mdl
