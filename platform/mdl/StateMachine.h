#pragma once

#include "platform/mdl/ForEach.h"
#include "platform/mdl/Reactor.h"

namespace Mdl {

/// Base of a state machine, which declares its constructor arguments with `MDL_STATE_MACHINE`.
///
/// A machine hears nothing once it is retired, and before its first pass only what the filling of
/// its reactor collections sets off. So a handler tests `initialized()` only where a call can
/// really come early or late, or where the machine clears the flag itself.
class StateMachine : public Component {
public:
    /// The first pass. It runs once the inputs are watched and the reactor collections filled, and
    /// before the machine's owner stores it.
    virtual void handleInitialized() { initializedIs(true); }

    void start() {
        followInputs();
        if (!retired()) handleInitialized();
    }
};

/// Creates an entity from its name, or creates and starts a state machine.
template <class T>
Ptr<T> build(typename T::Arguments const& arguments) {
    auto object = create<T>(arguments);
    if constexpr (std::is_base_of_v<StateMachine, T>) object->start();
    return object;
}

/// One owned state machine. The machine's type may be incomplete wherever it is not used.
class Child final : public Component::Part {
public:
    using Part::Part;
    ~Child() { abandon(machine_.get()); }

    template <class Sm>
    Ptr<Sm> get() const {
        return started_ ? static_cast<Sm*>(machine_.get()) : nullptr;
    }

    /// Keeps the machine if it was built on these arguments; otherwise a new one takes its place.
    template <class Sm>
    Ptr<Sm> set(typename Sm::Arguments const& arguments) {
        Ptr<Sm> machine = static_cast<Sm*>(machine_.get());
        bool same = static_cast<bool>(machine);
        if (machine) {
            machine->mdlCompare(
                arguments, [&](char const*, auto const& given, auto const& held) { same = same && given == held; });
        }
        if (same) return machine;
        machine = create<Sm>(arguments);
        replaceWith(machine);
        return machine;
    }

    void retire() override;

private:
    void replaceWith(Ptr<StateMachine> const& machine);

    Ptr<StateMachine> machine_;
    bool started_ = false;
};

/// Owned state machines under the keys that `Sm::keyOf` finds in their arguments.
template <class Key, class Sm>
class ChildMap final : public MemberMap<Key, Sm> {
    using Base = MemberMap<Key, Sm>;

public:
    using Base::Base;

    /// Finds or creates a machine. One that exists on other arguments is refused.
    Ptr<Sm> set(typename Sm::Arguments const& arguments) {
        Key const key = Sm::keyOf(arguments);
        Ptr<Sm> machine = starting_.contains(key) ? starting_.get(key) : this->get(key);
        if (machine) {
            machine->mdlCompare(arguments, [](char const* name, auto const& given, auto const& held) {
                if (given == held) return;
                throwNameInUseException("the pointer interface", name, display(given), display(held));
            });
            return machine;
        }
        machine = create<Sm>(arguments);
        this->adopt(*machine);
        starting_.set(key, machine);
        try {
            machine->start();
        } catch (...) {
            if (!machine->retired()) erase(key);
            throw;
        }
        if (!machine->retired()) this->insert(key, *starting_.take(key));
        return machine;
    }

    void erase(Key const& key) {
        if (auto const machine = starting_.take(key)) (*machine)->retire();
        Base::erase(key);
    }

    void clear() {
        for (Key const& key : starting_.keys()) erase(key);
        Base::clear();
    }

private:
    void retire() override { clear(); }

    /// Machines in their first pass, whose writes may well come back to this collection.
    Map<Key, Ptr<Sm>> starting_;
};

}  // namespace Mdl

// clang-format off

/// Declares a state machine's constructor arguments, one row each, after the reactors they name.
///
///   (watch, x, R)      an entity observed by the reactor R, with the members of `MDL_INPUT`
///   (hold, x, Entity)  an entity that is only read or written: x()
///   (owner, x, Sm)     an uncounted pointer to a machine further up: x()
///   (value, x, Type)   x()
///   (key, x, Type)     a value that also keys the machine in its owner's `MDL_CHILDREN`
///
/// It yields `Arguments`, the constructor, and the creator `SelfIs(arguments...)`, which builds
/// the machine and runs its first pass. Attaching the inputs runs no handler.
#define MDL_STATE_MACHINE(Self, ...) \
public: \
    struct Arguments { \
        MDL_FOR_EACH(MDL_ARGUMENT_FIELD, Self, __VA_ARGS__) \
    }; \
    explicit Self(Arguments const& arguments) : Mdl::StateMachine() MDL_FOR_EACH(MDL_ARGUMENT_INIT, Self, __VA_ARGS__) {} \
    template <class... Args> \
    static Mdl::Ptr<Self> Self##Is(Args const&... args) { \
        return Mdl::build<Self>({args...}); \
    } \
    template <class Compare> \
    void mdlCompare(Arguments const& given, Compare const& compare) const { \
        MDL_FOR_EACH(MDL_ARGUMENT_COMPARE, Self, __VA_ARGS__) \
    } \
    MDL_FOR_EACH(MDL_ARGUMENT_MEMBERS, Self, __VA_ARGS__) \
public:

#define MDL_ARGUMENT_FIELD(Self, kind, x, T) MDL_ARGUMENT_TYPE_##kind(T) x;
#define MDL_ARGUMENT_INIT(Self, kind, x, T) , x##_(MDL_ARGUMENT_OWNER_##kind arguments.x)
#define MDL_ARGUMENT_COMPARE(Self, kind, x, T) compare(#x, given.x, x());
#define MDL_ARGUMENT_MEMBERS(Self, kind, x, T) MDL_ARGUMENT_MEMBERS_##kind(x, T)

#define MDL_ARGUMENT_TYPE_value(Type) Type
#define MDL_ARGUMENT_OWNER_value
#define MDL_ARGUMENT_MEMBERS_value(x, Type) \
private: \
    Type const x##_; \
public: \
    Type const& x() const { return x##_; }

#define MDL_ARGUMENT_TYPE_key(Type) Type
#define MDL_ARGUMENT_OWNER_key
#define MDL_ARGUMENT_MEMBERS_key(x, Type) \
    MDL_ARGUMENT_MEMBERS_value(x, Type) \
    static Type keyOf(Arguments const& arguments) { return arguments.x; }

#define MDL_ARGUMENT_TYPE_hold(E) Mdl::Ptr<E>
#define MDL_ARGUMENT_OWNER_hold
#define MDL_ARGUMENT_MEMBERS_hold(x, E) MDL_ARGUMENT_MEMBERS_value(x, Mdl::Ptr<E>)

#define MDL_ARGUMENT_TYPE_owner(Sm) Sm*
#define MDL_ARGUMENT_OWNER_owner
#define MDL_ARGUMENT_MEMBERS_owner(x, Sm) MDL_ARGUMENT_MEMBERS_value(x, Sm*)

#define MDL_ARGUMENT_TYPE_watch(R) Mdl::Ptr<typename R::Notifier>
#define MDL_ARGUMENT_OWNER_watch *this,
#define MDL_ARGUMENT_MEMBERS_watch(x, R) \
private: \
    Mdl::Input<R> x##_; \
    MDL_INPUT_MEMBERS(x, R)

/// One owned state machine: x(), xDel(), and xIs(arguments...), which keeps a machine that was
/// built on the same arguments and replaces any other.
#define MDL_CHILD(x, Sm) \
private: \
    Mdl::Child x##_{*this}; \
public: \
    template <class T = Sm> \
    Mdl::Ptr<T> x() const { return x##_.template get<T>(); } \
    template <class T = Sm, class... Args> \
    Mdl::Ptr<T> x##Is(Args const&... args) { return x##_.template set<T>({args...}); } \
    void x##Del() { x##_.retire(); }

/// Owned state machines by key: x(), x(key), xDel(key), xDelAll(), and xIs(arguments...), which
/// finds or creates one and raises the name-in-use exception when the key's machine differs.
#define MDL_CHILDREN(x, Key, Sm) \
private: \
    Mdl::ChildMap<Key, Sm> x##_{*this}; \
    MDL_MEMBER_MAP_ACCESSORS(x, Key, Sm) \
    template <class... Args> \
    Mdl::Ptr<Sm> x##Is(Args const&... args) { return x##_.set({args...}); }

/// A value of a component's own, which notifies nobody: x(), xIs(value).
#define MDL_FIELD(x, Type, ...) \
private: \
    Type x##_{__VA_ARGS__}; \
public: \
    Type const& x() const { return x##_; } \
    void x##Is(Type const& value) { x##_ = value; }

#define MDL_COLLECTION_MEMBERS(x, Key, Value) \
private: \
    Mdl::Map<Key, Value> x##_; \
public: \
    Mdl::View<Key, Value> x() const { return {x##_, nullptr}; } \
    Value x(Key const& key) const { return x##_.get(key); } \
    void x##Del(Key const& key) { x##_.erase(key); } \
    void x##DelAll() { x##_.clear(); }

/// A collection of a component's own, which notifies nobody: x(), x(key), xIs(key, value),
/// xDel(key), xDelAll().
#define MDL_COLLECTION(x, Key, Value) \
    MDL_COLLECTION_MEMBERS(x, Key, Value) \
    void x##Is(Key const& key, Value const& value) { x##_.set(key, value); }

/// The same for objects constructed from their key: xIs(key) finds or creates one.
#define MDL_OBJECTS(x, Key, Object) \
    MDL_COLLECTION_MEMBERS(x, Key, Mdl::Ptr<Object>) \
    Mdl::Ptr<Object> x##Is(Key const& key) { \
        if (!x##_.contains(key)) x##_.set(key, Mdl::create<Object>(key)); \
        return x##_.get(key); \
    }
