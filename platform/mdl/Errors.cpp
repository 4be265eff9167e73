/*
 * Raises typed exceptions with composed messages, stops escaping ones in `contain`, and ends the
 * process for `fatal` and `assertionFailed`, which both print one last line first.
 */
#include "platform/mdl/Errors.h"

#include <cstdio>
#include <cstdlib>

#include "platform/mdl/Diagnostics.h"
#include "platform/mdl/Text.h"

namespace Mdl {
namespace {

// Flushes stdout before writing, since the callers end the process through `_Exit` or `abort`,
// neither of which is sure to flush buffered output.
void lastWords(String8 const& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

void throwRangeException(String8 const& text) {
    throw RangeException(text);
}

void throwNameInUseException(std::string_view subject, std::string_view parameter, std::string_view given,
                             std::string_view held) {
    throw NameInUseException(concat("Reinstantiating ", subject, " where constructor parameter attribute _", parameter,
                                    " has a different value of ", given, " than the current value of ", held,
                                    " not allowed"));
}

// The handlers run under `noexcept` too, so an exception raised while reporting would terminate
// the process.
void contain(FunctionRef<void()> action) noexcept {
    try {
        action();
    } catch (std::exception const& error) {
        writeDiagnostic(concat("exception: ", error.what()));
    } catch (...) {
        writeDiagnostic("exception: of unknown type");
    }
}

void fatal(std::string_view text) {
    lastWords(concat("fatal: ", text));
    // Runs no static destructors and no `atexit` handlers.
    std::_Exit(EXIT_FAILURE);
}

void assertionFailed(char const* text, char const* file, int line) {
    lastWords(concat("assertion failed at ", file, ":", line, ": ", text));
    std::abort();
}

}  // namespace Mdl
