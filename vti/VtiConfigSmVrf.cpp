// A VTI's VRF-to-VNI bindings. They go from the configuration into the status and from there,
// while the VTI is up, into requests for a VLAN and an SVI.

#include "vti/VtiConfigSm.h"
#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

using L3::VrfName;

namespace {

VniSviInfo requestFor(VrfName const& vrf, VniOrNone vni) {
    return {
        .table = stringValue(VniSource::evpnCli),
        .priority = VniSviInfo::VniPriority::evpn,
        .vni = vni,
        .hasSvi = true,
        .force = true,
        .vrf = vrf,
    };
}

// The VTIs share one table of requests, one a VNI. A request of a VRF that one VTI no longer binds
// passes to a VRF that a VTI that is up still binds to its VNI, whichever VTI that is.
std::optional<VrfName> boundVrf(VtiSm& supervisor, VniOrNone vni) {
    for (auto const& [vti, machine] : supervisor.vtiConfigSm()) {
        auto const& status = machine->vtiStatus();
        if (!status || !status->isUp()) continue;
        if (auto vrf = machine->vrfBoundTo(vni)) return vrf;
    }
    return std::nullopt;
}

}  // namespace

void VtiConfigSm::handleVrfToVniMap() {
    MDL_TRACE(8, intfId());
    for (VrfName const& vrf : vtiStatus()->vrfToVniMap().keys()) {
        if (vtiConfig()->vrfToVniMap(vrf).isNone()) vtiStatus()->vrfToVniMapDel(vrf);
    }
    for (VrfName const& vrf : vtiConfig()->vrfToVniMap().keys()) handleVrfToVniMap(vrf);
}

void VtiConfigSm::handleVrfToVniMap(VrfName const& vrf) {
    VniOrNone const vni = vtiConfig()->vrfToVniMap(vrf);
    MDL_TRACE(8, intfId(), " ", vrf, " <=> ", vni);
    if (vni.isNone()) {
        vtiStatus()->vrfToVniMapDel(vrf);
    } else {
        vtiStatus()->vrfToVniMapIs(vrf, vni);
    }
    doUpdateVtiOperStatus();
}

void VtiConfigSm::handleVrfToVniStatus() {
    MDL_TRACE(8, intfId());
    auto const& requests = vtiSm()->evpnCliVniConfig();
    for (auto const& [vni, request] : requests->vniSviInfo()) {
        if (vtiStatus()->vrfToVniMap(request.vrf).isNone()) withdrawRequest(vni);
    }
    for (VrfName const& vrf : vtiStatus()->vrfToVniMap().keys()) handleVrfToVniStatus(vrf);
}

void VtiConfigSm::handleVrfToVniStatus(VrfName const& vrf) {
    MDL_TRACE(8, intfId(), " ", vrf);
    auto const& requests = vtiSm()->evpnCliVniConfig();
    VniOrNone const wanted = vtiStatus()->isUp() ? vtiStatus()->vrfToVniMap(vrf) : VniOrNone::none;
    VniOrNone const old = vtiSm()->requestedVni(vrf);
    MDL_TRACE(9, "requested ", old, ", wanted ", wanted);
    if (!old.isNone() && old != wanted) withdrawRequest(old);
    if (!wanted.isNone()) requests->vniSviInfoIs(requestFor(vrf, wanted));
}

std::optional<VrfName> VtiConfigSm::vrfBoundTo(VniOrNone vni) const {
    return vtiStatusReactor()->vrfsByVni.first(vni);
}

// VRFs on one VNI share one request, which passes to one that is still bound to it.
void VtiConfigSm::withdrawRequest(VniOrNone vni) {
    auto const& requests = vtiSm()->evpnCliVniConfig();
    if (auto const heir = boundVrf(*vtiSm(), vni)) {
        requests->vniSviInfoIs(requestFor(*heir, vni));
    } else {
        requests->vniSviInfoDel(vni);
    }
}

}  // namespace Vxlan
