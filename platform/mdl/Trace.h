#pragma once

#include "platform/mdl/Text.h"

namespace Mdl {

/// A trace facility. It is off until somebody gives it a level.
struct TraceHandle {
    static constexpr int off = -1;
    static constexpr int maxLevel = 9;

    String8 facility;
    /// Traces up to this level are written.
    int level = off;
};

/// The facility of that name, created on first use.
TraceHandle& traceHandle(String8 const& facility);
/// Null when no source file traces under that name.
TraceHandle* findTraceHandle(String8 const& facility);

/// A piece of a trace line, where a flag reads 0 or 1.
struct Traced : Displayed {
    using Displayed::Displayed;
    Traced(bool const& flag) : Displayed(flag ? "1" : "0") {}
};

void traceHelper(TraceHandle const&, int level, char const* file, int line, char const* function,
                 std::initializer_list<Traced> pieces);

}  // namespace Mdl

/// Names the facility of this source file's traces.
#define MDL_TRACE_FACILITY(facility) \
    [[maybe_unused]] static Mdl::TraceHandle const& mdlTraceHandle = Mdl::traceHandle(facility)

/// Writes one line: the function's signature, then the pieces. While the level is off they are
/// not evaluated.
#define MDL_TRACE(traceLevel, ...) \
    (mdlTraceHandle.level < (traceLevel) \
         ? void() \
         : Mdl::traceHelper(mdlTraceHandle, traceLevel, __FILE__, __LINE__, __PRETTY_FUNCTION__, {__VA_ARGS__}))
