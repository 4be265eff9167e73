#pragma once

#include "platform/mdl/Text.h"

namespace Mdl {

/// The syslog scale.
enum class LogSeverity { error = 3, warning = 4, notice = 5, info = 6 };

inline constexpr char const* NoActionRequired = "No action is required.";

/// The definition of one message for the operator.
struct LogHandle {
    String8 name;
    LogSeverity severity;
    /// Each placeholder, such as "%s" or "%d", takes the text of the next argument.
    String8 format;
    String8 explanation;
    String8 recommendedAction;
    /// The same message with the same arguments passes at most once in this many seconds.
    double interval = 1.0;
};

void emitLog(LogHandle const&, std::initializer_list<Displayed> arguments);

/// Writes "log SEVERITY NAME: TEXT", subject to the message's rate limit.
template <class... Args>
void log(LogHandle const& message, Args const&... args) {
    emitLog(message, {Displayed(args)...});
}

/// Makes the rate limiter forget what has been logged.
void resetLogLimiter();

}  // namespace Mdl
