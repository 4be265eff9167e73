/*
 * Holds the parts of the text form that need no templates: quoting and escaping, numbers, and the
 * braces around a value type's fields. What `quote` and `encloseFields` write, `TextReader` and
 * `readFields` take back. Errors inside a field gain its name on the way out.
 */
#include "platform/mdl/Text.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace Mdl {
namespace {

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

String8 escape(char c) {
    if (c == '\n') return "\\n";
    constexpr std::string_view digits = "0123456789abcdef";
    auto const byte = static_cast<unsigned char>(c);
    return {'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
}

// Without a colon, `npos + 1` wraps to 0 and the whole name stays; `Mdl::Name` gives `Name`.
String8 unqualified(String8 const& name) {
    return name.substr(name.rfind(':') + 1);
}

}  // namespace

String8 valueToStrepOfRawPtr(void const* object) {
    if (!object) return "None";
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%p", object);
    return text.data();
}

String8 quote(std::string_view text) {
    String8 result = "'";
    for (char const c : text) {
        if (c == '\\' || c == '\'') result += '\\';
        // Bytes from 0x80 up are escaped one by one, so the result is pure ASCII: a UTF-8 é
        // becomes `\xc3\xa9`.
        if (isControl(c) || static_cast<unsigned char>(c) >= 0x80) {
            result += escape(c);
        } else {
            result += c;
        }
    }
    return result + "'";
}

// Leaves backslashes and quotes alone, so the result cannot be read back unambiguously.
String8 escapeControls(std::string_view text) {
    String8 result;
    for (char const c : text) {
        if (isControl(c)) {
            result += escape(c);
        } else {
            result += c;
        }
    }
    return result;
}

String8 doubleToText(double value) {
    std::array<char, 32> buffer{};
    String8 const text(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr);
    // Only digits and a sign would read as an integer, so 3 becomes `3.0`; `1e+30`, `inf` and
    // `nan` stay as they are.
    return text.find_first_not_of("-0123456789") == String8::npos ? text + ".0" : text;
}

bool isBareKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("./:_-").find(c) != std::string_view::npos;
}

String8 encloseFields(String8 const& fields, std::type_info const& type, Form form) {
    if (form == Form::brief) return concat("{", fields, "}");
    return concat("Value(", quote(typeName(type)), ", ** {", fields, "})");
}

void readFields(TextReader& reader, std::type_info const& type, FunctionRef<bool(String8 const&)> readField) {
    bool const longForm = reader.accept("Value");
    if (longForm) {
        reader.needString("(");
        reader.needString(quote(typeName(type)));
        reader.needString(",");
        reader.needString("**");
    }
    reader.needString("{");
    // Fields may come in any order. A comma must be followed by another field, so `{'a': 1,}` is
    // refused.
    for (bool first = true; !reader.accept("}"); first = false) {
        if (reader.atEnd()) throwRangeException("premature end of value type " + unqualified(typeName(type)));
        if (!first) reader.needString(",");
        String8 const name = reader.readQuoted();
        reader.needString(":");
        bool known = false;
        try {
            known = readField(name);
        } catch (RangeException const& error) {
            // Nested value types each add their prefix, giving `in attribute a: in attribute b:
            // ...`.
            rethrowFromDeserializeAttr(error, name);
        }
        if (!known) throwRangeException(unqualified(typeName(type)) + " has no such attribute: " + name);
    }
    if (longForm) reader.needString(")");
}

// Each piece only points at its argument, so the texts must be made before the caller's full
// expression ends.
String8 join(std::initializer_list<Displayed> pieces) {
    String8 text;
    for (Displayed const& piece : pieces) text += piece.text();
    return text;
}

}  // namespace Mdl
