#pragma once

#include <compare>
#include <ostream>

#include "platform/mdl/ForEach.h"
#include "platform/mdl/Text.h"

// clang-format off

/// Declares the fields of a value type, one row `(name, Type)` or `(name, Type, default)` each.
/// The struct stays an aggregate and gains equality, a text form, and an `operator!` that is true
/// for the default value, which is what the lookup of an absent key yields.
#define MDL_VALUE(Self, ...) \
    MDL_FOR_EACH(MDL_VALUE_FIELD, Self, __VA_ARGS__) \
    using MdlValue = Self; \
    bool operator==(Self const&) const = default; \
    bool operator!() const { return *this == Self{}; } \
    template <class Value, class Visit> \
    static void mdlForEachField(Value& mdlValue, Visit const& mdlVisit) { \
        MDL_FOR_EACH(MDL_VALUE_VISIT, Self, __VA_ARGS__) \
    } \
    template <class Traits> \
    friend auto& operator<<(std::basic_ostream<char, Traits>& out, Self const& value) { \
        return out << Mdl::valueToStrep(value); \
    }

/// A value type that can key a collection: it is ordered by its fields, first to last.
#define MDL_ORDERED_VALUE(Self, ...) \
    MDL_VALUE(Self, __VA_ARGS__) \
    auto operator<=>(Self const&) const = default;

#define MDL_VALUE_FIELD(Self, name, Type, ...) Type name{__VA_ARGS__};
#define MDL_VALUE_VISIT(Self, name, ...) mdlVisit(#name, mdlValue.name);
