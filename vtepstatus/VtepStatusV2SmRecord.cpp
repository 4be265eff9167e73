// The record of one VTI.

#include "agent/Util.h"
#include "vtepstatus/VtepStatusV2Sm.h"

MDL_TRACE_FACILITY("VxlanVtepStatusSm");

namespace Vxlan {

using VxlanController::VtepCapabilityV2;
using Wirekit::EthAddr;

namespace {

// Each constant is a mask in the record's capability word: BFD is 1, overlay ECMP is 4 and the
// logical router pair is 2 + 8 = 10. The masks must not overlap, since setCapability rewrites one
// without looking at the others.
constexpr VtepCapabilityV2 bfdCapability = 1U << 0;
/// The controller reads two bits, which the switch always sets alike.
constexpr VtepCapabilityV2 logicalRouterCapability = 1U << 1 | 1U << 3;
constexpr VtepCapabilityV2 overlayEcmpCapability = 1U << 2;

}  // namespace

// The name is set first because record() finds the record by it, and the status entities are
// attached before the handlers that read them. The handlers at the end fill the record from the
// current state, so it does not wait for a first change of each input.
void VtepStatusV2Sm::MdlVtiStatus::handleInitialized() {
    MDL_TRACE(8, intfId());
    vtepNameIs(intfId().stringValue());
    mlagStatusAttach(sm().mlagStatus());
    mlagVxlanStatusAttach(sm().mlagVxlanStatus());
    bridgingHwCapabilitiesAttach(sm().bridgingHwCapabilities());
    bridgingConfigAttach(sm().bridgingConfig());
    initializedIs(true);
    sm().vtepStatusDirV2()->vtepStatusV2Is(vtepName());
    sm().handleDynVtepConfigEntry();

    handleLocalVtepAddr();
    handleAnygwVtepAddr();
    handleLinkStatus();
    handleMlagState();
    handleControllerClientMode();
    handleVxlanRoutingOrLogicalRouterSupported();
    handleOverlayEcmpSupported();
    handleBfdVlan();
    handleBridgeMac();
}

void VtepStatusV2Sm::MdlVtiStatus::onNotifier() {
    handleBfdVlan();
    handleLocalVtepAddr();
    handleAnygwVtepAddr();
    handleLinkStatus();
    handleOperStatus();
    handleControllerClientMode();
}

void VtepStatusV2Sm::MdlVtiStatus::cleanup() {
    MDL_TRACE(8, " inited: ", initialized());
    sm().vtepConfigDirBfdSmDelAll();
    // While the VTI still has a status, its record stays and gives up just the BFD VNI request.
    // After the delete in the other branch, record() must not be used, as it would ask for the
    // record again.
    if (sm().vtiStatusDir()->vtiStatus(intfId())) {
        MDL_TRACE(8, " reset bfd vni in vtepStatus for ", vtepName());
        record()->bfdVniIs(VniOrNone::none);
    } else {
        MDL_TRACE(8, " del port ", vtepName(), " from vtepStatusV2");
        sm().vtepStatusDirV2()->vtepStatusV2Del(vtepName());
    }
    sm().programFabric(Bridging::VlanIdOrNone::none);
    // BFD went for every VTI. Those that remain take the controller's configuration up again, as a
    // new one would, with their BFD VNI request, and tell the fabric device of their BFD VLAN.
    if (sm().retired() || sm().vtiStatusDir()->vtiStatus().empty()) return;
    sm().handleDynVtepConfigEntry();
    for (auto const& [vti, remaining] : sm().vtiStatus()) {
        // A VTI whose handleInitialized has not run yet is passed over; it calls handleBfdVlan
        // itself when it gets there.
        if (remaining->initialized()) remaining->handleBfdVlan();
    }
}

// Goes through the same call that creates the record in handleInitialized, so callers use the
// result without a null test.
Mdl::Ptr<VxlanController::VtepStatusV2> VtepStatusV2Sm::MdlVtiStatus::record() const {
    return sm().vtepStatusDirV2()->vtepStatusV2Is(vtepName());
}

// The address comes first: BFD builds its tunnels from it. Its sessions stay as they are.
void VtepStatusV2Sm::MdlVtiStatus::rewriteRecord() {
    handleLocalVtepAddr();
    handleAnygwVtepAddr();
    handleLinkStatus();
    handleMlagState();
    handleVxlanRoutingOrLogicalRouterSupported();
    handleOverlayEcmpSupported();
    // handleBfdVlan would also call programFabric; this step writes the VNI request alone.
    advertiseBfdVni();
    handleBridgeMac();
    auto const bfd = sm().bfdOf(vtepName());
    if (bfd && bfd->bfdPeerStatusSm()) bfd->bfdPeerStatusSm()->rewriteStatuses();
}

void VtepStatusV2Sm::MdlVtiStatus::handleLocalVtepAddr() {
    MDL_TRACE(8, " inited: ", initialized());
    // One address serves as VTEP address and as BFD IP. The tunnels are renewed only after both
    // writes.
    record()->vtepAddrIs(notifier()->localVtepAddr());
    record()->bfdIpIs(notifier()->localVtepAddr());
    updateBfdTunnels();
}

void VtepStatusV2Sm::MdlVtiStatus::handleAnygwVtepAddr() {
    MDL_TRACE(8, " inited: ", initialized());
    MDL_TRACE(6, " Setting anygw vtep addr: ", notifier()->anyGwVtepAddr());
    record()->anygwVtepAddrIs(notifier()->anyGwVtepAddr());
}

void VtepStatusV2Sm::MdlVtiStatus::handleLinkStatus() {
    MDL_TRACE(8, " inited: ", initialized());
    record()->linkStatusIs(notifier()->linkStatus());
}

void VtepStatusV2Sm::MdlVtiStatus::handleBridgeMac() {
    MDL_TRACE(8, " inited: ", initialized());
    record()->bridgeMacIs(bridgingConfig()->bridgeMacAddr());
    updateBfdTunnels();
}

// BFD follows the MLAG state by itself.
void VtepStatusV2Sm::MdlVtiStatus::handleMlagState() {
    MDL_TRACE(8, " inited: ", initialized(), " mlag state ", mlagStatus()->mlagState());
    setBfdLocalMac();
    // Not handleBfdSupported, which would also run the readiness test on the ports.
    setBfdSupported();
}

void VtepStatusV2Sm::MdlVtiStatus::setBfdLocalMac() {
    MDL_TRACE(8, " inited: ", initialized());
    // An MLAG secondary publishes a default-constructed address; in any other case the field holds
    // the broadcast address.
    record()->bfdLocalMacIs(mlagSecondary(mlagStatus()) ? EthAddr() : EthAddr::broadcast());
}

void VtepStatusV2Sm::MdlVtiStatus::setBfdSupported() {
    MDL_TRACE(8, " inited: ", initialized());
    // The MLAG side has a say only while MLAG is enabled. With capable hardware, MLAG enabled and
    // bfdSupported() false, the result is false and bit 0 is cleared; with MLAG disabled the same
    // hardware gives true. The field and the capability bit are written together so that they
    // agree.
    bool const supported = bridgingHwCapabilities()->vxlanBfdSupported() &&
                           (!mlagEnabled(mlagStatus()) || mlagVxlanStatus()->bfdSupported());
    record()->bfdSupportedIs(supported);
    setCapability(bfdCapability, supported);
}

void VtepStatusV2Sm::MdlVtiStatus::handleBfdSupported() {
    MDL_TRACE(8, " inited: ", initialized());
    setBfdSupported();
    testBfdReadiness(" port ");
}

void VtepStatusV2Sm::MdlVtiStatus::handleVxlanRoutingOrLogicalRouterSupported() {
    MDL_TRACE(8, " inited: ", initialized());
    auto const hardware = bridgingHwCapabilities();
    // Both hardware abilities are needed; if either is missing, both bits of the mask are cleared.
    setCapability(logicalRouterCapability,
                  hardware->vxlanRoutingSupported() && hardware->vxlanLogicalRouterSupported());
}

void VtepStatusV2Sm::MdlVtiStatus::handleOverlayEcmpSupported() {
    MDL_TRACE(8, " inited: ", initialized());
    setCapability(overlayEcmpCapability, bridgingHwCapabilities()->overlayEcmpSupported());
}

// Changes only the given bits and keeps the rest, so the capability handlers can run in any order.
// From 5 (BFD and overlay ECMP) with mask 10, present gives 5 | 10 = 15, and absent leaves 5.
void VtepStatusV2Sm::MdlVtiStatus::setCapability(VtepCapabilityV2 bits, bool present) {
    VtepCapabilityV2 const others = record()->vtepCapability() & ~bits;
    record()->vtepCapabilityIs(present ? others | bits : others);
}

void VtepStatusV2Sm::MdlVtiStatus::handleControllerClientMode() {
    MDL_TRACE(8, " controllerClientMode ", notifier()->controllerClientMode());
    testBfdReadiness("add port ");
}

void VtepStatusV2Sm::MdlVtiStatus::handleOperStatus() {
    MDL_TRACE(8, " inited: ", initialized());
    handleControllerClientMode();
}

// Covers the ports of every BFD source, not just those of this VTI.
void VtepStatusV2Sm::MdlVtiStatus::testBfdReadiness(char const* traceLabel) {
    for (auto const& [source, bfd] : sm().vtepConfigDirBfdSm()) {
        for (auto const& [port, reactor] : bfd->vtepConfig()) {
            MDL_TRACE(8, "dir ", source, traceLabel, port);
            reactor->doMaybeInitBfd();
        }
    }
}

// The tunnel records carry the local address, the UDP port and the bridge MAC. A readiness test
// would renew them too, but would also withdraw and repeat the request for the BFD VLAN.
void VtepStatusV2Sm::MdlVtiStatus::updateBfdTunnels() {
    if (auto const bfd = sm().bfdOf(vtepName())) bfd->handleBfdPeerConfig();
}

void VtepStatusV2Sm::MdlVtiStatus::handleBfdVlan() {
    MDL_TRACE(8, " init ", initialized(), " bfd vlan ", notifier()->bfdVlan());
    advertiseBfdVni();
    sm().programFabric(notifier()->bfdVlan());
}

// The VNI is advertised only while the controller has a configuration for this VTEP and the switch
// has a BFD VLAN. Losing either one writes none, which withdraws the earlier request. The source
// directory itself may be null, hence the lookup in two steps.
void VtepStatusV2Sm::MdlVtiStatus::advertiseBfdVni() {
    auto const source = sm().vtepConfigDirV2();
    auto const config = source ? source->vtepConfig(vtepName()) : nullptr;
    if (config && !notifier()->bfdVlan().isNone()) {
        MDL_TRACE(8, " advertize bfdVni ", config->bfdVni());
        record()->bfdVniIs(config->bfdVni());
    } else {
        MDL_TRACE(8, " no bfdVlan or vtepConfig");
        record()->bfdVniIs(VniOrNone::none);
    }
}

}  // namespace Vxlan
