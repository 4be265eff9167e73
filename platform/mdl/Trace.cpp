#include "platform/mdl/Trace.h"

#include <map>

#include "platform/mdl/Diagnostics.h"

namespace Mdl {
namespace {

std::map<String8, TraceHandle>& handles() {
    static std::map<String8, TraceHandle> all;
    return all;
}

}  // namespace

TraceHandle& traceHandle(String8 const& facility) {
    return handles().try_emplace(facility, TraceHandle{.facility = facility}).first->second;
}

TraceHandle* findTraceHandle(String8 const& facility) {
    return handles().contains(facility) ? &traceHandle(facility) : nullptr;
}

void traceHelper(TraceHandle const& handle, int level, char const* file, int line, char const* function,
                 std::initializer_list<Traced> pieces) {
    std::string_view const path = file;
    String8 text;
    for (Traced const& piece : pieces) text += piece.text();
    bool const needsBlank = !text.empty() && !text.starts_with(' ') && !text.starts_with(':');
    writeDiagnostic(concat("trace ", handle.facility, " ", level, " ", path.substr(path.rfind('/') + 1), ":", line, " ",
                           function, needsBlank ? " " : "", text));
}

}  // namespace Mdl
