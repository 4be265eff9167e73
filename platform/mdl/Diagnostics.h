#pragma once

#include <functional>
#include <string_view>

namespace Mdl {

/// Receives each log message, trace line and exception report as one line without its newline.
using DiagnosticSink = std::function<void(std::string_view line)>;

/// Redirects diagnostics. An empty sink restores standard error.
void diagnosticSinkIs(DiagnosticSink);

/// Control characters are escaped, so no name from outside can forge a line.
void writeDiagnostic(std::string_view line);

}  // namespace Mdl
