#pragma once

// The VNI-to-VLAN maps and the transit lists are the agent's own and die with it. These functions
// recover them from the statuses of an earlier run. The first binding pass then corrects them.

#include "models/Vxlan.h"

namespace Vxlan {

/// The VTI's map, created if need be, with the reverse of every binding in the status.
Mdl::Ptr<VniToVlanMap> recoverVniToVlanMap(VtiStatus const&, VniToVlanMaps&);

/// Every VTI's map, and of its transit VNIs those on which a router had a port.
void recoverVniMaps(VtiStatusDir const&, VxlanStatusDir const&, VniToVlanMaps&, LRTransitVniDir&);

}  // namespace Vxlan
