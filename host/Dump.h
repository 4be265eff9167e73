#pragma once

#include "host/Path.h"

namespace Host {

/// A script that rebuilds all at and under a place: first the `add` lines, so that the `set` lines
/// can refer to any entity.
Mdl::String8 dump(Place const&);

/// The same for the whole database.
Mdl::String8 dump(Hubstore::EntityManager const&);

}  // namespace Host
