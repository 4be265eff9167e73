#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/mdl/StateMachine.h"

namespace Mdl {

/// One attribute of an entity type, for code that knows the type only by name. A key travels as
/// an `std::any` that `readKey` made; an empty one stands for a scalar, or for every entry.
class Attribute {
public:
    enum class Kind { scalar, values, entities };

    /// A scalar (without key), a value, or an entity (without value), in text form.
    struct Entry {
        String8 key;
        String8 value;
        Ptr<Entity> entity;
    };

    Attribute(char const* attributeName, Kind attributeKind, Type const* typeOfChildren = nullptr)
        : name(attributeName), kind(attributeKind), childType(typeOfChildren) {}
    virtual ~Attribute() = default;

    virtual std::any readKey(TextReader&) const { return {}; }
    virtual String8 keyText(std::any const& /*key*/) const { return {}; }
    virtual std::vector<Entry> entries(Entity const&, std::any const& key) const = 0;
    /// Creates an entity, or sets the value that is the rest of `value`. Nothing changes unless
    /// the whole text is good.
    virtual void store(Entity&, std::any const& key, TextReader& value) const = 0;
    virtual void erase(Entity&, std::any const& /*key*/) const {}

    char const* const name;
    Kind const kind;
    Type const* const childType;
};

/// A member function that can be invoked by name.
using Procedure = std::function<std::any(PtrInterface&, std::vector<std::any> const& arguments)>;

/// A record of the type registry.
struct Type {
    String8 name;
    /// Takes the type's `Arguments`: a name for an entity.
    std::function<Ptr<PtrInterface>(std::any const& arguments)> factory;
    bool (*isInstance)(PtrInterface const&) = nullptr;
    /// True for the types that can stand in the database.
    bool isModel = false;
    std::vector<std::unique_ptr<Attribute const>> attributes;
    std::map<String8, Procedure> procedures;

    Attribute const* attribute(std::string_view attributeName) const;
};

Type const* findType(std::string_view name);
Type const* findType(std::type_info const&);

/// Invokes a procedure of the object's type. An unknown name raises the range exception.
std::any invoke(PtrInterface& object, String8 const& procedure, std::vector<std::any> const& arguments = {});

/// A new, empty record in the registry.
Type& addType(std::type_info const&);

template <class T>
Type& registerType(Ptr<T> (*factory)(typename T::Arguments const&), std::map<String8, Procedure> procedures = {}) {
    Type& type = addType(typeid(T));
    type.factory = [factory](std::any const& arguments) -> Ptr<PtrInterface> {
        return factory(std::any_cast<typename T::Arguments const&>(arguments));
    };
    type.isInstance = [](PtrInterface const& object) { return dynamic_cast<T const*>(&object) != nullptr; };
    type.procedures = std::move(procedures);
    return type;
}

template <class T, class Result, class... Args>
Procedure makeProcedure(auto member) {
    return [member](PtrInterface& object, std::vector<std::any> const& arguments) {
        if (arguments.size() != sizeof...(Args)) throwRangeException("wrong number of arguments to a procedure");
        [[maybe_unused]] auto next = arguments.begin();
        // Braces, because they evaluate left to right.
        std::tuple<T&, std::decay_t<Args>...> call{static_cast<T&>(object),
                                                   std::any_cast<std::decay_t<Args>>(*next++)...};
        std::any result;
        if constexpr (std::is_void_v<Result>) {
            std::apply(member, call);
        } else {
            result = std::apply(member, call);
        }
        return result;
    };
}

template <class T, class Result, class... Args>
Procedure procedureOf(Result (T::*member)(Args...)) {
    return makeProcedure<T, Result, Args...>(member);
}

template <class T, class Result, class... Args>
Procedure procedureOf(Result (T::*member)(Args...) const) {
    return makeProcedure<T, Result, Args...>(member);
}

}  // namespace Mdl

/// Defines the factory of `T` and registers the type with it. Each further row, `(member)`, is a
/// procedure that can be invoked by name. It stands in the type's source file and namespace. Only a
/// flag stays behind: g++ takes a reference to the record, returned by a call with a temporary
/// argument, for a dangling one.
#define MDL_REGISTER(T, factory, ...) \
    Mdl::Ptr<T> factory(T::Arguments const& arguments) { \
        return Mdl::build<T>(arguments); \
    } \
    [[maybe_unused]] static bool const factory##Registered = \
        (Mdl::registerType<T>(factory, {MDL_FOR_EACH(MDL_PROCEDURE, T, __VA_ARGS__)}), true)

#define MDL_PROCEDURE(T, member) {#member, Mdl::procedureOf(&T::member)},
