#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

namespace Mdl {

using String8 = std::string;
using String = std::string;
/// The name of an entity in a directory or a collection.
using Name = std::string;

String8 toLower(String8 text);

/// The qualified name of a C++ type, which is also its name in the type registry.
String8 typeName(std::type_info const&);

}  // namespace Mdl
