/*
 * Formats an operator message into one line and writes it unless the limiter holds it back.
 * `emitLog` fills in the arguments first, because the process-wide limiter judges the hash of the
 * finished line: the same message with other arguments counts separately.
 */
#include "platform/mdl/Log.h"

#include <deque>
#include <unordered_set>

#include "platform/mdl/Clock.h"
#include "platform/mdl/Diagnostics.h"

namespace Mdl {
namespace {

/// Remembers, by hash, the lines that may not pass again yet. While it is full nothing new passes.
class RateLimiter {
public:
    bool okToLog(String8 const& line, double interval) {
        double const time = now();
        for (; !recent_.empty() && recent_.front().until <= time; recent_.pop_front()) {
            hashes_.erase(recent_.front().hash);
        }
        auto const hash = std::hash<String8>()(line);
        // Capacity is tested before the insertion, so a full limiter never gains a hash without a
        // queue entry to expire it.
        if (recent_.size() == capacity || !hashes_.insert(hash).second) return false;
        recent_.push_back({hash, time + interval});
        return true;
    }

private:
    static constexpr std::size_t capacity = 16384;

    struct Emission {
        std::size_t hash;
        double until;
    };
    std::deque<Emission> recent_;
    std::unordered_set<std::size_t> hashes_;
};

RateLimiter& limiter() {
    static RateLimiter instance;
    return instance;
}

String8 fill(std::string_view format, std::initializer_list<Displayed> arguments) {
    String8 text;
    for (Displayed const& argument : arguments) {
        auto const placeholder = format.find('%');
        MDL_ASSERT(placeholder != std::string_view::npos, "more log arguments than placeholders");
        text += format.substr(0, placeholder);
        text += argument.text();
        // Drops the '%' and the character after it: "a %d b" leaves " b" to search. Argument text
        // goes straight to `text`, so a '%' inside it is not taken for a placeholder.
        format.remove_prefix(placeholder + 2);
    }
    return text += format;
}

}  // namespace

void emitLog(LogHandle const& message, std::initializer_list<Displayed> arguments) {
    String8 const line = concat("log ", message.severity, " ", message.name, ": ", fill(message.format, arguments));
    if (limiter().okToLog(line, message.interval)) writeDiagnostic(line);
}

void resetLogLimiter() {
    limiter() = {};
}

}  // namespace Mdl
