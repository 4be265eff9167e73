/*
 * Lowers ASCII letters and makes readable names of C++ types.
 */
#include "platform/mdl/String.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Mdl {

String8 toLower(String8 text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

String8 typeName(std::type_info const& type) {
    // The demangler returns a buffer from `malloc`, hence `std::free`, or null on failure, when
    // the mangled name is used.
    std::unique_ptr<char, decltype(&std::free)> const name(abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr),
                                                           &std::free);
    return name ? name.get() : type.name();
}

}  // namespace Mdl
