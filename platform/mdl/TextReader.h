#pragma once

#include <functional>
#include <string_view>

#include "platform/mdl/Errors.h"
#include "platform/mdl/Ptr.h"

namespace Mdl {

/// A cursor over values in text form. Whatever it cannot read raises the range exception.
class TextReader {
public:
    /// Finds the entity that a reference names by its path; null when there is none.
    using Resolver = std::function<Ptr<PtrInterface>(String8 const& path)>;

    explicit TextReader(std::string_view text, Resolver resolver = {}) : text_(text), resolver_(std::move(resolver)) {}

    bool atEnd() const { return position_ == text_.size(); }
    /// The next character, blanks included; NUL at the end.
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    void skipBlanks();

    /// Consumes `token` if it comes next, after any blanks.
    bool accept(std::string_view token);
    void needString(std::string_view token);
    /// Refuses anything but blanks.
    void needEnd();

    /// The longest run of characters that `belongs` accepts; it may be empty.
    std::string_view readWhile(bool (*belongs)(char));
    String8 readQuoted();
    bool readBool();
    long long readInteger(long long min, long long max);
    double readDouble();
    Ptr<PtrInterface> readReference();

    [[noreturn]] void fail(std::string_view expected) const;

private:
    /// Where the cursor stands, counted from 1 as editors count.
    std::size_t column() const { return position_ + 1; }
    char readEscape();
    template <class Number>
    Number readNumber(char const* expected);

    std::string_view text_;
    std::size_t position_ = 0;
    Resolver resolver_;
};

/// The refusal of a number outside its bounds: "number 5000 is out of range (1 to 4094)".
String8 outOfRange(long long number, long long min, long long max);
/// The refusal of a text longer than its limit: "a text of 11 bytes is too long (at most 10)".
String8 tooLong(std::size_t bytes, std::size_t maxBytes);

[[noreturn]] void rethrowFromDeserializeAttr(RangeException const&, std::string_view attribute);

}  // namespace Mdl
