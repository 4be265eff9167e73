/*
 * Fills the candidates of one VTI from static configuration, controller sources and dynamic SVIs,
 * and marks the VLANs that conflict. Each binding becomes an offer that claims its VNI and, if it
 * is dynamic, is then tested on the VNI side and on the VLAN side against what was collected
 * earlier. Verdicts gather in conflictingVlans, while the candidates themselves stay in place,
 * losers included, until the error status is applied. An offer is stored only after its own
 * dynamic tests, so that it is never compared with itself.
 */
#include "vti/BindingSources.h"

#include "agent/Util.h"
#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {
namespace {

using Bridging::VlanId;
using Bridging::VlanIdOrNone;
using Priority = VniSourcePort::Priority;
using VxlanController::PortVlanPairV2;
using Wirekit::IntfId;

/// A candidate that is being tested, with its VLAN.
struct Offer {
    VlanId vlan;
    VniSourcePort candidate;
};

/// A binding of higher priority stands and the offer is ignored. Between equals, both lose.
bool isExplicit(VniSourcePort const& decisive, Offer const& offer) {
    // The smaller Priority value wins.
    return decisive.priority < offer.candidate.priority;
}

void addConflictingVlan(Candidates& candidates, Offer const& offer, VlanId otherVlan, VniSourcePort const& other) {
    MDL_TRACE(8, offer.vlan, " and ", otherVlan);
    Mdl::log(VXLAN_DYNA_VLANVNI_CONFLICT_PEER, offer.vlan, offer.candidate.vni, offer.candidate.source, candidates.vti,
             otherVlan, other.vni, other.source);
    MDL_TRACE(8, "Setting 'ignored' on the other mapping because it is dynamic.");
    // Only the other VLAN is marked here. On the VNI side checkVniConflict has dealt with the
    // offer's own VLAN already; on the VLAN side the two are the same VLAN.
    candidates.conflictingVlans.insert(otherVlan);
}

/// Claims the offer's VNI for its VLAN. Returns the VLAN that has claimed it already, if one has.
std::optional<VlanId> claimVni(Candidates& candidates, Offer const& offer) {
    // try_emplace leaves an earlier claim untouched. The VLAN returned may be the offer's own, as
    // when a controller binds VLAN 10 to VNI 100 on a second port, so callers must not take every
    // answer for a conflict.
    auto const [claim, isFirst] = candidates.vniToVlan.try_emplace(offer.candidate.vni, offer.vlan);
    if (!isFirst) return claim->second;
    if (offer.candidate.priority != Priority::configured) MDL_TRACE(8, "New mapping on the VNI side.");
    return std::nullopt;
}

// Say VLAN 10 holds VNI 100 and a controller offers VLAN 20 for it. If 10 is configured, only 20
// is marked and 10 stands; if 10 came from a controller too, both are marked. The claimant must
// have a candidate, since best() reads its set.
void checkVniConflict(Candidates& candidates, Offer const& offer, VlanId claimant) {
    MDL_TRACE(8, offer.vlan, " <=> ", offer.candidate.vni);
    if (offer.vlan == claimant) return;
    MDL_TRACE(8, "A conflicting mapping with the same VNI exists.");
    // A VLAN that has a candidate already is judged on the VLAN side.
    if (!candidates.has(offer.vlan)) candidates.conflictingVlans.insert(offer.vlan);
    VniSourcePort const& decisive = candidates.best(claimant);
    if (isExplicit(decisive, offer)) {
        Mdl::log(VXLAN_DYNA_VLANVNI_CONFLICT_CLI_VNI, offer.vlan, offer.candidate.vni, offer.candidate.source,
                 candidates.vti, offer.candidate.vni, claimant);
    } else {
        addConflictingVlan(candidates, offer, claimant, decisive);
    }
}

/// The offer's VLAN must have a candidate. Returns whether the best one has another VNI.
bool checkVlanConflict(Candidates& candidates, Offer const& offer) {
    MDL_TRACE(8, offer.vlan, " <=> ", offer.candidate.vni);
    // With VLAN 10 configured for VNI 100, a controller's VNI 200 is ignored and the VLAN stays
    // unmarked. If both VNIs come from controllers, VLAN 10 is marked and loses both. The answer
    // is true either way.
    VniSourcePort const& decisive = candidates.best(offer.vlan);
    if (offer.candidate.vni == decisive.vni) return false;
    MDL_TRACE(8, "A conflicting mapping with the same VLAN exists.");
    if (isExplicit(decisive, offer)) {
        Mdl::log(VXLAN_DYNA_VLANVNI_CONFLICT_CLI_VLAN, offer.vlan, offer.candidate.vni, offer.candidate.source,
                 candidates.vti, offer.vlan, decisive.vni);
    } else {
        addConflictingVlan(candidates, offer, offer.vlan, decisive);
    }
    return true;
}

/// The VLAN on which the MLAG peers talk must never be bound, so a true answer also marks it.
bool isVlanPeerLinkSvi(VtiSm const& vtiSm, VlanId vlan, Candidates& candidates) {
    MDL_TRACE(8, vlan);
    if (!mlagEnabled(vtiSm.mlagStatus()) || vtiSm.mlagConfig()->localInterface() != Bridging::sviOf(vlan)) return false;
    MDL_TRACE(9, "Invalid. Vlan maps to peer link SVI");
    candidates.conflictingVlans.insert(vlan);
    return true;
}

void processStaticBinding(VtiSm const& vtiSm, VlanId vlan, VniOrNone vni, Candidates& candidates) {
    MDL_TRACE(8, vlan, " <=> ", vni);
    MDL_TRACE(8, "Found static configuration for vlan ", vlan, " vni ", vni);
    // An internal VLAN is just passed over, whereas the peer link check below also marks its VLAN
    // as conflicting.
    if (isInternalVlan(*vtiSm.brConfig(), vlan)) {
        Mdl::log(VXLAN_STATIC_VLANVNI_INVALID_CONFIG_INTERNAL, vlan);
        MDL_TRACE(9, "Invalid. Vlan maps to internal vlan");
        return;
    }
    if (isVlanPeerLinkSvi(vtiSm, vlan, candidates)) {
        Mdl::log(VXLAN_STATIC_VLANVNI_INVALID_CONFIG_PEERLINK, vlan);
        return;
    }
    Offer const offer{vlan, {.vni = vni, .priority = Priority::configured}};
    candidates.vlanToVniSourcePorts[vlan].insert(offer.candidate);
    // The configuration maps each VLAN once and is read first, so the claimant is always another
    // VLAN and no VLAN-side test is needed. With 10, 20 and 30 all on VNI 100, 20 and 30 each find
    // claimant 10, and all three are marked.
    if (auto const claimant = claimVni(candidates, offer)) {
        MDL_TRACE(8, "vni ", vni, " is already mapped to vlan ", *claimant, ", ignoring both");
        candidates.conflictingVlans.insert({vlan, *claimant});
    }
}

/// None while the port has no access VLAN yet.
VlanIdOrNone accessVlanOf(Bridging::Config const& bridging, IntfId port) {
    VlanIdOrNone const vlan = nativeVlanOf(bridging, port);
    if (vlan.isNone()) {
        MDL_TRACE(9, "Interface (", port, ") setup is not complete yet");
    } else {
        MDL_TRACE(9, "Re mapping vlan 0 to ", vlan, " from access port ", port);
    }
    return vlan;
}

/// Puts the VLAN of an accepted binding on its trunk port. An access port is in its VLAN anyway.
void recordPort(Candidates& candidates, VlanId vlan, IntfId port, bool isAccessPort) {
    bool const isFirst = !candidates.has(vlan);
    if (isAccessPort) {
        MDL_TRACE(8, isFirst ? "First zero mapping, assigning VNI."
                             : "Existing zero mapping, no dynamic port configuration required, VNI already assigned.");
        return;
    }
    MDL_TRACE(8,
              isFirst ? "New mapping on the VLAN side, assigning VNI and adding to port "
                      : "Existing mapping, adding VLAN to physical port ",
              port);
    // Without a port the binding gets no entry here, though its candidate is still stored by the
    // caller.
    if (!port.empty()) candidates.vlanToPorts[vlan].insert(port);
}

void processDynVtepBinding(VtiSm const& vtiSm, Mdl::Name const& source, PortVlanPairV2 const& pair, Vni vni,
                           Candidates& candidates) {
    if (!validMapping(vtiSm.brConfig(), vtiSm.mlagStatus(), vtiSm.mlagConfig(), pair, source)) return;
    IntfId const port = localPort(IntfId(pair.port), vtiSm.mlagStatus(), vtiSm.mlagConfig());
    MDL_TRACE(9, "(", source, " ", candidates.vti, ") Processing vlanToVni ", port, ",", pair.vlan, " <=> ", vni);

    bool const isAccessPort = pair.vlan.isNone();
    VlanIdOrNone const vlan = isAccessPort ? accessVlanOf(*vtiSm.brConfig(), port) : pair.vlan;
    // No error is raised for an incomplete port; a later change of its access VLAN arms another
    // pass.
    if (vlan.isNone()) return;
    // The candidate keeps the port as the controller named it, because error records are matched
    // by that name. The translated local port is used for vlanToPorts.
    Offer const offer{VlanId(vlan), {vni, source, pair.port, Priority::controller}};
    if (isVlanPeerLinkSvi(vtiSm, offer.vlan, candidates)) {
        Mdl::log(VXLAN_DYNA_VLANVNI_INVALID_CONFIG_PEERLINK, source, offer.vlan);
        return;
    }

    if (auto const claimant = claimVni(candidates, offer)) checkVniConflict(candidates, offer, *claimant);
    // The port is recorded for a VLAN's first candidate or for one that agrees with the best VNI.
    // A first candidate that lost on the VNI side gets its port too, but its VLAN is marked by
    // then and applyErrorStatus erases the entry.
    if (!candidates.has(offer.vlan) || !checkVlanConflict(candidates, offer)) {
        recordPort(candidates, offer.vlan, port, isAccessPort);
    }
    // Even a loser is kept: the controller is to hear of it if its VLAN is dropped.
    candidates.vlanToVniSourcePorts[offer.vlan].insert(offer.candidate);
}

void processDynSviBinding(VlanId vlan, VniSourcePair const& binding, Candidates& candidates) {
    MDL_TRACE(8, vlan);
    Offer const offer{vlan, {.vni = binding.vni, .source = binding.source, .priority = Priority::dynamicSvi}};
    if (auto const claimant = claimVni(candidates, offer)) {
        // If dynamic VLANs 10 and 20 both want VNI 100, 10 gives up its source entry when 20
        // arrives, and both are marked. For a configured or controller claimant there is no entry
        // and nothing is erased.
        candidates.vlanToSource.erase(*claimant);
        checkVniConflict(candidates, offer, *claimant);
    } else if (!candidates.has(vlan)) {
        candidates.vlanToSource[vlan] = binding.source;
    }
    // The result is not needed, as an SVI binding has no port to record.
    if (candidates.has(vlan)) checkVlanConflict(candidates, offer);
    candidates.vlanToVniSourcePorts[vlan].insert(offer.candidate);
}

}  // namespace

void processStaticBindings(VtiSm const& vtiSm, VtiConfig const& vtiConfig, Candidates& candidates) {
    MDL_TRACE(8, candidates.vti);
    for (auto const& [vlan, vni] : vtiConfig.vlanToVniMap()) {
        // An entry without a VNI must not get through: none is a valid key of vniToVlan, so two
        // such VLANs would collide.
        if (!vni.isNone()) processStaticBinding(vtiSm, vlan, vni, candidates);
    }
}

void processDynVtepBindings(VtiSm const& vtiSm, Mdl::Name const& source, Candidates& candidates) {
    MDL_TRACE(8, source, " ", candidates.vti);
    auto const follower = vtiSm.vtepConfigDirSm(source)->vtiStatus(candidates.vti);
    if (!follower) {
        MDL_TRACE(8, "Not processing source ", source);
        return;
    }
    MDL_TRACE(8, "Processing add/update of source ", source, "'s ", candidates.vti);
    if (!follower->vtepConfigSm()) {
        MDL_TRACE(8, "Ignoring dynamic mapping, interface not in client mode.");
        return;
    }
    auto const config = follower->vtepConfigSm()->vtepConfig();
    // The last source that gets this far decides the BFD VNI, whereas transit VNIs add up over the
    // sources.
    candidates.bfdVni = config->bfdVni();
    for (auto const& [pair, vni] : config->vlanToVniMap()) processDynVtepBinding(vtiSm, source, pair, vni, candidates);
    for (Vni const vni : config->vniWithoutVlan().keys()) candidates.transitVnis.insert(vni);
}

void processDynSviBindings(VtiSm const& vtiSm, Candidates& candidates) {
    for (auto const& [vlan, binding] : vtiSm.dynVlanToVniMap()->vlanToVniMap()) {
        MDL_TRACE(8, vlan, " <=> ", binding.vni, " from ", binding.source);
        if (isVlanPeerLinkSvi(vtiSm, vlan, candidates)) {
            Mdl::log(VXLAN_DYNA_VLANVNI_INVALID_CONFIG_PEERLINK, binding.source, vlan);
        } else {
            processDynSviBinding(vlan, binding, candidates);
        }
    }
}

}  // namespace Vxlan
