#pragma once

#include "vti/Candidates.h"

namespace Vxlan {

/// Drops the conflicting VLANs from the candidates. Afterwards the controller's error directory
/// holds a record for exactly the controller bindings that were dropped.
void applyErrorStatus(Mdl::Dir& errorStatusDir, Candidates&);

}  // namespace Vxlan
