// The learning restriction and the time of counter clearing of each bound VLAN.

#include "vti/VxlanConfigFloodSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {
namespace {

// A request time of exactly 0.0 means that nothing was requested, so it leads to a deletion in the
// status and is not stored there.
constexpr double noRequest = 0.0;

// Used with addPrefixes to bring a status list in line with a configured one. From {P, Q} to {Q:
// True, R: True, P: False}, this drops P, and addPrefixes then adds R; Q is never removed.
void prunePrefixes(LearnRestrict& status, Mdl::View<VtepPrefix, bool> const& configured) {
    for (VtepPrefix const& prefix : status.prefixList().keys()) {
        if (!isHeld(configured, prefix)) status.prefixListDel(prefix);
    }
}

void addPrefixes(LearnRestrict& status, Mdl::View<VtepPrefix, bool> const& configured) {
    for (VtepPrefix const& prefix : configured.keys()) {
        if (isHeld(configured, prefix)) status.prefixListIs(prefix, true);
    }
}

}  // namespace

AllowLearnMode getLearnFrom(VxlanConfig const& config, Bridging::VlanId vlan) {
    auto const own = config.vlanToLearnRestrict(vlan);
    // An own restriction whose mode is notSet does not hide the VTI's mode.
    if (own && own->learnFrom() != AllowLearnMode::notSet) return own->learnFrom();
    return config.learnFrom() != AllowLearnMode::notSet ? config.learnFrom() : AllowLearnMode::any;
}

void updateLearnStatus(VxlanConfig const& config, Bridging::VlanId vlan, VxlanStatus& status) {
    auto const own = config.vlanToLearnRestrict(vlan);
    // Prefixes fall back differently from the mode: an own restriction supplies the prefixes even
    // if it has none. With an own mode of notSet and own prefixes {P}, against the VTI's mode M
    // and prefixes {Q}, the VLAN ends up with M and {P}.
    auto const prefixes = own ? own->prefixList() : config.learnPrefixList();
    auto const restriction = status.vlanToLearnRestrictIs(vlan);
    // Pruning comes before the mode change and adding after it, so the new mode is not paired with
    // a prefix that is no longer configured.
    prunePrefixes(*restriction, prefixes);
    restriction->learnFromIs(getLearnFrom(config, vlan));
    addPrefixes(*restriction, prefixes);
}

// Creates the status entry if it is missing and does not check the binding, so callers must pass
// bound VLANs only.
void VxlanConfigFloodSm::updateLearnMode(VlanId vlan) {
    vxlanStatus()->vlanToLearnRestrictIs(vlan)->learnFromIs(getLearnFrom(*vxlanConfig(), vlan));
}

Mdl::Ptr<LearnRestrict> VxlanConfigFloodSm::learnStatusIs(VlanId vlan) {
    // A new entry gets its mode before a caller adds prefixes to it. An existing entry keeps the
    // mode it has.
    if (!vxlanStatus()->vlanToLearnRestrict(vlan)) updateLearnMode(vlan);
    return vxlanStatus()->vlanToLearnRestrictIs(vlan);
}

// An emptied restriction stays: its mode still counts.
void VxlanConfigFloodSm::updateLearnPrefix(VlanId vlan, VtepPrefix const& prefix, bool held) {
    if (held) {
        learnStatusIs(vlan)->prefixListIs(prefix, true);
    } else if (auto const status = vxlanStatus()->vlanToLearnRestrict(vlan)) {
        status->prefixListDel(prefix);
    }
}

void VxlanConfigFloodSm::handleLearnFrom() {
    FLOOD_TRACE(8, vxlanConfig()->learnFrom());
    // VLANs with a mode of their own are visited too, but getLearnFrom returns that mode again, so
    // the VTI's change does not override it.
    for (VlanId const vlan : mappedVlans()) updateLearnMode(vlan);
}

void VxlanConfigFloodSm::handleLearnPrefixList() {
    FLOOD_TRACE(8);
    for (VtepPrefix const& prefix : vxlanConfig()->learnPrefixList().keys()) handleLearnPrefixList(prefix);
}

void VxlanConfigFloodSm::handleLearnPrefixList(VtepPrefix const& prefix) {
    FLOOD_TRACE(8, prefix);
    bool const held = isHeld(vxlanConfig()->learnPrefixList(), prefix);
    for (VlanId const vlan : mappedVlans()) {
        // Any own restriction, even one without prefixes, shields the VLAN from changes to the
        // VTI's prefixes.
        if (!vxlanConfig()->vlanToLearnRestrict(vlan)) updateLearnPrefix(vlan, prefix, held);
    }
}

void VxlanConfigFloodSm::handleVlanToLearnRestrict() {
    FLOOD_TRACE(8);
    for (VlanId const vlan : vxlanStatus()->vlanToLearnRestrict().keys()) {
        if (!isMapped(vlan)) vxlanStatus()->vlanToLearnRestrictDel(vlan);
    }
    // Rebuilds both mode and prefixes for each bound VLAN, whether or not it has its own
    // restriction, so VLANs without one get the VTI's values.
    for (VlanId const vlan : mappedVlans()) handleVlanToLearnRestrict(vlan);
}

void VxlanConfigFloodSm::handleVlanToLearnRestrict(VlanId vlan) {
    FLOOD_TRACE(8, vlan);
    if (isMapped(vlan)) updateLearnStatus(*vxlanConfig(), vlan, *vxlanStatus());
}

void VxlanConfigFloodSm::MdlVlanToLearnRestrictSm::handleInitialized() {
    FLOOD_TRACE(8, vlan());
    initializedIs(true);
    handlePrefixList();
}

void VxlanConfigFloodSm::MdlVlanToLearnRestrictSm::handleLearnFrom() {
    FLOOD_TRACE(8, vlan());
    if (sm().isMapped(vlan())) sm().updateLearnMode(vlan());
}

void VxlanConfigFloodSm::MdlVlanToLearnRestrictSm::handlePrefixList() {
    FLOOD_TRACE(8, vlan());
    if (!sm().isMapped(vlan())) return;
    auto const status = sm().learnStatusIs(vlan());
    prunePrefixes(*status, notifier()->prefixList());
    addPrefixes(*status, notifier()->prefixList());
}

void VxlanConfigFloodSm::MdlVlanToLearnRestrictSm::handlePrefixList(VtepPrefix const& prefix) {
    FLOOD_TRACE(8, vlan(), " ", prefix);
    // The prefix is looked up again in the VLAN's own list, so one path serves both adding and
    // removing it.
    if (sm().isMapped(vlan())) sm().updateLearnPrefix(vlan(), prefix, isHeld(notifier()->prefixList(), prefix));
}

void VxlanConfigFloodSm::MdlVlanToLearnRestrictSm::doPrepareToDie() {
    FLOOD_TRACE(8, vlan());
    sm().vxlanStatus()->vlanToLearnRestrictDel(vlan());
    if (sm().isMapped(vlan())) updateLearnStatus(*sm().vxlanConfig(), vlan(), *sm().vxlanStatus());
}

void VxlanConfigFloodSm::handleVlanToClearCounterRequestTime() {
    FLOOD_TRACE(8);
    for (VlanId const vlan : vxlanStatus()->vlanToClearCounterRequestTime().keys()) {
        // This pass is needed because the next loop visits only VLANs that have a configured
        // entry. It also covers VLANs that are no longer bound.
        if (vxlanCounterConfig()->vlanToClearCounterRequestTime(vlan) == noRequest) {
            vxlanStatus()->vlanToClearCounterRequestTimeDel(vlan);
        }
    }
    for (VlanId const vlan : vxlanCounterConfig()->vlanToClearCounterRequestTime().keys()) {
        handleVlanToClearCounterRequestTime(vlan);
    }
}

void VxlanConfigFloodSm::handleVlanToClearCounterRequestTime(VlanId vlan) {
    FLOOD_TRACE(8, vlan);
    // A request for an unbound VLAN is passed over here, not lost: handleVlanToVniMap calls this
    // again when the VLAN is bound, and the configured time is copied then.
    if (!isMapped(vlan)) return;
    if (double const time = vxlanCounterConfig()->vlanToClearCounterRequestTime(vlan); time == noRequest) {
        vxlanStatus()->vlanToClearCounterRequestTimeDel(vlan);
    } else {
        vxlanStatus()->vlanToClearCounterRequestTimeIs(vlan, time);
    }
}

}  // namespace Vxlan
