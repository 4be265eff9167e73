#include "platform/mdl/Diagnostics.h"

#include <cstdio>
#include <string>

#include "platform/mdl/Text.h"

namespace Mdl {
namespace {

DiagnosticSink& sink() {
    static DiagnosticSink current;
    return current;
}

}  // namespace

void diagnosticSinkIs(DiagnosticSink replacement) {
    sink() = std::move(replacement);
}

void writeDiagnostic(std::string_view line) {
    std::string text = escapeControls(line);
    if (sink()) return sink()(text);
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

}  // namespace Mdl
