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

[[noreturn]] void rethrowFromDeserializeAttr(RangeException const&, std::string_view attribute);

}  // namespace Mdl
