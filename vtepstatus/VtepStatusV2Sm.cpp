#include "vtepstatus/VtepStatusV2Sm.h"

#include "vtepstatus/FabricDevice.h"

MDL_TRACE_FACILITY("VxlanVtepStatusSm");

namespace Vxlan {

using VxlanController::VtepConfigDirV2;

MDL_REGISTER(VtepStatusV2Sm, vtepStatusV2SmFactory);

void VtepStatusV2Sm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    removeStaleRecords();
    handleDynVtepConfigEntry();
    removeStaleSessions();
}

// Our own deletions come with the VTI's status, or before the VTI's reactor exists.
void VtepStatusV2Sm::handleVtepStatusV2(Mdl::Name const& name) {
    if (vtepStatusDirV2()->vtepStatusV2(name)) return;
    auto const vti = Wirekit::IntfId::parse(name);
    auto const reactor = vti ? vtiStatus(*vti) : nullptr;
    if (!reactor || !reactor->initialized() || !vtiStatusDir()->vtiStatus(*vti)) return;
    MDL_TRACE(8, " port ", name, " deleted from vtepStatusV2, recreated");
    reactor->rewriteRecord();
}

void VtepStatusV2Sm::removeStaleRecords() {
    // Where a VTI remains, it has told the fabric device of its own BFD VLAN.
    if (vtiStatus().empty() && !vtepStatusDirV2()->vtepStatusV2().empty()) programFabric(Bridging::VlanIdOrNone::none);
    for (Mdl::Name const& name : vtepStatusDirV2()->vtepStatusV2().keys()) {
        if (vtiStatus().findKey([&](auto const& vti) { return vti->vtepName() == name; })) continue;
        MDL_TRACE(8, " del port ", name, " from vtepStatusV2");
        vtepStatusDirV2()->vtepStatusV2Del(name);
    }
}

// A configuration that is served has swept out an earlier run's sessions itself. One that went with
// that run has nobody to do so.
void VtepStatusV2Sm::removeStaleSessions() {
    bool anyIsServed = false;
    for (auto const& [name, record] : vtepStatusDirV2()->vtepStatusV2()) {
        if (bfdOf(name)) {
            anyIsServed = true;
        } else {
            record->bfdPeerStatusDelAll();
        }
    }
    if (anyIsServed) return;
    bfdTunnelAppConfig()->peerConfigDelAll();
    bfdTunnelAppConfig()->vxlanTunnelConfigDelAll();
}

Mdl::Ptr<VtepConfigDirBfdSm::MdlVtepConfig> VtepStatusV2Sm::bfdOf(Mdl::Name const& vtepName) const {
    for (auto const& [source, bfd] : vtepConfigDirBfdSm()) {
        if (auto reactor = bfd->vtepConfig(vtepName); reactor && reactor->initialized()) return reactor;
    }
    return nullptr;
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

// The BFD of a source that goes passes to one that remains, as a start would choose it: the last one.
void VtepStatusV2Sm::dropSource(Mdl::Name const& name) {
    if (vtepConfigDirV2() && vtepConfigDirV2()->name() == name) vtepConfigDirV2Del();
    if (!vtepConfigDirBfdSm(name)) return;
    MDL_TRACE(8, "del ", name);
    vtepConfigDirBfdSmDel(name);
    Mdl::Ptr<VtepConfigDirV2 const> successor;
    for (Mdl::Name const& other : dynVtepConfigDir()->entityRef().keys()) {
        if (auto const source = dynVtepConfigDir()->entityPtr<VtepConfigDirV2>(other)) successor = source;
    }
    if (successor) adoptSource(successor->name(), successor);
}

void VtepStatusV2Sm::handleBfdVni() {
    MDL_TRACE(8);
    for (auto const& [vti, reactor] : vtiStatus()) reactor->advertiseBfdVni();
}

// Only hardware that does not route VXLAN needs to be told.
void VtepStatusV2Sm::programFabric(Bridging::VlanIdOrNone bfdVlan) {
    if (bridgingHwCapabilities()->vxlanRoutingSupported()) return;
    if (int const error = setFabBfdVlan(bfdVlan)) {
        MDL_TRACE(8, " error setting bfd vlan in /dev/fabric, errno: ", error);
    }
}

}  // namespace Vxlan
