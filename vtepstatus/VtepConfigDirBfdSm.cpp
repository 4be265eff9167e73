/*
 * Decides which VTEP configuration gets BFD and leads it through set-up, readiness and withdrawal.
 * An accepted reactor first creates its status object and two children; the readiness test then
 * sets the interface and the VNI request together and passes over the peers. Later changes of the
 * VNI or the MLAG state repeat that test. When the served configuration goes, the waiting ones are
 * tried again.
 */
#include "vtepstatus/VtepConfigDirBfdSm.h"

#include "agent/Util.h"

MDL_TRACE_FACILITY("VxlanVtepStatusSm");

namespace Vxlan {

using Mlag::MlagState;
using Wirekit::IntfId;

namespace {

/// The name under which the BFD library knows the agent.
constexpr char const* applicationName = "vxlan";

VniSviInfo bfdVniRequest(VniOrNone vni) {
    return {.table = stringValue(VniSource::bfd),
            .priority = VniSviInfo::VniPriority::bfd,
            .vni = vni,
            .hasSvi = true,
            .force = true};
}

}  // namespace

MDL_REGISTER(VtepConfigDirBfdSm, vtepConfigDirBfdSmFactory, (cleanup));

void VtepConfigDirBfdSm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    startWaitingReactors();
}

void VtepConfigDirBfdSm::startWaitingReactors() {
    for (auto const& [port, reactor] : vtepConfig()) {
        // Reactors refused earlier are tried in turn. Once one that names a VTI is accepted,
        // mayBeServed() turns down those after it. The call of handleVtepConfig() does not lead
        // back here, as the reactor for this port exists.
        if (reactor->initialized()) continue;
        reactor->handleInitialized();
        handleVtepConfig(port);
    }
}

void VtepConfigDirBfdSm::handleVtepConfig(Mdl::String8 const& port) {
    MDL_TRACE(8, " inited: ", initialized());
    // Reactors that attach before the machine is initialized stop here; handleInitialized() picks
    // them up later.
    if (!initialized()) return;
    auto const reactor = vtepConfig(port);
    if (!reactor) {
        MDL_TRACE(8, " remove port ", port);
        startWaitingReactors();
        return;
    }
    MDL_TRACE(8, " add port ", port);
    reactor->doMaybeInitBfd();
    if (auto const statusSm = reactor->bfdPeerStatusSm()) {
        statusSm->initializedIs(true);
        // Its first pass has swept out every entry without a local session, the mirrored ones too.
        reactor->handleMlagBfdPeerStatus();
    }
}

void VtepConfigDirBfdSm::cleanup() {
    MDL_TRACE(8, " inited; ", initialized());
    for (auto const& [port, reactor] : vtepConfig()) {
        MDL_TRACE(8, "invoking cleanup on vtepConfig port ", port);
        reactor->cleanup();
    }
}

void VtepConfigDirBfdSm::MdlVtepConfig::onAttach() {
    handleInitialized();
    sm().handleVtepConfig(port());
}

void VtepConfigDirBfdSm::MdlVtepConfig::onNotifier() {
    handleBfdVni();
    handleBfdPeerConfig();
    sm().handleVtepConfig(port());
}

void VtepConfigDirBfdSm::MdlVtepConfig::onRetire() {
    cleanup();
    // When the whole machine is retiring, no waiting reactor may start in this one's place.
    if (!sm().retired()) sm().handleVtepConfig(port());
}

void VtepConfigDirBfdSm::MdlVtepConfig::handleInitialized() {
    MDL_TRACE(8, "port ", port(), "parent init:", sm().initialized());
    if (!sm().initialized()) return;
    // A configuration that has to wait gets its inputs and its record too. The MLAG changes it
    // then hears of have no effect, since doMaybeInitBfd() checks the flag.
    mlagStatusAttach(sm().mlagStatus());
    mlagVxlanStatusAttach(sm().mlagVxlanStatus());
    sm().vtepStatusDir()->vtepStatusV2Is(port());
    if (!mayBeServed()) {
        MDL_TRACE(8, "port ", port(), " is one of several vtep configs, not inited");
        return;
    }
    // Among several configurations, a reactor still initialized at this point names no VTI, or
    // mayBeServed() would have refused this one. It must withdraw before the set-up below, because
    // both would write the same VNI request and tunnels.
    for (auto const& [other, reactor] : sm().vtepConfig()) {
        if (reactor.get() != this && reactor->initialized()) reactor->giveWay();
    }
    initializedIs(true);

    auto const& appConfig = sm().bfdTunnelAppConfig();
    // Both children are given this one status object, so it is created before them, and cleanup()
    // drops it after them.
    bfdPeerStatusIs(Mdl::create<Bfd::AppStatus>(applicationName));
    bfdPeerStatusMgrSmIs(Mdl::Name(applicationName), sm().bfdStatusPeer(), bfdPeerStatus(), appConfig);
    bfdPeerStatusSmIs(port(), bfdPeerStatus(), sm().bfdStatusPeer(), appConfig, sm().vtepConfigDir(),
                      sm().vtepStatusDir());
    MDL_TRACE(8, "port ", port(), " init done");
}

// A lone configuration is served, whatever it names. Among several, one is served only if it names a
// VTI that is there and no other that does is served already: of those the one served first keeps its
// place. One that names no VTI, served while it was alone, gives way, as a start on both would have it.
bool VtepConfigDirBfdSm::MdlVtepConfig::mayBeServed() const {
    // The count is taken from the directory, so a configuration whose reactor is not initialized
    // counts as well.
    if (sm().vtepConfigDir()->vtepConfig().size() == 1) return true;
    auto const isServedForAVti = [](auto const& reactor) { return reactor->initialized() && reactor->namesAVti(); };
    return namesAVti() && !sm().vtepConfig().findKey(isServedForAVti);
}

bool VtepConfigDirBfdSm::MdlVtepConfig::namesAVti() const {
    auto const vti = IntfId::parse(port());
    return vti && sm().vtiStatusDir()->vtiStatus(*vti);
}

// It waits again, as one that was never served, until it is alone.
void VtepConfigDirBfdSm::MdlVtepConfig::giveWay() {
    MDL_TRACE(8, "port ", port(), " gives way to another vtep config");
    // The flag falls after the clean-up, which would do nothing without it. Once it is down,
    // startWaitingReactors() considers this reactor again.
    cleanup();
    initializedIs(false);
}

void VtepConfigDirBfdSm::MdlVtepConfig::cleanup() {
    MDL_TRACE(8, " inited:", initialized(), " port ", port());
    if (!initialized()) return;
    // The order matters. Emptying the interface makes canBuildTunnels() false, so the pass over
    // the peers removes the BFD agent's peers and their tunnels. That pass needs both children, so
    // they are deleted after it.
    setUpFor({});
    handleBfdPeerConfig();
    bfdPeerStatusSmDel();
    bfdPeerStatusMgrSmDel();
    bfdPeerStatusIs(nullptr);
}

void VtepConfigDirBfdSm::MdlVtepConfig::handleMlagState() {
    MDL_TRACE(8, "inited ", initialized(), " port ", port(), " mlag state ", mlagStatus()->mlagState());
    doMaybeInitBfd();
}

void VtepConfigDirBfdSm::MdlVtepConfig::handleBfdVni() {
    MDL_TRACE(8, "vni ", notifier()->bfdVni(), " inited:", initialized());
    if (initialized()) doMaybeInitBfd();
}

void VtepConfigDirBfdSm::MdlVtepConfig::doMaybeInitBfd() {
    MDL_TRACE(8, "inited", initialized(), " port ", port());
    if (!initialized()) return;
    // For example, with VNI 100 and a ready VTI the interface is set and 100 is requested. If the
    // VTI goes down, readyVti() returns the empty id and the request is withdrawn; the same
    // happens if the VNI becomes none. With no VNI and no interface set, the request is left
    // untouched.
    if (!notifier()->bfdVni().isNone()) {
        setUpFor(readyVti());
    } else if (!intfId().empty()) {
        MDL_TRACE(8, " invalid vni, reset intfid ");
        setUpFor({});
    }
    handleBfdPeerConfig();
}

IntfId VtepConfigDirBfdSm::MdlVtepConfig::readyVti() const {
    auto const vti = IntfId::parse(port());
    if (!vti) {
        MDL_TRACE(8, "Invalid port name ", port());
        return {};
    }
    MDL_TRACE(8, " port intf is ", *vti);
    auto const status = sm().vtiStatusDir()->vtiStatus(*vti);
    bool const capable = sm().bridgingHwCapabilities()->vxlanBfdSupported();
    // The existence test comes first, since the next two conditions read the status.
    if (status && status->isUp() && status->controllerClientMode() && capable && mlagSettled()) return *vti;

    MDL_TRACE(8, " intf ", *vti, " not ready for Bfd, vti exists: ", static_cast<bool>(status));
    if (status) {
        MDL_TRACE(8, " vti operStatus ", status->operStatus());
        MDL_TRACE(8, " client controller ", status->controllerClientMode());
        MDL_TRACE(8, " bfd capable ", capable);
        MDL_TRACE(8, " mlag state ", mlagStatus()->mlagState());
    }
    return {};
}

bool VtepConfigDirBfdSm::MdlVtepConfig::mlagSettled() const {
    // With MLAG enabled, the switch must be primary or secondary, because that role decides
    // between running sessions and mirroring the peer's. In another state the VTI counts as not
    // ready.
    return !mlagEnabled(mlagStatus()) || mlagStatus()->mlagState() == MlagState::primary || mlagSecondary(mlagStatus());
}

void VtepConfigDirBfdSm::MdlVtepConfig::setUpFor(IntfId vti) {
    intfIdIs(vti);
    // Clearing the table first leaves at most one request: when the VNI changes from 100 to 200,
    // the one for 100 does not linger. A repeated call for the same VTI also deletes the request
    // and writes it again.
    sm().bfdVniConfig()->vniSviInfoDelAll();
    if (!vti.empty()) sm().bfdVniConfig()->vniSviInfoIs(bfdVniRequest(notifier()->bfdVni()));
}

}  // namespace Vxlan
