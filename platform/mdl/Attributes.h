#pragma once

#include <array>

#include "platform/mdl/Entity.h"
#include "platform/mdl/ForEach.h"

// clang-format off

/// Declares an entity type's attributes, one row each. `X` is `x` with a capital.
///
///   (key, x, Type)                   the entity's key in its collection: constructor, x()
///   (scalar, x, X, Type[, default])  x(), xIs(value); notifies onX()
///   (param, x, X, Type[, default])   a scalar that the owning collection's creator takes after the key
///   (map, x, X, Key, Value)          x(), x(key), xIs(key, value), xDel(key), xDelAll()
///   (table, x, X, Key, Value, field) a map whose values carry their key: xIs(value)
///   (children, x, X, Key, Child)     owned entities: xIs(key, params...) finds or creates one
///
/// A collection notifies onX(key) for every change of an entry, and onXmdlImmediate() when its
/// writer calls xResync() to have the readers take all of it anew. Looking up an absent key yields
/// the default value, or null. `XEntries` names a collection of children for `MDL_REACTORS`.
///
/// These notify nobody and are hidden from reflection:
///
///   (local, x, Type[, default])      x(), xIs(value)
///   (owned, x, Child)                one owned entity: x(), xIs(name), xDel()
///   (machine, x, Sm)                 one owned state machine, as `MDL_CHILD` declares it
///   (procedure, x)                   void x(), which the class defines
#define MDL_ENTITY(Self, Base, ...) \
public: \
    using MdlSelf = Self; \
    using MdlBase = Base; \
    using MdlBase::MdlBase; \
    struct NotifieeConst : MdlBase::NotifieeConst { \
        static constexpr int mdlDepth = MdlBase::NotifieeConst::mdlDepth + 1; \
        MDL_FOR_EACH(MDL_CALLBACKS, Self, __VA_ARGS__) \
    }; \
    using Notifiee = NotifieeConst; \
    MDL_FOR_EACH(MDL_MEMBERS, Self, __VA_ARGS__) \
public: \
    static constexpr std::array mdlAttributeNames{MDL_FOR_EACH(MDL_NAME, Self, __VA_ARGS__) ""}; \
    static constexpr Mdl::AttributeId mdlAttributeCount = MdlBase::mdlAttributeCount + mdlAttributeNames.size() - 1; \
    Mdl::String8 attributeString(Mdl::AttributeId id) const override { \
        if (id < MdlBase::mdlAttributeCount || id >= mdlAttributeCount) return MdlBase::attributeString(id); \
        return mdlAttributeNames.at(id - MdlBase::mdlAttributeCount); \
    } \
    auto mdlParameters() { \
        return std::tuple_cat(MdlBase::mdlParameters() MDL_FOR_EACH(MDL_PARAMETER, Self, __VA_ARGS__)); \
    } \
    template <class Visitor> \
    static void mdlReflect(Visitor& visitor) { \
        MdlBase::mdlReflect(visitor); \
        MDL_FOR_EACH(MDL_REFLECT, Self, __VA_ARGS__) \
    }

#define MDL_NAME(Self, kind, x, ...) #x,
#define MDL_CALLBACKS(Self, kind, ...) MDL_CALLBACKS_##kind(__VA_ARGS__)
#define MDL_MEMBERS(Self, kind, ...) MDL_MEMBERS_##kind(Self, __VA_ARGS__)
#define MDL_PARAMETER(Self, kind, x, ...) MDL_PARAMETER_##kind(x)
#define MDL_REFLECT(Self, kind, ...) MDL_REFLECT_##kind(Self, __VA_ARGS__)

#define MDL_CALLBACKS_key(...)
#define MDL_PARAMETER_key(x)
#define MDL_REFLECT_key(...)
#define MDL_MEMBERS_key(Self, x, Type) \
public: \
    explicit Self(Type const& mdlKey) : MdlBase(Mdl::display(mdlKey)), x##_(mdlKey) {} \
    Type x() const { return x##_; } \
    Type fwkKey() const { return x##_; } \
protected: \
    Mdl::String8 keyText() const override { return Mdl::keyToText(x##_); } \
private: \
    Type x##_{};

#define MDL_CALLBACKS_scalar(x, X, ...) virtual void on##X() {}
#define MDL_PARAMETER_scalar(x)
#define MDL_REFLECT_scalar(Self, x, ...) visitor.scalar(#x, &Self::x##_, &Self::x##Is);
#define MDL_MEMBERS_scalar(Self, x, X, Type, ...) \
public: \
    Type x() const { return x##_; } \
    void x##Is(Type const& value) { scalarIs(x##_, value, &NotifieeConst::on##X); } \
private: \
    Type x##_{__VA_ARGS__};

#define MDL_CALLBACKS_param MDL_CALLBACKS_scalar
#define MDL_PARAMETER_param(x) , std::tuple(Parameter<decltype(x##_)>{#x, &x##_})
#define MDL_REFLECT_param MDL_REFLECT_scalar
#define MDL_MEMBERS_param MDL_MEMBERS_scalar

#define MDL_COLLECTION_MUTATORS(x, X, Key) \
    void x##Del(Key const& key) { removeEntry(x##_, key, &NotifieeConst::on##X); } \
    void x##DelAll() { removeEntries(x##_, &NotifieeConst::on##X); } \
    void x##Resync() { notify(&NotifieeConst::on##X##mdlImmediate); }

#define MDL_VALUE_COLLECTION(x, X, Key, Value) \
private: \
    Mdl::Map<Key, Value> x##_; \
public: \
    Mdl::View<Key, Value> x() const { return {x##_, this}; } \
    Value x(Key const& key) const { return valueAt(x##_, key); } \
    MDL_COLLECTION_MUTATORS(x, X, Key)

#define MDL_CALLBACKS_map(x, X, Key, ...) \
    virtual void on##X(Key const&) {} \
    virtual void on##X##mdlImmediate() {}
#define MDL_PARAMETER_map(x)
#define MDL_REFLECT_map(Self, x, ...) visitor.map(#x, &Self::x##_, &Self::x##Is, &Self::x##Del);
#define MDL_MEMBERS_map(Self, x, X, Key, Value) \
    MDL_VALUE_COLLECTION(x, X, Key, Value) \
    void x##Is(Key const& key, Value const& value) { storeEntry(x##_, key, value, &NotifieeConst::on##X); }

#define MDL_CALLBACKS_table MDL_CALLBACKS_map
#define MDL_PARAMETER_table(x)
#define MDL_REFLECT_table(Self, x, X, Key, Value, field) \
    visitor.table(#x, &Self::x##_, &Self::x##Is, &Self::x##Del, #field, &Value::field);
#define MDL_MEMBERS_table(Self, x, X, Key, Value, field) \
    MDL_VALUE_COLLECTION(x, X, Key, Value) \
    void x##Is(Value const& value) { storeEntry(x##_, value.field, value, &NotifieeConst::on##X); }

#define MDL_CALLBACKS_children MDL_CALLBACKS_map
#define MDL_PARAMETER_children(x)
#define MDL_REFLECT_children(Self, x, ...) visitor.children(#x, &Self::x##_, &Self::x##Is<>, &Self::x##Del);
#define MDL_MEMBERS_children(Self, x, X, Key, Child) \
private: \
    Children<Key, Child> x##_; \
public: \
    Mdl::EntityView<Key, Child> x() { return {x##_, this}; } \
    Mdl::EntityView<Key, Child const> x() const { return {x##_, this}; } \
    Mdl::Ptr<Child> x(Key const& key) { return valueAt(x##_, key); } \
    Mdl::Ptr<Child const> x(Key const& key) const { return valueAt(x##_, key); } \
    template <class... Parameters> \
    Mdl::Ptr<Child> x##Is(Key const& key, Parameters const&... parameters) { \
        return childIs(x##_, #x, key, &NotifieeConst::on##X, parameters...); \
    } \
    MDL_COLLECTION_MUTATORS(x, X, Key) \
    MDL_ENTRIES(Self, x, X, Key)

/// The observer through which a reactor collection follows a collection of entities.
#define MDL_ENTRIES(Self, x, X, Key) \
    struct X##Entries : NotifieeConst { \
        using Source = Self; \
        static auto lookUp(auto& source, auto const&... key) { return source.x(key...); } \
        virtual void changed(Key const&) = 0; \
        virtual void changedAll() = 0; \
        void on##X(Key const& key) final { changed(key); } \
        void on##X##mdlImmediate() final { changedAll(); } \
    };

#define MDL_CALLBACKS_local(...)
#define MDL_PARAMETER_local(x)
#define MDL_REFLECT_local(...)
#define MDL_MEMBERS_local(Self, x, Type, ...) \
public: \
    Type x() const { return x##_; } \
    void x##Is(Type const& value) { x##_ = value; } \
private: \
    Type x##_{__VA_ARGS__};

#define MDL_CALLBACKS_owned(...)
#define MDL_PARAMETER_owned(x)
#define MDL_REFLECT_owned(...)
#define MDL_MEMBERS_owned(Self, x, Child) \
public: \
    Mdl::Ptr<Child> x() const { return x##_; } \
    Mdl::Ptr<Child> x##Is(Mdl::Name const& name = {}) { return onlyChildIs(x##_, #x, name); } \
    Mdl::Ptr<Child> x##Del() { return onlyChildDel(x##_); } \
private: \
    OnlyChild<Child> x##_;

#define MDL_CALLBACKS_machine(...)
#define MDL_PARAMETER_machine(x)
#define MDL_REFLECT_machine(...)
#define MDL_MEMBERS_machine(Self, x, Sm) MDL_CHILD(x, Sm)

#define MDL_CALLBACKS_procedure(...)
#define MDL_PARAMETER_procedure(x)
#define MDL_REFLECT_procedure(...)
#define MDL_MEMBERS_procedure(Self, x) \
public: \
    void x();
