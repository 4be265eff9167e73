#pragma once

#include <stdexcept>
#include <string_view>

#include "platform/mdl/FunctionRef.h"
#include "platform/mdl/String.h"

namespace Mdl {

/// A value that its type does not allow, or a text that is no value.
struct RangeException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// A second, different instantiation under a key that is taken.
struct NameInUseException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throwRangeException(String8 const& text);
[[noreturn]] void throwNameInUseException(std::string_view subject, std::string_view parameter, std::string_view given,
                                          std::string_view held);

/// Runs `action`. An exception ends there and is reported as "exception: TEXT".
void contain(FunctionRef<void()> action) noexcept;

/// Ends the process with a message and a non-zero status.
[[noreturn]] void fatal(std::string_view text);

[[noreturn]] void assertionFailed(char const* text, char const* file, int line);

}  // namespace Mdl

/// Guards an invariant of the agent's own, in every build. The text defaults to the condition.
#define MDL_ASSERT(condition, ...) \
    ((condition) ? void() : Mdl::assertionFailed(MDL_FIRST(__VA_ARGS__ __VA_OPT__(, ) #condition), __FILE__, __LINE__))
#define MDL_FIRST(first, ...) first
