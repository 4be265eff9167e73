/*
 * Describes an entity type as a list of attributes that read and change its members as text,
 * through stored member pointers. Registration creates the type's record, then lets
 * `T::mdlReflect` call the builder, which appends one attribute object per call. Afterwards
 * callers need only the `Attribute` interface: a key parsed by `readKey` travels in a `std::any`
 * and is unpacked again by the collection. Reads go straight to the stored member, while changes
 * go through the entity's own setters, creators and deleters.
 */
#pragma once

// Turns the rows of `MDL_ENTITY` into `Attribute`s. Only files that register entity types need it.

#include "platform/mdl/Type.h"

namespace Mdl {

template <class T>
Type const& registerEntity();

namespace Reflection {

// Refuses text left over after the value, so `5 x` throws before a setter sees the 5.
template <class Value>
Value readLast(TextReader& reader) {
    Value value = Text<Value>::read(reader);
    reader.needEnd();
    return value;
}

template <class E, class Value>
class Scalar final : public Attribute {
public:
    Scalar(char const* attributeName, Value E::* member, void (E::*setter)(Value const&))
        : Attribute(attributeName, Kind::scalar), member_(member), setter_(setter) {}

    std::vector<Entry> entries(Entity const& entity, std::any const&) const override {
        return {{"", toText(static_cast<E const&>(entity).*member_), nullptr}};
    }
    void store(Entity& entity, std::any const&, TextReader& value) const override {
        (static_cast<E&>(entity).*setter_)(readLast<Value>(value));
    }

private:
    Value E::* member_;
    void (E::*setter_)(Value const&);
};

/// `Storage` is a `Map`; `store` does to an entry what differs between the kinds of collection.
template <class E, class Storage, class Key, Attribute::Kind collectionKind, class Store>
class Collection final : public Attribute {
public:
    Collection(char const* attributeName, Type const* typeOfChildren, Storage E::* member, Store store,
               void (E::*deleter)(Key const&))
        : Attribute(attributeName, collectionKind, typeOfChildren), member_(member), store_(store), deleter_(deleter) {}

    // The qualifier reaches the free function template, which this member's name hides.
    std::any readKey(TextReader& reader) const override { return Mdl::readKey<Key>(reader); }
    String8 keyText(std::any const& key) const override { return keyToText(keyOf(key)); }

    std::vector<Entry> entries(Entity const& entity, std::any const& anyKey) const override {
        Storage const& map = static_cast<E const&>(entity).*member_;
        std::vector<Entry> result;
        // An empty `any` asks for the whole collection; a key gives one entry, or none if it is
        // absent.
        if (!anyKey.has_value()) {
            for (auto const& [key, value] : map) result.push_back(entryOf(key, value));
        } else if (auto const* value = map.find(keyOf(anyKey))) {
            result.push_back(entryOf(keyOf(anyKey), *value));
        }
        return result;
    }
    void store(Entity& entity, std::any const& key, TextReader& value) const override {
        store_(static_cast<E&>(entity), keyOf(key), value);
    }
    void erase(Entity& entity, std::any const& key) const override { (static_cast<E&>(entity).*deleter_)(keyOf(key)); }

private:
    // Throws `std::bad_any_cast` if the `any` is empty or holds another type, so `store`, `erase`
    // and `keyText` need a key of the type that `readKey` yields.
    static Key const& keyOf(std::any const& key) { return std::any_cast<Key const&>(key); }

    static Entry entryOf(Key const& key, auto const& value) {
        // A child entity is passed as a pointer without text, a plain value as text without a
        // pointer. The branch must be `constexpr`, since a plain value need not convert to an
        // entity pointer.
        if constexpr (collectionKind == Kind::entities) {
            return {keyToText(key), "", value};
        } else {
            return {keyToText(key), toText(value), nullptr};
        }
    }

    Storage E::* member_;
    Store store_;
    void (E::*deleter_)(Key const&);
};

class Builder {
public:
    explicit Builder(Type& type) : type_(type) {}

    template <class E, class Value>
    void scalar(char const* name, Value E::* member, void (E::*setter)(Value const&)) {
        add(new Scalar<E, Value>(name, member, setter));
    }

    template <class E, class Key, class Value>
    void map(char const* name, Map<Key, Value> E::* member, auto setter, void (E::*deleter)(Key const&)) {
        collection<Attribute::Kind::values>(
            name, nullptr, member, deleter,
            [setter](E& entity, Key const& key, TextReader& text) { (entity.*setter)(key, readLast<Value>(text)); });
    }

    template <class E, class Key, class Value>
    void table(char const* name, Map<Key, Value> E::* member, auto setter, void (E::*deleter)(Key const&),
               char const* fieldName, Key Value::* field) {
        collection<Attribute::Kind::values>(
            name, nullptr, member, deleter, [=](E& entity, Key const& key, TextReader& text) {
                auto const value = readLast<Value>(text);
                // The setter gets only the value, so a different key would be dropped unnoticed.
                // With key 7, a value whose field holds 8 is refused.
                if (value.*field != key) {
                    throwRangeException(concat("the value's ", fieldName, ", ", toText(value.*field),
                                               ", differs from the key, ", toText(key)));
                }
                (entity.*setter)(value);
            });
    }

    template <class E, class Storage, class Key, class Child>
    void children(char const* name, Storage E::* member, Ptr<Child> (E::*creator)(Key const&),
                  void (E::*deleter)(Key const&)) {
        collection<Attribute::Kind::entities>(name, &registerEntity<Child>(), member, deleter,
                                              [creator](E& entity, Key const& key, TextReader& text) {
                                                  // A child is made from its key alone, so any text
                                                  // but blanks is refused before the creator runs.
                                                  text.needEnd();
                                                  (entity.*creator)(key);
                                              });
    }

private:
    template <Attribute::Kind kind, class E, class Storage, class Key, class Store>
    void collection(char const* name, Type const* childType, Storage E::* member, void (E::*deleter)(Key const&),
                    Store store) {
        add(new Collection<E, Storage, Key, kind, Store>(name, childType, member, store, deleter));
    }

    void add(Attribute const* attribute) { type_.attributes.emplace_back(attribute); }

    Type& type_;
};

}  // namespace Reflection

/// Registers an entity type, and the types of its children, once.
template <class T>
Type const& registerEntity() {
    // `registerType` comes before `mdlReflect`, so a type reached again through its own children
    // is found here and the recursion ends, though its attribute list may still be growing. `Type`
    // objects must keep their addresses, as the builder and the parents' collections hold on to
    // them.
    if (Type const* const known = findType(typeid(T))) return *known;
    Type& type = registerType<T>(build<T>);
    type.isModel = true;
    Reflection::Builder builder(type);
    T::mdlReflect(builder);
    return type;
}

template <class... Types>
bool registerEntities() {
    (registerEntity<Types>(), ...);
    // The constant result lets the initialiser of a static run the registration.
    return true;
}

}  // namespace Mdl

/// Makes the entity types known by name, so that they can be mounted and put into directories.
#define MDL_REGISTER_MODELS(...) [[maybe_unused]] static bool const mdlModels = Mdl::registerEntities<__VA_ARGS__>()
