#pragma once

// The text form of values, which the host, the exceptions and the diagnostics all use.

#include <algorithm>
#include <concepts>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>
#include <type_traits>

#include "platform/mdl/TextReader.h"

namespace Mdl {

/// A value type is written `{...}` in the short form and `Value('Type', ** {...})` in the long.
enum class Form { brief, full };

// clang-format off
template <class T>
concept PlainText = std::convertible_to<T const&, std::string_view>;
template <class T>
concept WrappedNumber = requires(T const& number) { { number.value() } -> std::same_as<typename T::Rep>; };
/// A type such as an address, which prints as a text and is constructed from one.
template <class T>
concept WrappedText = !WrappedNumber<T> && requires(T const& text) { text.stringValue(); };
template <class T>
concept ValueType = requires { typename T::MdlValue; };
/// A number with bounds of its own, such as a `Bounded`.
template <class T>
concept BoundedNumber = WrappedNumber<T> && requires { T::allows(0); };
/// A text with a limit on its length, such as a `BoundedText`.
template <class T>
concept LimitedText = requires { T::maxBytes; };
// clang-format on

/// A `T` made from what was read. Where `T` refuses it, the reason names what was refused and the
/// bounds, and then gives the type's own reason, which may name neither.
template <class T, class Given>
T admit(Given const& given) {
    if constexpr (BoundedNumber<T> || LimitedText<T>) {
        try {
            return T(given);
        } catch (RangeException const& error) {
            String8 refused;
            if constexpr (BoundedNumber<T>) {
                refused = outOfRange(given, T::min, T::max);
            } else {
                refused = tooLong(given.size(), T::maxBytes);
            }
            throwRangeException(refused + ": " + error.what());
        }
    } else {
        return T(given);
    }
}

/// Specialised below for each kind of value, with `write` and `read`.
template <class T>
struct Text;

template <class T>
String8 toText(T const& value, Form form = Form::brief) {
    return Text<T>::write(value, form);
}

template <class T>
String8 valueToStrep(T const& value) {
    return toText(value, Form::full);
}

/// Reads a whole text, in either form.
template <class T>
T strepToValue(std::string_view text) {
    TextReader reader(text);
    T value = Text<T>::read(reader);
    reader.needEnd();
    return value;
}

/// Identifies an object by its address.
String8 valueToStrepOfRawPtr(void const*);

String8 quote(std::string_view text);
String8 escapeControls(std::string_view text);
String8 doubleToText(double);
/// Whether the character may stand in a key without quotes.
bool isBareKeyChar(char);

template <>
struct Text<bool> {
    static String8 write(bool value, Form) { return value ? "True" : "False"; }
    static bool read(TextReader& reader) { return reader.readBool(); }
};

template <std::integral T>
struct Text<T> {
    static String8 write(T value, Form) { return std::to_string(value); }
    static T read(TextReader& reader) {
        constexpr auto max =
            std::min<unsigned long long>(std::numeric_limits<T>::max(), std::numeric_limits<long long>::max());
        return static_cast<T>(reader.readInteger(std::numeric_limits<T>::min(), max));
    }
};

template <>
struct Text<double> {
    static String8 write(double value, Form) { return doubleToText(value); }
    static double read(TextReader& reader) { return reader.readDouble(); }
};

template <class T>
    requires std::is_enum_v<T>
struct Text<T> {
    using Number = std::underlying_type_t<T>;
    static String8 write(T value, Form) { return std::to_string(static_cast<Number>(value)); }
    static T read(TextReader& reader) { return static_cast<T>(Text<Number>::read(reader)); }
};

template <WrappedNumber T>
struct Text<T> {
    static String8 write(T value, Form) { return std::to_string(value.value()); }
    static T read(TextReader& reader) {
        // Read wide, so that the type's own refusal is the one reported.
        if constexpr (BoundedNumber<T>) {
            return admit<T>(Text<long long>::read(reader));
        } else {
            return T(Text<typename T::Rep>::read(reader));
        }
    }
};

template <>
struct Text<String8> {
    static String8 write(String8 const& value, Form) { return quote(value); }
    static String8 read(TextReader& reader) { return reader.readQuoted(); }
};

template <WrappedText T>
struct Text<T> {
    static String8 write(T const& value, Form) { return quote(value.stringValue()); }
    static T read(TextReader& reader) { return admit<T>(reader.readQuoted()); }
};

template <class T>
struct Text<std::optional<T>> {
    static String8 write(std::optional<T> const& value, Form form) { return value ? toText(*value, form) : "None"; }
    static std::optional<T> read(TextReader& reader) {
        if (reader.accept("None")) return std::nullopt;
        return Text<T>::read(reader);
    }
};

template <class T>
struct Text<std::set<T>> {
    static String8 write(std::set<T> const& members, Form form) {
        String8 text = "[";
        for (T const& member : members) {
            if (text.size() > 1) text += ", ";
            text += toText(member, form);
        }
        return text + "]";
    }
    static std::set<T> read(TextReader& reader) {
        std::set<T> members;
        reader.needString("[");
        while (!reader.accept("]")) {
            if (!members.empty()) reader.needString(",");
            members.insert(Text<T>::read(reader));
        }
        return members;
    }
};

/// A reference to an entity is its path, or None while the entity is not in the database.
template <class T>
struct Text<Ptr<T>> {
    static String8 write(Ptr<T> const& entity, Form form) {
        return toText(entity ? entity->path() : std::nullopt, form);
    }
    static Ptr<T> read(TextReader& reader) {
        auto const target = reader.readReference();
        auto entity = dynamicCast<T>(target);
        if (target && !entity) throwRangeException("the entity referred to is no " + typeName(typeid(T)));
        return entity;
    }
};

/// Wraps the text of a value type's fields in the braces of `form`.
String8 encloseFields(String8 const& fields, std::type_info const& type, Form form);
/// Reads a value type's braces and field names; `readField` reads the value of a field that it knows.
void readFields(TextReader&, std::type_info const& type, FunctionRef<bool(String8 const& name)> readField);

template <ValueType T>
struct Text<T> {
    static String8 write(T const& value, Form form) {
        String8 fields;
        T::mdlForEachField(value, [&](char const* name, auto const& field) {
            if (!fields.empty()) fields += ", ";
            fields += quote(name) + ": " + toText(field, form);
        });
        return encloseFields(fields, typeid(T), form);
    }
    static T read(TextReader& reader) {
        T value{};
        readFields(reader, typeid(T), [&](String8 const& wanted) {
            bool known = false;
            T::mdlForEachField(value, [&]<class Field>(char const* name, Field& field) {
                if (wanted != name) return;
                field = Text<Field>::read(reader);
                known = true;
            });
            return known;
        });
        return value;
    }
};

/// A value as people read it: texts without quotes, objects by address, the rest in the short form.
template <class T>
String8 display(T const& value) {
    if constexpr (PlainText<T>) {
        return String8(value);
    } else if constexpr (WrappedText<T>) {
        return value.stringValue();
    } else if constexpr (std::is_pointer_v<T>) {
        return valueToStrepOfRawPtr(value);
    } else if constexpr (requires { value.get(); }) {
        return valueToStrepOfRawPtr(value.get());
    } else {
        return toText(value);
    }
}

/// A key as it stands in a path: a simple text goes without quotes.
template <class Key>
String8 keyToText(Key const& key) {
    if constexpr (PlainText<Key> || WrappedText<Key>) {
        String8 text = display(key);
        if (!text.empty() && std::all_of(text.begin(), text.end(), isBareKeyChar)) return text;
    }
    return toText(key);
}

template <class Key>
Key readKey(TextReader& reader) {
    if constexpr (PlainText<Key> || WrappedText<Key>) {
        if (isBareKeyChar(reader.peek())) return admit<Key>(String8(reader.readWhile(isBareKeyChar)));
    }
    return Text<Key>::read(reader);
}

/// An argument of any displayable type, which keeps the formatting code out of its caller.
class Displayed {
public:
    template <class T>
    Displayed(T const& value) : value_(&value), display_(&displayAs<T>) {}
    Displayed(char const* text) : value_(text), display_(&displayChars) {}

    String8 text() const { return display_(value_); }

private:
    template <class T>
    static String8 displayAs(void const* value) {
        return display(*static_cast<T const*>(value));
    }
    static String8 displayChars(void const* text) { return static_cast<char const*>(text); }

    void const* value_;
    String8 (*display_)(void const*);
};

String8 join(std::initializer_list<Displayed> pieces);

/// The displayed pieces, one after the other.
template <class... Pieces>
String8 concat(Pieces const&... pieces) {
    return join({Displayed(pieces)...});
}

}  // namespace Mdl
