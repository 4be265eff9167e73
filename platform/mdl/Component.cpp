#include "platform/mdl/Component.h"

#include "platform/mdl/Errors.h"

namespace Mdl {

void Component::retire() noexcept {
    if (retired_) return;
    retired_ = true;
    Ptr<Component> const pin(this);
    contain([this] { onRetire(); });
    for (Part* part : parts_) part->retire();
}

void Component::followInputs() {
    for (Part* part : parts_) {
        if (!retired_) part->follow();
    }
}

void Component::dispatch(FunctionRef<void()> handler) noexcept {
    for (Component const* component = this; component; component = component->owner_) {
        if (component->retired_) return;
    }
    runPinned(handler);
}

void Component::runPinned(FunctionRef<void()> handler) {
    Ptr<Component> const pin(this);
    if (owner_) {
        owner_->runPinned(handler);
    } else {
        contain(handler);
    }
}

}  // namespace Mdl
