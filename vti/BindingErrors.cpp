/*
 * Carries out the conflict verdicts that the binding sources left in the candidates of each VTI.
 * Old error records are first compared with the complete candidates, then each conflicting VLAN is
 * taken out and its controller bindings are reported. The candidates of all VTIs must therefore be
 * collected before the call, and they are changed in place.
 */
#include "vti/BindingErrors.h"

#include "models/VxlanController.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {
namespace {

using Bridging::VlanId;
using Priority = VniSourcePort::Priority;
using VxlanController::ErrorStatusV2;

// The VLAN must be marked and the very same binding must be among its candidates; a VLAN that now
// conflicts over another VNI does not keep an old error alive.
bool isRefused(Candidates const& candidates, VlanId vlan, VniSourcePort const& candidate) {
    return candidates.conflictingVlans.contains(vlan) && candidates.has(vlan) &&
           candidates.vlanToVniSourcePorts.at(vlan).contains(candidate);
}

// A record names the source and the port, not the VTI: whichever VTI refuses the binding keeps it.
bool allStillHold(Mdl::Name const& source, VxlanController::PortErrorV2 const& port,
                  std::vector<Candidates> const& vtis) {
    for (auto const& [vlan, vni] : port.vlanVniError()) {
        MDL_TRACE(9, "Checking for applicability of existing error (", source, ", ", port.name(), ", ", vlan, ", ", vni,
                  ")");
        VniSourcePort const binding{vni, source, port.name(), Priority::controller};
        if (std::ranges::none_of(vtis, [&](Candidates const& vti) { return isRefused(vti, vlan, binding); }))
            return false;
    }
    return true;
}

/// A port's record goes as a whole; what still holds of it is written again afterwards.
void removeStaleErrors(Mdl::Dir& errorStatusDir, std::vector<Candidates> const& candidates) {
    for (auto const& [source, entry] : errorStatusDir.entityRef()) {
        auto const errors = Mdl::dynamicCast<ErrorStatusV2>(entry);
        if (!errors) continue;
        for (auto const& [name, port] : errors->portError()) {
            // If a port has errors for VLANs 10 and 20 and only 20 is still refused, both go here
            // and reportRefusal writes 20 again.
            if (allStillHold(source, *port, candidates)) continue;
            MDL_TRACE(9, "Error no longer applies, removing.");
            errors->portErrorDel(name);
        }
    }
}

void reportRefusal(Mdl::Dir& errorStatusDir, VlanId vlan, VniSourcePort const& candidate) {
    if (candidate.priority != Priority::controller || candidate.port.empty()) return;
    MDL_TRACE(9, "Adding error (", candidate.source, ", ", candidate.port, ", ", vlan, ", ", candidate.vni, ")");
    auto const errors = errorStatusDir.createEntity<ErrorStatusV2>(candidate.source);
    errors->portErrorIs(candidate.port)->vlanVniErrorIs(vlan, candidate.vni);
}

}  // namespace

void applyErrorStatus(Mdl::Dir& errorStatusDir, std::vector<Candidates>& vtis) {
    // Must come before the loop, which extracts the very candidates that isRefused looks up.
    removeStaleErrors(errorStatusDir, vtis);
    for (Candidates& candidates : vtis) {
        MDL_TRACE(8, candidates.vti);
        for (VlanId const vlan : candidates.conflictingVlans) {
            // The handle is empty for a VLAN marked without any candidate, such as the peer
            // link's, and then has no mapped() to read.
            if (auto const dropped = candidates.vlanToVniSourcePorts.extract(vlan)) {
                for (VniSourcePort const& candidate : dropped.mapped()) reportRefusal(errorStatusDir, vlan, candidate);
            }
            MDL_TRACE(9, "Removing conflicting VLAN ", vlan);
            candidates.vlanToPorts.erase(vlan);
        }
    }
}

}  // namespace Vxlan
