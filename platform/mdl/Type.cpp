#include "platform/mdl/Type.h"

#include <typeindex>

namespace Mdl {
namespace {

struct Registry {
    std::map<std::type_index, Type> types;
    std::map<String8, Type const*, std::less<>> byName;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

Attribute const* Type::attribute(std::string_view attributeName) const {
    for (auto const& candidate : attributes) {
        if (candidate->name == attributeName) return candidate.get();
    }
    return nullptr;
}

Type const* findType(std::string_view name) {
    auto const entry = registry().byName.find(name);
    return entry == registry().byName.end() ? nullptr : entry->second;
}

Type const* findType(std::type_info const& id) {
    auto const entry = registry().types.find(id);
    return entry == registry().types.end() ? nullptr : &entry->second;
}

Type& addType(std::type_info const& id) {
    auto const [entry, inserted] = registry().types.try_emplace(id);
    MDL_ASSERT(inserted, "type registered twice");
    Type& type = entry->second;
    type.name = typeName(id);
    registry().byName[type.name] = &type;
    return type;
}

std::any invoke(PtrInterface& object, String8 const& procedure, std::vector<std::any> const& arguments) {
    Type const* const type = object.fwkType();
    if (!type || !type->procedures.contains(procedure)) {
        throwRangeException(concat(typeName(typeid(object)), " has no procedure ", procedure));
    }
    Ptr<PtrInterface> const pin(&object);
    return type->procedures.at(procedure)(object, arguments);
}

}  // namespace Mdl
