/*
 * Turns a controller's pairs into watched switchports. A pair names a port as the controller
 * spells it; `localPort()` resolves that name with the MLAG state, and the bridging configuration
 * tells whether there is a switchport to watch. These three inputs can change in any order, so the
 * handler of each looks the other two up again. No binding is decided here: the handlers only arm
 * the supervisor's clock.
 */
#include "vti/VtepConfigSm.h"

#include "agent/Util.h"
#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

using VxlanController::PortVlanPairV2;
using Wirekit::IntfId;

MDL_REGISTER(VtepConfigSm, vtepConfigSmFactory);

// Callers get `nullopt` for a bad name, after it has been logged. `portOf()` parses on its own and
// only traces, so that the scans over all names do not log the same bad name each time.
std::optional<IntfId> parseControllerName(VtiSm const& vtiSm, Mdl::String8 const& name) {
    auto const intf = IntfId::parse(name);
    if (!intf) {
        Mdl::log(VXLAN_DYNA_INVALID_PORT_NAME, vtiSm.dynVtepConfigDir()->name(), name);
        MDL_TRACE(8, "Invalid port name ", name);
    }
    return intf;
}

void VtepConfigSm::handleInitialized() {
    MDL_TRACE(8, "VtepConfigSm(", port(), ")");
    initializedIs(true);
    handleArpSmacType();
    handleVlanToVniMap();
    handleDataPathLearning();
    handleArpReplyRelay();
    // The BFD VNI and the transit VNIs need a pass even where there is no binding.
    vtiSm()->triggerClock();
}

void VtepConfigSm::doPrepareToDie() {
    MDL_TRACE(8, "VtepConfigSm(", port(), ")");
    switchIntfConfigSmDelAll();
    // The relay flag in the status may have been set for this source's sake, so the VTI's machine
    // has to handle it again. That machine may be gone already.
    if (auto const served = vtiSm()->vtiConfigSm(vti())) served->handleArpRelay();
    vtiSm()->triggerClock();
}

void VtepConfigSm::handleArpSmacType() {
    MDL_TRACE(8, "VtepConfigSm(", port(), ")");
    if (auto const status = vtiSm()->vtiStatusDir()->vtiStatus(vti())) {
        status->vtepArpSmacTypeIs(vtepConfig()->arpSmacType());
    }
}

void VtepConfigSm::handleDataPathLearning() {
    MDL_TRACE(8, "VtepConfigSm(", port(), ")");
    if (auto const client = vtiSm()->vxlanClient()) client->vxlanDatapathLearningIs(vtepConfig()->dataPathLearning());
}

void VtepConfigSm::handleArpReplyRelay() {
    MDL_TRACE(8, "VtepConfigSm(", port(), ")");
    auto const config = vtiSm()->vtiConfigDir()->vtiConfig(vti());
    if (auto const status = vtiSm()->vtiStatusDir()->vtiStatus(vti())) {
        // Either side can turn the relay on: with the VTI's configuration false or missing and the
        // controller's true, the result is true. Writing the controller's value alone would lose
        // the operator's setting.
        status->arpReplyRelayIs((config && config->arpReplyRelay()) || vtepConfig()->arpReplyRelay());
    }
}

void VtepConfigSm::handleBfdVni() {
    MDL_TRACE(8, "VtepConfigSm(", port(), ") ", vtepConfig()->bfdVni());
    vtiSm()->triggerClock();
}

void VtepConfigSm::handleVniWithoutVlan(Vni vni) {
    MDL_TRACE(8, "VtepConfigSm(", port(), ") ", vni);
    vtiSm()->triggerClock();
}

void VtepConfigSm::handleVlanToVniMap() {
    MDL_TRACE(8, "VtepConfigSm(", port(), ")");
    for (PortVlanPairV2 const& pair : vtepConfig()->vlanToVniMap().keys()) handleVlanToVniMap(pair);
}

void VtepConfigSm::handleVlanToVniMap(PortVlanPairV2 const& pair) {
    MDL_TRACE(8, "VtepConfigSm(", port(), ") ", pair);
    auto const named = parseControllerName(*vtiSm(), pair.port);
    if (!named) return;
    IntfId const intf = localPort(*named, mlagStatus(), mlagConfig());
    // The name is valid but means no local port at present, so there is nothing to watch and no
    // pass to arm. `handleMlag()` resolves the name again when the MLAG state or configuration
    // changes. An id that was empty from the start is let through.
    bool const lacksMlagMember = intf.empty() && !named->empty();
    if (lacksMlagMember) return;

    // Called for added and removed pairs alike; the map tells which. The pairs of a port share one
    // child: with VLANs 10 and 20 on a port, removing 10 keeps the child because 20 still needs
    // it, and removing 20 as well deletes it.
    if (vtepConfig()->vlanToVniMap().contains(pair)) {
        watchPort(intf);
    } else if (auto const other = firstPairOn(intf)) {
        MDL_TRACE(9, *other, " still references Sm");
    } else {
        switchIntfConfigSmDel(intf);
    }
    vtiSm()->triggerClock();
}

void VtepConfigSm::handleSwitchIntfConfig() {
    MDL_TRACE(8, "VtepConfigSm(", port(), ")");
    for (IntfId const intf : bridgingConfig()->switchIntfConfig().keys()) handleSwitchIntfConfig(intf);
}

void VtepConfigSm::handleSwitchIntfConfig(IntfId intf) {
    MDL_TRACE(8, "VtepConfigSm(", port(), ") ", intf);
    if (!bridgingConfig()->switchIntfConfig(intf)) {
        switchIntfConfigSmDel(intf);
        // A port that no pair means arms no pass unless its switchport goes away.
        vtiSm()->triggerClock();
    } else if (firstPairOn(intf)) {
        watchPort(intf);
        vtiSm()->triggerClock();
    }
}

// An MLAG interface may mean another port now, or none. The supervisor arms the pass.
void VtepConfigSm::handleMlag() {
    MDL_TRACE(8, "VtepConfigSm(", port(), ")");
    // The callback returns false for each name, so the scan reaches the end and the set holds
    // every port meant now. Children outside the set go, and the missing ones are then created.
    std::set<IntfId> ports;
    findPairOfEachName([&](PortVlanPairV2 const&, IntfId port) {
        ports.insert(port);
        return false;
    });
    for (IntfId const intf : switchIntfConfigSm().keys()) {
        if (!ports.contains(intf)) switchIntfConfigSmDel(intf);
    }
    for (IntfId const intf : ports) watchPort(intf);
}

void VtepConfigSm::watchPort(IntfId intf) {
    auto const switchport = bridgingConfig()->switchIntfConfig(intf);
    // Without a switchport nothing is created; `handleSwitchIntfConfig()` calls again once there
    // is one. The check for an existing child lets callers repeat the call freely.
    if (switchport && !switchIntfConfigSm(intf)) switchIntfConfigSmIs(vtiSm(), switchport);
}

IntfId VtepConfigSm::portOf(PortVlanPairV2 const& pair) const {
    auto const named = IntfId::parse(pair.port);
    if (!named) MDL_TRACE(8, "Invalid port name ", pair.port);
    return named ? localPort(*named, mlagStatus(), mlagConfig()) : IntfId();
}

std::optional<PortVlanPairV2> VtepConfigSm::findPairOfEachName(
    Mdl::FunctionRef<bool(PortVlanPairV2 const&, IntfId port)> found) const {
    // Optional, so that an empty port name in the first pair is not taken for a repeat. With pairs
    // on ports A, A and B, `found` is called twice.
    std::optional<Mdl::String8> lastName;
    for (PortVlanPairV2 const& pair : vtepConfig()->vlanToVniMap().keys()) {
        // The pairs of one name stand together, and can be thousands.
        if (pair.port == lastName) continue;
        if (found(pair, portOf(pair))) return pair;
        lastName = pair.port;
    }
    return std::nullopt;
}

std::optional<PortVlanPairV2> VtepConfigSm::firstPairOn(IntfId intf) const {
    return findPairOfEachName([&](PortVlanPairV2 const&, IntfId port) { return port == intf; });
}

}  // namespace Vxlan
