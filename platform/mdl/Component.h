#pragma once

#include <vector>

#include "platform/mdl/FunctionRef.h"
#include "platform/mdl/Ptr.h"

namespace Mdl {

class Entity;

/// A node in the tree of state machines and reactors.
///
/// A component's life ends in two steps. It is retired when its owner drops it: it and everything
/// under it fall silent, its `onRetire` runs, and then its parts are retired in declaration order.
/// It is destroyed when the last reference goes, which is never under a running handler.
class Component : public PtrInterface {
public:
    /// A member that holds other components: an input, a child, a collection of either.
    class Part {
    public:
        explicit Part(Component& owner) : owner_(&owner) { owner.parts_.push_back(this); }
        /// A part of an entity, which has to retire it itself.
        explicit Part(Entity&) {}
        Part(Part const&) = delete;
        Part& operator=(Part const&) = delete;

    protected:
        ~Part() = default;

        /// Catches up with the owner's inputs: at its start, and after one was re-pointed.
        virtual void follow() {}
        virtual void retire() = 0;

        Component* owner() const { return owner_; }
        void adopt(Component& member) const { member.owner_ = owner_; }
        /// Silences a member for good without running its hooks, when its owner is no longer whole.
        static void abandon(Component* member) {
            if (member) member->retired_ = true;
        }

    private:
        friend class Component;
        Component* owner_ = nullptr;
    };

    bool initialized() const { return initialized_; }
    void initializedIs(bool value) { initialized_ = value; }

    bool retired() const { return retired_; }
    void retire() noexcept;
    void followInputs();

    /// Runs a handler unless this component or an owner is retired. All of them stay alive until
    /// it returns, and an exception ends here.
    void dispatch(FunctionRef<void()> handler) noexcept;

protected:
    /// Undoes what the component wrote. Its inputs, its parts and its owner are still there.
    virtual void onRetire() {}

private:
    void onZeroReferences() noexcept final { retire(); }
    void runPinned(FunctionRef<void()> handler);

    /// Valid while this component is not retired.
    Component* owner_ = nullptr;
    std::vector<Part*> parts_;
    bool initialized_ = false;
    bool retired_ = false;
};

}  // namespace Mdl
