#pragma once

#include <vector>

#include "vti/Candidates.h"

namespace Vxlan {

/// Drops the conflicting VLANs from the candidates of each VTI. Afterwards the controller's error
/// directory holds a record for exactly the controller bindings that were dropped, on any VTI.
void applyErrorStatus(Mdl::Dir& errorStatusDir, std::vector<Candidates>&);

}  // namespace Vxlan
