#pragma once

// The three sources of bindings. Each candidate is tested against those collected before it, so
// they must run in this order, the highest priority first.

#include "vti/Candidates.h"

namespace Vxlan {

class VtiConfig;
class VtiSm;

void processStaticBindings(VtiSm const&, VtiConfig const&, Candidates&);

/// One controller source. It counts only while the VTI is a controller client.
void processDynVtepBindings(VtiSm const&, Mdl::Name const& source, Candidates&);

/// The agent's dynamic VLANs, every one of which is offered to every VTI.
void processDynSviBindings(VtiSm const&, Candidates&);

}  // namespace Vxlan
