/*
 * Parses the text form from left to right, moving one position through a text that it only views.
 * Tokens, numbers and quoted texts skip leading blanks first, while `readWhile` takes characters
 * exactly as they stand. Every refusal is a range exception, and the functions at the end word the
 * messages shared with the value types.
 */
#include "platform/mdl/TextReader.h"

#include <charconv>
#include <cmath>

#include "platform/mdl/Text.h"

namespace Mdl {

void TextReader::skipBlanks() {
    readWhile([](char c) { return c == ' ' || c == '\t'; });
}

// Matches a prefix, not a whole word: `True` is accepted in `Truex`, and the rest is left for the
// next read or `needEnd`. Blanks stay skipped even when the token is missing.
bool TextReader::accept(std::string_view token) {
    skipBlanks();
    if (!text_.substr(position_).starts_with(token)) return false;
    position_ += token.size();
    return true;
}

void TextReader::needString(std::string_view token) {
    if (!accept(token)) fail(concat("\"", token, "\""));
}

void TextReader::needEnd() {
    skipBlanks();
    if (!atEnd()) throwRangeException(concat("junk at column ", column(), " deserializing ", text_));
}

std::string_view TextReader::readWhile(bool (*belongs)(char)) {
    auto const start = position_;
    while (!atEnd() && belongs(peek())) ++position_;
    // The result views the reader's text, so it must not outlive it.
    return text_.substr(start, position_ - start);
}

String8 TextReader::readQuoted() {
    if (!accept("'")) fail("a text in single quotes");
    String8 result;
    while (!atEnd()) {
        char const c = text_[position_++];
        if (c == '\'') return result;
        result += c == '\\' ? readEscape() : c;
    }
    fail("a closing quote");
}

char TextReader::readEscape() {
    char const c = peek();
    if (c == '\\' || c == '\'' || c == 'n') {
        ++position_;
        return c == 'n' ? '\n' : c;
    }
    // Needs the `x` and two digits, three characters in all.
    if (c == 'x' && text_.size() - position_ >= 3) {
        char const* const digits = text_.data() + position_ + 1;
        unsigned char byte = 0;
        // Both digits must be consumed: `\x4g` stops after the 4 and is refused.
        if (std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
            position_ += 3;
            return static_cast<char>(byte);
        }
    }
    fail(R"(one of the escapes \\, \', \n and \xNN)");
}

bool TextReader::readBool() {
    if (accept("True")) return true;
    if (accept("False")) return false;
    fail("True or False");
}

template <class Number>
Number TextReader::readNumber(char const* expected) {
    skipBlanks();
    char const* const start = text_.data() + position_;
    Number number{};
    auto const [stop, error] = std::from_chars(start, text_.data() + text_.size(), number);
    // `stop` lies past all the digits here, so the message can quote the whole number.
    if (error == std::errc::result_out_of_range) {
        throwRangeException(concat("number ", std::string_view(start, stop), " is out of range"));
    }
    // `from_chars` also parses `inf` and `nan` for a double; the finiteness test refuses them.
    if (error != std::errc() || !std::isfinite(static_cast<double>(number))) fail(expected);
    position_ += stop - start;
    return number;
}

long long TextReader::readInteger(long long min, long long max) {
    // Reading at full width first lets the message give the bounds: 300 for an 8-bit unsigned type
    // is reported as out of range (0 to 255).
    auto const number = readNumber<long long>("a whole number");
    if (number < min || number > max) throwRangeException(outOfRange(number, min, max));
    return number;
}

double TextReader::readDouble() {
    return readNumber<double>("a number");
}

Ptr<PtrInterface> TextReader::readReference() {
    if (accept("None")) return nullptr;
    String8 const path = readQuoted();
    // Without a resolver every path is refused, and only `None` can be read.
    auto entity = resolver_ ? resolver_(path) : nullptr;
    if (!entity) throwRangeException(concat("no entity at ", path));
    return entity;
}

// Must always throw, because `readQuoted`, `readEscape` and `readBool` end in this call without
// returning a value.
void TextReader::fail(std::string_view expected) const {
    throwRangeException(concat("expected ", expected, " at column ", column()));
}

String8 outOfRange(long long number, long long min, long long max) {
    return concat("number ", number, " is out of range (", min, " to ", max, ")");
}

String8 tooLong(std::size_t bytes, std::size_t maxBytes) {
    return concat("a text of ", bytes, " bytes is too long (at most ", maxBytes, ")");
}

void rethrowFromDeserializeAttr(RangeException const& error, std::string_view attribute) {
    throwRangeException(concat("in attribute ", attribute, ": ", error.what()));
}

}  // namespace Mdl
