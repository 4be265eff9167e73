#pragma once

#include <any>
#include <vector>

#include "platform/hubstore/EntityManager.h"
#include "platform/mdl/Type.h"

namespace Host {

/// What a path of the script language names. The path is checked against the types in full, also
/// where it runs through entries that do not exist.
struct Place {
    enum class Kind {
        dirEntry,    ///< `entity`, which stands in `dir` under `names`
        attribute,   ///< all of `attribute` of `owner`
        keyedEntry,  ///< the entry `key` of that attribute; `entity` if it is one
    };

    Kind kind = Kind::dirEntry;
    /// The path in the form that `get` prints.
    Mdl::String8 text;

    /// The last directory on the path that exists, and the names that lead on from it.
    Mdl::Ptr<Mdl::Dir> dir;
    std::vector<Mdl::Name> names;

    Mdl::Ptr<Mdl::Entity> owner;
    Mdl::Attribute const* attribute = nullptr;
    std::any key;

    Mdl::Ptr<Mdl::Entity> entity;
    /// The path of the first entity on the way that does not exist; empty when all do.
    Mdl::String8 missing;
    /// The path goes on through an absent directory entry that lies under no mount. Entries come
    /// and go under a mount; elsewhere such a path is a slip.
    bool underUnknownDirectory = false;
    /// The path has a key beyond an absent directory entry, so it names no directory entry.
    bool hasUntypedKey = false;
};

/// Reads one path. Anything malformed or unknown to the types raises the range exception.
Place readPlace(Mdl::TextReader&, Hubstore::EntityManager const&);

/// The path of something in a directory.
Mdl::String8 joinPath(Mdl::String8 const& above, Mdl::String8 const& step);

}  // namespace Host
