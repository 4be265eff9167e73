#pragma once

#include <map>

#include "platform/hubstore/EntityManager.h"
#include "platform/mdl/StateMachine.h"

namespace MdlRamtab {

struct MountInfo {
    enum class Mode : std::uint32_t { writer = 0, reader = 3 };

    Mode mode = Mode::reader;
    /// The number of entries that a writer lays each collection out for.
    std::map<Mdl::String8, std::uint32_t> collections{};
};

/// Mounts shared-memory tables. They live in the database's own memory, which takes no laying out.
class Mount : public Mdl::StateMachine {
    // clang-format off
    MDL_STATE_MACHINE(Mount,
        (hold, entityManager, Hubstore::EntityManager))
    // clang-format on

    /// A table that is there already is kept with its contents.
    template <class Table>
    Mdl::Ptr<Table> doMount(std::string_view path, MountInfo const&) {
        return Mdl::dynamicCast<Table>(entityManager()->mount(path, Mdl::typeName(typeid(Table))));
    }
};

}  // namespace MdlRamtab
