#pragma once

#include <optional>
#include <tuple>
#include <vector>

#include "platform/mdl/Component.h"
#include "platform/mdl/Map.h"
#include "platform/mdl/Text.h"

namespace Mdl {

/// An attribute's position among those of its type, the inherited ones first.
using AttributeId = std::size_t;

/// A named record whose changes others observe. Its attributes are declared with `MDL_ENTITY`;
/// the protected templates here are what the generated mutators do.
class Entity : public CollectionOwner {
public:
    /// Base of every observer. Each entity type extends it with one callback per attribute.
    class NotifieeConst : public Component {
    public:
        static constexpr int mdlDepth = 0;
        ~NotifieeConst() override;

    protected:
        /// Moves to the end of `entity`'s observers. `depth` is the `mdlDepth` of the interface
        /// that this observer implements: it hears nothing of what derived types add.
        void observe(Ptr<Entity const> entity, int depth);
        Entity const* observed() const { return entity_.get(); }

    private:
        friend class Entity;
        Ptr<Entity const> entity_;
        int depth_ = 0;
    };
    using Notifiee = NotifieeConst;
    /// What the type's factory takes.
    using Arguments = Name;

    Entity() = default;
    explicit Entity(Name name) : name_(std::move(name)) {}

    Name const& name() const { return name_; }
    /// The entity's key in its collection: its name, unless its type declares a key.
    Name fwkKey() const { return name_; }
    Ptr<Entity const> parent() const { return parent_; }
    /// Where the entity stands in the database; nothing for a local or a deleted one.
    virtual std::optional<String8> path() const;

    /// The name of an attribute; empty for an identifier that the type does not have.
    virtual String8 attributeString(AttributeId id) const { return id == 0 ? "name" : ""; }
    static constexpr AttributeId mdlAttributeCount = 1;

    template <class Visitor>
    static void mdlReflect(Visitor&) {}

protected:
    /// A collection of entities that this one owns.
    template <class Key, class Child>
    struct Children : Map<Key, Ptr<Child>> {
        ~Children() {
            for (auto const& [key, child] : *this) orphan(*child);
        }
    };

    /// A single entity that this one owns.
    template <class Child>
    struct OnlyChild : Ptr<Child> {
        using Ptr<Child>::operator=;
        ~OnlyChild() {
            if (*this) orphan(**this);
        }
    };

    virtual String8 keyText() const { return keyToText(name_); }

    /// `collection` is null for the entry of a directory.
    void adopt(Entity& child, char const* collection);
    static void orphan(Entity& child) { child.parent_ = nullptr; }

    template <class Interface, class... Key>
    void notify(void (Interface::*callback)(Key const&...), Key const&... key) const {
        if (observers_.empty()) return;
        deliver(Interface::mdlDepth,
                [&](NotifieeConst& observer) { (static_cast<Interface&>(observer).*callback)(key...); });
    }

    template <class Value>
    void scalarIs(Value& scalar, Value const& value, auto callback) {
        if (scalar == value) return;
        scalar = value;
        notify(callback);
    }

    template <class Key, class Value>
    Value valueAt(Map<Key, Value> const& map, Key const& key) const {
        checkReadable();
        return map.get(key);
    }

    // Keys come by value: an observer may destroy whatever the caller took the key from.
    template <class Key, class Value>
    void storeEntry(Map<Key, Value>& map, Key key, Value const& value, auto callback) {
        if (map.set(key, value)) notify(callback, key);
    }

    template <class Key, class Value>
    void removeEntry(Map<Key, Value>& map, Key key, auto callback) {
        if (map.erase(key)) notify(callback, key);
    }

    template <class Key, class Child>
    void removeEntry(Children<Key, Child>& children, Key key, auto callback) {
        auto const child = children.take(key);
        if (!child) return;
        orphan(**child);
        notify(callback, key);
    }

    void removeEntries(auto& map, auto callback) {
        Ptr<Entity> const pin(this);
        for (auto const& key : map.keys()) removeEntry(map, key, callback);
    }

    /// Finds or creates a child. `parameters` are the values of its `param` attributes; a child
    /// that exists with other values is refused.
    template <class Key, class Child, class... Parameters>
    Ptr<Child> childIs(Children<Key, Child>& children, char const* collection, Key key, auto callback,
                       Parameters const&... parameters) {
        Ptr<Child> child = children.get(key);
        bool const exists = static_cast<bool>(child);
        if (!exists) child = create<Child>(key);
        if constexpr (sizeof...(Parameters) > 0) {
            std::apply([&](auto... slots) { (bindParameter(*child, exists, slots, parameters), ...); },
                       child->mdlParameters());
        }
        if (exists) return child;
        adopt(*child, collection);
        children.set(key, child);
        notify(callback, key);
        return child;
    }

    /// Keeps the held child if it has this name; otherwise a new one takes its place.
    template <class Child>
    Ptr<Child> onlyChildIs(OnlyChild<Child>& held, char const* attribute, Name const& name) {
        if (held && held->name() == name) return held;
        onlyChildDel(held);
        held = create<Child>(name);
        adopt(*held, attribute);
        return held;
    }

    template <class Child>
    static Ptr<Child> onlyChildDel(OnlyChild<Child>& held) {
        Ptr<Child> child = held;
        held = nullptr;
        if (child) orphan(*child);
        return child;
    }

    template <class Value>
    struct Parameter {
        char const* name;
        Value* value;
    };
    std::tuple<> mdlParameters() { return {}; }

private:
    template <class Value>
    static void bindParameter(Entity const& child, bool exists, Parameter<Value> parameter,
                              std::type_identity_t<Value> const& given) {
        if (!exists) {
            *parameter.value = given;
        } else if (!(*parameter.value == given)) {
            throwNameInUseException("the entity with name " + child.name(), parameter.name, display(given),
                                    display(*parameter.value));
        }
    }

    void deliver(int depth, FunctionRef<void(NotifieeConst&)> call) const;
    void detach(NotifieeConst const& observer) const;

    Name name_;
    Entity* parent_ = nullptr;
    char const* collection_ = nullptr;
    /// In order of attachment. One that detaches during a delivery leaves a null until it is over.
    mutable std::vector<NotifieeConst*> observers_;
    mutable int deliveries_ = 0;
    mutable bool hasGaps_ = false;
};

}  // namespace Mdl
