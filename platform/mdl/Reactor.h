#pragma once

#include <functional>
#include <type_traits>

#include "platform/mdl/Entity.h"

namespace Mdl {

/// Observes one entity, an `E`, on behalf of its owner, a state machine or another reactor.
///
/// A reactor overrides the callbacks of the attributes that it cares about, and any of three
/// hooks: `onAttach`, `onNotifier` and `onRetire`. It hears nothing once it is retired.
template <class E, class Sm>
class Reactor : public std::remove_const_t<E>::NotifieeConst {
public:
    using Notifier = E;
    using Owner = Sm;

    /// The observed entity. It stays readable after it has left its collection.
    Ptr<E> notifier() const { return static_cast<E*>(const_cast<Entity*>(this->observed())); }
    Sm& sm() const { return *sm_; }

    /// The reactor has just entered a collection of reactors.
    virtual void onAttach() {}
    /// A setter has pointed the reactor at another entity.
    virtual void onNotifier() {}

    /// Starts to observe `entity` and runs no hook.
    void attach(Sm& sm, Ptr<E> const& entity) {
        sm_ = &sm;
        this->observe(entity, Reactor::mdlDepth);
    }

private:
    Sm* sm_ = nullptr;
};

/// One watched input: an entity and the reactor `R` on it. A null input has no reactor.
template <class R>
class Input final : public Component::Part {
public:
    using Notifier = Ptr<typename R::Notifier>;

    explicit Input(typename R::Owner& sm, Notifier const& entity = nullptr) : Part(sm), sm_(sm) { point(entity); }
    ~Input() { abandon(reactor_.get()); }

    Notifier get() const { return reactor_ ? reactor_->notifier() : nullptr; }
    Ptr<R> reactor() const { return reactor_; }

    /// Re-points the input without running a handler. Returns whether it has a new entity.
    bool attach(Notifier const& entity) {
        if (entity == get()) return false;
        point(entity);
        owner()->followInputs();
        return static_cast<bool>(entity);
    }

    void set(Notifier const& entity) {
        if (!attach(entity)) return;
        if (auto const reactor = reactor_) reactor->onNotifier();
    }

private:
    void point(Notifier const& entity) {
        if (!entity) {
            if (auto const old = std::exchange(reactor_, nullptr)) old->retire();
            return;
        }
        if (!reactor_) {
            reactor_ = create<R>();
            adopt(*reactor_);
        }
        reactor_->attach(sm_, entity);
    }

    void follow() override {
        if (auto const reactor = reactor_) reactor->followInputs();
    }
    void retire() override {
        if (reactor_) reactor_->retire();
    }

    typename R::Owner& sm_;
    Ptr<R> reactor_;
};

/// The keyed members of a component. One that is removed is retired after it has left.
template <class Key, class Member>
class MemberMap : public Component::Part {
public:
    using Part::Part;

    View<Key, Ptr<Member>> all() const { return {members_, nullptr}; }
    Ptr<Member> get(Key const& key) const { return members_.get(key); }

    void erase(Key const& key) {
        if (auto const member = members_.take(key)) (*member)->retire();
    }
    void clear() {
        for (Key const& key : members_.keys()) erase(key);
    }

protected:
    ~MemberMap() {
        for (auto const& [key, member] : members_) abandon(member.get());
    }

    void insert(Key const& key, Ptr<Member> const& member) { members_.set(key, member); }
    void retire() override { clear(); }

private:
    Map<Key, Ptr<Member>> members_;
};

template <class R>
using ReactorKey = decltype(std::declval<typename R::Notifier&>().fwkKey());

/// Reactors under the keys of the entities that they observe.
template <class R>
class ReactorMap : public MemberMap<ReactorKey<R>, R> {
public:
    ReactorMap(typename R::Owner& sm, char const* name) : MemberMap<ReactorKey<R>, R>(sm), sm_(sm), name_(name) {}

    /// Gives `entity` its reactor: a new one, or the one of its key, re-pointed.
    Ptr<R> set(Ptr<typename R::Notifier> const& entity) {
        if (!entity) {
            throwRangeException(concat("null _", name_, " parameter to mutator for ", typeName(typeid(sm_)),
                                       "::", name_, " not allowed"));
        }
        Ptr<R> reactor = this->get(entity->fwkKey());
        bool const isNew = !reactor;
        if (isNew) {
            reactor = create<R>();
            this->adopt(*reactor);
            this->insert(entity->fwkKey(), reactor);
        } else if (reactor->notifier() == entity) {
            return reactor;
        }
        reactor->attach(sm_, entity);
        reactor->followInputs();
        reactor->dispatch([&] { isNew ? reactor->onAttach() : reactor->onNotifier(); });
        return reactor;
    }

private:
    typename R::Owner& sm_;
    char const* name_;
};

/// Keeps one reactor per entry of a collection of entities, which `Entries` names. An entry that
/// is not of the reactor's type counts as absent.
template <class R, class Entries>
class FollowingReactorMap final : public ReactorMap<R> {
    using Key = ReactorKey<R>;
    using Source = std::conditional_t<std::is_const_v<typename R::Notifier>, typename Entries::Source const,
                                      typename Entries::Source>;

public:
    FollowingReactorMap(typename R::Owner& sm, char const* name, std::function<Ptr<Source>()> input)
        : ReactorMap<R>(sm, name), input_(std::move(input)) {
        follower_->map = this;
        this->adopt(*follower_);
    }
    ~FollowingReactorMap() { this->abandon(follower_.get()); }

private:
    struct Follower final : Entries {
        using Entries::observe;
        void changed(Key const& key) override { map->update(key); }
        void changedAll() override { map->updateAll(); }
        FollowingReactorMap* map = nullptr;
    };

    void follow() override {
        auto const source = input_();
        if (source == source_) return;
        source_ = source;
        follower_->observe(source, Entries::mdlDepth);
        updateAll();
    }

    Ptr<typename R::Notifier> entry(Key const& key) const {
        return source_ ? dynamicCast<typename R::Notifier>(Entries::lookUp(*source_, key)) : nullptr;
    }

    void update(Key const& key) {
        if (this->owner()->retired()) return;
        if (auto const entity = entry(key)) {
            this->set(entity);
        } else {
            this->erase(key);
        }
    }

    void updateAll() {
        if (source_) {
            for (Key const& key : Entries::lookUp(*source_).keys()) update(key);
        }
        for (Key const& key : this->all().keys()) update(key);
    }

    std::function<Ptr<Source>()> input_;
    Ptr<Source> source_;
    Ptr<Follower> follower_ = create<Follower>();
};

}  // namespace Mdl

// The declarations below stand in a state machine or a reactor, after the reactor class that they
// name. Like `MDL_ENTITY`, each leaves the class in a public section.

// clang-format off

#define MDL_INPUT_MEMBERS(x, R) \
public: \
    Mdl::Ptr<typename R::Notifier> x() const { return x##_.get(); } \
    Mdl::Ptr<R> x##Reactor() const { return x##_.reactor(); } \
    void x##Is(Mdl::Ptr<typename R::Notifier> const& entity) { x##_.set(entity); } \
    void x##Attach(Mdl::Ptr<typename R::Notifier> const& entity) { x##_.attach(entity); } \
    void x##Del() { x##_.set(nullptr); }

/// A watched input that is set after construction: x(), xReactor(), xDel(), and two setters.
/// Given another entity, xIs(entity) runs the reactor's `onNotifier`; xAttach(entity) does not.
#define MDL_INPUT(x, R) \
private: \
    Mdl::Input<R> x##_{*this}; \
    MDL_INPUT_MEMBERS(x, R)

#define MDL_MEMBER_MAP_ACCESSORS(x, Key, Member) \
public: \
    Mdl::View<Key, Mdl::Ptr<Member>> x() const { return x##_.all(); } \
    Mdl::Ptr<Member> x(Key const& key) const { return x##_.get(key); } \
    void x##Del(Key const& key) { x##_.erase(key); } \
    void x##DelAll() { x##_.clear(); }

#define MDL_REACTOR_MAP_MEMBERS(x, R) \
    MDL_MEMBER_MAP_ACCESSORS(x, Mdl::ReactorKey<R>, R) \
    Mdl::Ptr<R> x##Is(Mdl::Ptr<typename R::Notifier> const& entity) { return x##_.set(entity); }

/// Reactors that the owner adds and removes itself: x(), x(key), xIs(entity), xDel(key), xDelAll().
#define MDL_REACTOR_MAP(x, R) \
private: \
    Mdl::ReactorMap<R> x##_{*this, #x}; \
    MDL_REACTOR_MAP_MEMBERS(x, R)

/// The same, kept at one reactor per entry of the collection `Entries` in the entity that the
/// accessor `input` yields. It is filled before the owner's first pass, and hears of a change after
/// the input's own reactor.
#define MDL_REACTORS(x, R, input, Entries) \
private: \
    Mdl::FollowingReactorMap<R, Entries> x##_{*this, #x, [this] { return this->input(); }}; \
    MDL_REACTOR_MAP_MEMBERS(x, R)
