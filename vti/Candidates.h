#pragma once

#include <map>
#include <set>

#include "models/Bridging.h"
#include "vti/VniSourcePort.h"

namespace Vxlan {

/// What the sources offer to one VTI in one binding pass, and what the conflict rules make of it.
struct Candidates {
    Wirekit::IntfId vti;
    /// No set is empty.
    std::map<Bridging::VlanId, std::set<VniSourcePort>> vlanToVniSourcePorts{};
    /// The first VLAN that claimed each VNI.
    std::map<VniOrNone, Bridging::VlanId> vniToVlan{};
    /// These lose every candidate, whatever its priority.
    std::set<Bridging::VlanId> conflictingVlans{};
    /// The local trunk ports on which the controller uses each VLAN.
    std::map<Bridging::VlanId, std::set<Wirekit::IntfId>> vlanToPorts{};
    /// The dynamic VLANs that nothing else claims, with their sources.
    std::map<Bridging::VlanId, Mdl::String8> vlanToSource{};
    std::set<Vni> transitVnis{};
    VniOrNone bfdVni{};

    bool has(Bridging::VlanId vlan) const { return vlanToVniSourcePorts.contains(vlan); }
    VniSourcePort const& best(Bridging::VlanId vlan) const { return *vlanToVniSourcePorts.at(vlan).begin(); }
};

}  // namespace Vxlan
