#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/mdl/Text.h"

namespace Wirekit {

/// A decimal number up to `max`, in its one spelling: no sign, blank or leading zero.
inline std::optional<std::uint32_t> parseDecimal(std::string_view text, std::uint32_t max) {
    std::uint32_t number = 0;
    auto const [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    bool const good = error == std::errc() && stop == text.data() + text.size() && number <= max &&
                      (text.size() == 1 || text.front() != '0');
    return good ? std::optional(number) : std::nullopt;
}

[[noreturn]] inline void refuse(std::string_view text, char const* what) {
    Mdl::throwRangeException(Mdl::concat(Mdl::quote(text), " is no ", what));
}

}  // namespace Wirekit
