#pragma once

#include "vti/Candidates.h"

namespace Vxlan {

class VtiConfigSm;

/// Programs the best candidate of every VLAN on the VTI, and removes whatever else was bound. The
/// candidates must be rid of their conflicts.
void applyBindings(VtiConfigSm&, Candidates const&);

}  // namespace Vxlan
