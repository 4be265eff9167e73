/*
 * Turns port names and port-VLAN pairs from dynamic sources into local interfaces, and decides
 * whether they may be used. `monitorSwitchIntf` and `validMapping` both begin with `resolvePort`,
 * which replaces an MLAG interface by its local port-channel through `mlagMember`; `validMapping`
 * then adds checks on the switchport and the VLAN. The answers hold only for the status and
 * configuration at the time of the call, so a caller has to ask again when either changes.
 */
#include "agent/Util.h"

#include <cstdlib>

MDL_TRACE_FACILITY("VxlanUtils");

using Bridging::SwitchportMode;
using Mlag::MlagState;
using Vxlan::VniSource;
using Wirekit::IntfId;

namespace {

// Yields the port to work on, or nothing when the pair has to be ignored. A name that does not
// parse is reported to the operator as well as traced; the two MLAG cases are only traced.
std::optional<IntfId> resolvePort(Mdl::String8 const& name, Mdl::Ptr<Mlag::Status const> const& status,
                                  Mdl::Ptr<Mlag::Config const> const& config, Mdl::String8 const& source) {
    auto const port = IntfId::parse(name);
    if (!port) {
        Mdl::log(VXLAN_DYNA_INVALID_PORT_NAME, source, name);
        MDL_TRACE(8, "Invalid port name ", name);
        return std::nullopt;
    }
    // An ordinary port is returned as it is, whatever the state of MLAG.
    if (!Wirekit::MlagIntfId::isMlagIntfId(*port)) return port;
    if (!mlagEnabled(status)) {
        MDL_TRACE(9, "Mlag interface mapping ignored when Mlag config is disabled.");
        return std::nullopt;
    }
    // `mlagMember` answers with an empty id when no port-channel has the MLAG id. It is turned
    // into nothing here, because `validMapping` lets an empty port pass its switchport lookup.
    IntfId const member = mlagMember(*port, status, config);
    if (member.empty()) {
        MDL_TRACE(9, "Mlag interface member not found. Invalid config");
        return std::nullopt;
    }
    return member;
}

/// A VLAN needs a trunk port or no port; no VLAN needs an access port.
bool modeSuits(Mdl::Ptr<Bridging::SwitchIntfConfig const> const& port, Bridging::VlanIdOrNone vlan,
               Mdl::String8 const& source) {
    // False for a missing port, whichever mode is asked for.
    auto const hasMode = [&](SwitchportMode mode) { return port && port->switchportModeAndNativeVlan().mode == mode; };
    // A missing port fails this test as well, so a pair without a VLAN needs an existing access
    // port.
    if (vlan.isNone() && !hasMode(SwitchportMode::access)) {
        Mdl::log(VXLAN_DYNA_VLANVNI_INVALID_CONFIG, source, "zero", "a trunk");
        MDL_TRACE(9, "Invalid. Intf is not access port");
        return false;
    }
    // The test of `port` lets a VLAN without a port through; `hasMode` alone would refuse it. VLAN
    // 10 thus passes on a trunk port or with no port, and is refused on an access port.
    if (!vlan.isNone() && port && !hasMode(SwitchportMode::trunk)) {
        Mdl::log(VXLAN_DYNA_VLANVNI_INVALID_CONFIG, source, "non-zero", "an access");
        MDL_TRACE(9, "Invalid. Intf is not trunk port");
        return false;
    }
    return true;
}

}  // namespace

bool mlagSecondary(Mdl::Ptr<Mlag::Status const> const& status) {
    bool const secondary = status->mlagState() == MlagState::secondary;
    MDL_TRACE(8, secondary);
    return secondary;
}

bool mlagEnabled(Mdl::Ptr<Mlag::Status const> const& status) {
    // Defined by exclusion: any state but `disabled` and `inactive` counts as enabled.
    bool const enabled = status->mlagState() != MlagState::disabled && status->mlagState() != MlagState::inactive;
    MDL_TRACE(8, enabled);
    return enabled;
}

std::array<Mdl::String8, 3> const& sviSources() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static std::array<Mdl::String8, 3> const sources{stringValue(VniSource::bfd), stringValue(VniSource::lr),
                                                     stringValue(VniSource::evpn)};
    return sources;
}

bool isSviSource(Mdl::String8 const& source) {
    bool const isSvi = std::ranges::find(sviSources(), source) != sviSources().end();
    MDL_TRACE(8, source, " ", isSvi);
    return isSvi;
}

// `vniOf` reverses this: VNI 5000 becomes the key `5000`, which it reads back as 5000.
Bridging::InternalVlanKeySourcePair vlanRequest(Vxlan::Vni vni, Mdl::String8 const& source) {
    return {vni.stringValue(), source};
}

std::optional<Vxlan::Vni> vniOf(Bridging::InternalVlanKeySourcePair const& request) {
    constexpr int decimal = 10;
    auto const number = std::strtoll(request.key.stringValue().c_str(), nullptr, decimal);
    // The range is tested on the wide integer, before a `Vni` is made of it. A key without leading
    // digits reads as 0 and goes through the same test.
    if (!Vxlan::Vni::allows(number)) return std::nullopt;
    return Vxlan::Vni(number);
}

// Entries are named by the VNI's string value, the same form that `vlanRequest` uses for its key.
Mdl::Ptr<VxlanController::VniFdbStatusV2 const> fdbStatusFromDir(Mdl::Ptr<Mdl::Dir const> const& dir, Vxlan::Vni vni) {
    return dir->entityPtr<VxlanController::VniFdbStatusV2>(vni.stringValue());
}

IntfId mlagMember(IntfId mlagIntf, Mdl::Ptr<Mlag::Status const> const& status,
                  Mdl::Ptr<Mlag::Config const> const& config) {
    MDL_TRACE(8, mlagIntf);
    // The caller must already know that this is an MLAG interface; `localPort` and `resolvePort`
    // both test for it first.
    MDL_ASSERT(Wirekit::MlagIntfId::isMlagIntfId(mlagIntf), "IntfId not Mlag intf");
    if (!mlagEnabled(status)) return {};
    // The configuration holds MLAG ids as text, so the number is converted once and compared as a
    // string: id 7 matches `7` but not `07`. The first match is returned.
    auto const number = std::to_string(Wirekit::MlagIntfId::mlagId(mlagIntf));
    for (auto const& [portChannel, mlagId] : config->intfConfig()) {
        if (mlagId != number) continue;
        MDL_TRACE(9, "member ", portChannel);
        return portChannel;
    }
    return {};
}

IntfId localPort(IntfId port, Mdl::Ptr<Mlag::Status const> const& status, Mdl::Ptr<Mlag::Config const> const& config) {
    return Wirekit::MlagIntfId::isMlagIntfId(port) ? mlagMember(port, status, config) : port;
}

void vxlanCounterIncrement(Mdl::Ptr<Vxlan::OverlayAgentCounter> const& counters, Vxlan::VxlanCounterId id,
                           std::uint32_t amount) {
    // On a corrupt table, better one increment lost than a count restarted from zero.
    counters->tryRead([&] { counters->vxlanCounterIs({id, counters->vxlanCounter(id).count + amount}); });
}

// Checks only that the name leads to a local interface. Switchport mode, peer link and VLAN are
// left to `validMapping`.
bool monitorSwitchIntf(Mdl::String8 const& name, IntfId* intf, Mdl::Ptr<Mlag::Status const> const& status,
                       Mdl::Ptr<Mlag::Config const> const& config, Mdl::String8 const& source) {
    MDL_TRACE(8, name);
    auto const port = resolvePort(name, status, config, source);
    if (port) *intf = *port;
    return port.has_value();
}

bool validMapping(Mdl::Ptr<Bridging::Config const> const& bridgingConfig, Mdl::Ptr<Mlag::Status const> const& status,
                  Mdl::Ptr<Mlag::Config const> const& config, VxlanController::PortVlanPairV2 const& pair,
                  Mdl::String8 const& source) {
    MDL_TRACE(8, pair, " from ", source);
    auto const port = resolvePort(pair.port, status, config, source);
    if (!port) return false;
    // Compared after the name is resolved, so that the test sees the local interface. The peer
    // link is looked at only while MLAG is enabled.
    if (mlagEnabled(status) && config->peerLinkIntf() == port) {
        MDL_TRACE(9, "Interface is a peer link. Invalid config.");
        return false;
    }
    auto const switchport = bridgingConfig->switchIntfConfig(*port);
    // An empty port has no switchport configuration to find and goes on to `modeSuits`, which
    // accepts it only with a VLAN.
    if (!switchport && !port->empty()) {
        Mdl::log(VXLAN_DYNA_INVALID_PORT_NAME, source, pair.port);
        MDL_TRACE(9, "Invalid. Port not found in bridgingConfig.");
        return false;
    }
    if (!modeSuits(switchport, pair.vlan, source)) return false;
    // The test for none comes first, since only an actual VLAN can be looked up as a `VlanId`.
    if (!pair.vlan.isNone() && isInternalVlan(*bridgingConfig, Bridging::VlanId(pair.vlan))) {
        Mdl::log(VXLAN_DYNA_VLANVNI_INVALID_CONFIG_INTERNAL, source, pair.vlan);
        MDL_TRACE(9, "Invalid. Vlan maps to internal vlan");
        return false;
    }
    return true;
}

Bridging::VlanIdOrNone nativeVlanOf(Bridging::Config const& bridgingConfig, IntfId port) {
    auto const switchport = bridgingConfig.switchIntfConfig(port);
    return switchport ? switchport->switchportModeAndNativeVlan().nativeVlan : Bridging::VlanIdOrNone::none;
}

bool isInternalVlan(Bridging::Config const& bridgingConfig, Bridging::VlanId vlan) {
    auto const vlanConfig = bridgingConfig.vlanConfig(vlan);
    // A VLAN without a configuration entry counts as not internal.
    return vlanConfig && vlanConfig->internal();
}
