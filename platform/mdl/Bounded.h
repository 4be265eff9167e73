#pragma once

#include <compare>
#include <concepts>
#include <optional>
#include <ostream>
#include <utility>

#include "platform/mdl/Errors.h"

namespace Mdl {

/// A number that refuses values outside its range with the range exception.
///
/// `Range` gives `Rep`, `min`, `max`, `initial` and the exception's text `error`; a type that can
/// stand for "no value" also gives `none`. Ranges with the same `Family` convert to one another,
/// implicitly when nothing can be refused.
template <class Range>
class Bounded {
public:
    using Rep = typename Range::Rep;
    static constexpr Rep min = Range::min;
    static constexpr Rep max = Range::max;
    static Bounded const none;

    constexpr Bounded() = default;
    template <std::integral Number>
    constexpr Bounded(Number number) : value_(static_cast<Rep>(number)) {
        if (!allows(number)) throwRangeException(Range::error);
    }
    template <class Other>
        requires std::same_as<typename Other::Family, typename Range::Family>
    constexpr explicit(Other::min < min || max < Other::max) Bounded(Bounded<Other> other) : Bounded(other.value()) {}

    static constexpr bool allows(std::integral auto number) {
        return std::cmp_greater_equal(number, min) && std::cmp_less_equal(number, max);
    }

    constexpr Rep value() const { return value_; }
    constexpr bool isNone() const { return value_ == Range::none; }
    String8 stringValue() const { return std::to_string(value_); }

    friend constexpr auto operator<=>(Bounded, Bounded) = default;
    friend std::ostream& operator<<(std::ostream& out, Bounded number) { return out << +number.value_; }

private:
    Rep value_ = Range::initial;
};

template <class Range>
constexpr Bounded<Range> Bounded<Range>::none{Range::none};

/// A text of at most `Limit::maxBytes` bytes; a longer one raises `Limit::error`.
template <class Limit>
class BoundedText {
public:
    static constexpr std::size_t maxBytes = Limit::maxBytes;

    BoundedText() = default;
    BoundedText(char const* text) : BoundedText(String8(text)) {}
    BoundedText(String8 text) : text_(std::move(text)) {
        if (text_.size() > maxBytes) throwRangeException(Limit::error);
    }

    String8 const& stringValue() const { return text_; }
    bool empty() const { return text_.empty(); }

    friend auto operator<=>(BoundedText const&, BoundedText const&) = default;
    friend std::ostream& operator<<(std::ostream& out, BoundedText const& text) { return out << text.text_; }

private:
    String8 text_;
};

}  // namespace Mdl
