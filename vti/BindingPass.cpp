// The binding pass, the one place where VLAN-to-VNI bindings are decided. It recomputes every VTI
// from its inputs and keeps nothing between runs but what it wrote into entities.

#include "platform/brixutils/VlanIdSet.h"
#include "vti/BindingErrors.h"
#include "vti/BindingSources.h"
#include "vti/VtiBindings.h"
#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {
namespace {

using Bridging::VlanId;
using PortToVlans = std::map<Wirekit::IntfId, std::set<VlanId>>;
using SourceToVlans = std::map<Mdl::String8, std::set<VlanId>>;

Candidates collectCandidates(VtiSm const& vtiSm, VtiConfigSm const& vti) {
    Candidates candidates{.vti = vti.intfId()};
    processStaticBindings(vtiSm, *vti.vtiConfig(), candidates);
    for (Mdl::Name const& source : vtiSm.vtepConfigDirSm().keys()) processDynVtepBindings(vtiSm, source, candidates);
    processDynSviBindings(vtiSm, candidates);
    return candidates;
}

/// Allows the controller's VLANs on their ports, and has all of those VLANs exist.
void refreshAllowedVlans(Bridging::Input::AllowedVlans& allowedVlans, Bridging::Input::VlanIdSet& vlanIdSet,
                         PortToVlans const& portToVlans) {
    for (Wirekit::IntfId const port : allowedVlans.vlans().keys()) {
        if (!portToVlans.contains(port)) allowedVlans.vlansDel(port);
    }
    BrixUtils::VlanIdSet all;
    for (auto const& [port, vlans] : portToVlans) {
        for (VlanId const vlan : vlans) {
            MDL_TRACE(9, "Adding ", vlan, " to port ", port);
            all.doAdd(vlan.value());
        }
        auto const text = BrixUtils::VlanIdSet(vlans).multiRangeString();
        MDL_TRACE(9, "Setting allowedVlan for port ", port, " to ", text);
        allowedVlans.vlansByIntfIdIs(port, text);
    }
    MDL_TRACE(9, "Setting vlanIdSet to '", all.multiRangeString(), "'");
    vlanIdSet.vlansIs(all.multiRangeString());
}

/// Has one source's dynamic VLANs exist, in a trunk group that keeps them off the other trunks.
void refreshDynVlanIdSet(SourceToVlans const& sourceToVlans, Bridging::Input::VlanIdSet& vlanIdSet,
                         Mdl::String8 const& source) {
    if (!sourceToVlans.contains(source)) {
        vlanIdSet.vlansIs("");
        return;
    }
    auto const& vlans = sourceToVlans.at(source);
    for (VlanId const vlan : vlans) MDL_TRACE(9, "Adding ", vlan, " to subdir ", source);
    auto const text = BrixUtils::VlanIdSet(vlans).multiRangeString();
    MDL_TRACE(9, "dynVlan config, setting vlanIdSet to ", text, " and trunk group to ", source);
    vlanIdSet.vlansIs(text);
    vlanIdSet.trunkGroupIs(source, true);
}

}  // namespace

void VtiSm::handleClock() {
    MDL_TRACE(8, "VtiSm::handleClock()");
    PortToVlans portToVlans;
    SourceToVlans sourceToVlans;
    // The errors are the controller's, whichever VTI refuses a binding: all are decided before any is applied.
    std::vector<Candidates> vtis;
    for (auto const& [intfId, vti] : vtiConfigSm()) {
        MDL_TRACE(8, "Processing changes to Vxlan interface ", intfId);
        vtis.push_back(collectCandidates(*this, *vti));
    }
    applyErrorStatus(*errorStatusDir(), vtis);
    for (Candidates const& candidates : vtis) {
        auto const vti = vtiConfigSm(candidates.vti);
        for (auto const& [vlan, ports] : candidates.vlanToPorts) {
            for (Wirekit::IntfId const port : ports) portToVlans[port].insert(vlan);
        }
        for (auto const& [vlan, source] : candidates.vlanToSource) sourceToVlans[source].insert(vlan);
        applyBindings(*vti, candidates);
        vti->doUpdateVtiOperStatus();
    }
    refreshAllowedVlans(*allowedVlans(vxlanSubdir), *vlanIdSet(vxlanSubdir), portToVlans);
    for (Mdl::String8 const& source : {lrSubdir(), evpnSubdir(), bfdSubdir()}) {
        refreshDynVlanIdSet(sourceToVlans, *vlanIdSet(source), source);
    }
    MDL_TRACE(8, " done ");
}

}  // namespace Vxlan
