#include "vtepstatus/VtepStatusV2Sm.h"

MDL_TRACE_FACILITY("VxlanVtepStatusSm");

namespace Vxlan {

using VxlanController::VtepConfigDirV2;

MDL_REGISTER(VtepStatusV2Sm, vtepStatusV2SmFactory);

void VtepStatusV2Sm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    handleDynVtepConfigEntry();
}

void VtepStatusV2Sm::handleDynVtepConfigEntry() {
    MDL_TRACE(8, " inited: ", initialized());
    if (!initialized()) return;
    for (Mdl::Name const& name : dynVtepConfigDir()->entityRef().keys()) handleDynVtepConfigEntry(name);
}

void VtepStatusV2Sm::handleDynVtepConfigEntry(Mdl::Name const& name) {
    MDL_TRACE(8, name, " inited: ", initialized());
    auto const source = dynVtepConfigDir()->entityPtr<VtepConfigDirV2>(name);
    if (!source) dropSource(name);
    if (vtiStatusDir()->vtiStatus().empty()) {
        MDL_TRACE(8, " no VTI exists ");
    } else if (source) {
        adoptSource(name, source);
    }
}

// BFD starts afresh also when the source is the one that it runs for already.
void VtepStatusV2Sm::adoptSource(Mdl::Name const& name, Mdl::Ptr<VtepConfigDirV2 const> const& source) {
    vtepConfigDirV2Is(source);
    MDL_TRACE(8, "dir to add is ", name);
    for (Mdl::Name const& prior : vtepConfigDirBfdSm().keys()) {
        MDL_TRACE(8, "del prior config entry ", prior);
        vtepConfigDirBfdSmDel(prior);
    }
    MDL_ASSERT(vtepConfigDirBfdSm().empty(), "vtepConfigDirBfdSms() == 0");
    MDL_TRACE(8, "create Sm for ", name);
    vtepConfigDirBfdSmIs(name, source, vtiStatusDir(), vtepStatusDirV2(), bfdTunnelAppConfig(), bfdStatusPeer(),
                         bridgingConfig(), bridgingHwCapabilities(), mlagStatus(), mlagVxlanStatus(), bfdVniConfig());
}

void VtepStatusV2Sm::dropSource(Mdl::Name const& name) {
    if (vtepConfigDirV2() && vtepConfigDirV2()->name() == name) vtepConfigDirV2Del();
    if (!vtepConfigDirBfdSm(name)) return;
    MDL_TRACE(8, "del ", name);
    vtepConfigDirBfdSmDel(name);
}

void VtepStatusV2Sm::handleBfdVni() {
    MDL_TRACE(8);
    for (auto const& [vti, reactor] : vtiStatus()) reactor->advertiseBfdVni();
}

}  // namespace Vxlan
