#pragma once

#include "agent/KeysByValue.h"
#include "models/L2Rib.h"
#include "models/Mlag.h"
#include "models/Stp.h"
#include "vti/TrunkGroupVlanCollection.h"
#include "vti/VtepConfigDirSm.h"
#include "vti/VtiConfigSm.h"

namespace Vxlan {

class VtiInitSm;
namespace OvAgent {
class OvAgent;
}

/// The VTI supervisor. It owns a machine per served VTI and per controller source, which reach
/// every shared entity through it, and the clock of the binding pass. Itself it keeps the trunk
/// groups of the VTIs and of the MLAG peer link, and each VTI's `controllerClientL3Mode`.
class VtiSm : public Mdl::StateMachine {
    struct MdlDynVtepConfigDir : Mdl::Reactor<Mdl::Dir const, VtiSm> {
        void onEntityPtr(Mdl::Name const& name) override { sm().handleDynVtepConfigEntry(name); }
        void onEntityPtrmdlImmediate() override { sm().handleDynVtepConfigEntry(); }
        void onNotifier() override { sm().handleDynVtepConfigEntry(); }
    };
    struct MdlIpStatus : Mdl::Reactor<Ip::Status const, VtiSm> {
        void onIpIntfStatus(Wirekit::IntfId const& intf) override { sm().handleIpIntfStatus(intf); }
        void onIpIntfStatusmdlImmediate() override { sm().handleIpIntfStatus(); }
        void onNotifier() override { sm().handleIpIntfStatus(); }
    };
    struct MdlClock : Mdl::Reactor<Mdl::Clock const, VtiSm> {
        void onTime() override { sm().handleClock(); }
    };
    struct MdlMlagStatus : Mdl::Reactor<Mlag::Status const, VtiSm> {
        void onMlagState() override { sm().handleMlagState(); }
        void onNotifier() override { sm().handleMlagState(); }
    };
    struct MdlMlagConfig : Mdl::Reactor<Mlag::Config const, VtiSm> {
        void onLocalInterface() override { sm().handleLocalInterface(); }
        void onIntfConfig(Wirekit::IntfId const&) override { sm().triggerClock(); }
        void onPeerLinkIntf() override { sm().handlePeerLinkIntf(); }
        void onNotifier() override { sm().handlePeerLinkIntf(); }
    };
    struct MdlDynVlanToVniMap : Mdl::Reactor<DynVlanToVniMap const, VtiSm> {
        void onVlanToVniMap(Bridging::VlanId const& vlan) override { sm().handleDynVlanToVniMap(vlan); }
    };
    struct MdlVlanConfig : Mdl::Reactor<Bridging::VlanConfig const, VtiSm> {
        void onInternal() override { sm().triggerClock(); }
        void onTrunkGroup(Mdl::String8 const& name) override { handleTrunkGroup(name); }
        void onRetire() override { doPrepareToDie(); }
        void handleTrunkGroup(Mdl::String8 const& name);
        void doPrepareToDie();
    };
    struct MdlVxlanStatus : Mdl::Reactor<VxlanStatus const, VtiSm> {
        void onZephiIpPortTable(Mdl::String8 const&) override { handleZephiIpPortTable(); }
        void onZephiIpPortTablemdlImmediate() override { handleZephiIpPortTable(); }
        void onRetire() override { doPrepareToDie(); }
        void handleZephiIpPortTable();
        void doPrepareToDie();
    };
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VtiSm> {
        void onControllerClientMode() override { handleControllerClientMode(); }
        void handleControllerClientMode();
    };
    /// The VRFs' requests, which the VTIs share. The supervisor is made before the table's other
    /// readers, so that the index is up to date by the time that they hear of a change.
    struct MdlEvpnCliVniConfig : Mdl::Reactor<VniSviConfig, VtiSm> {
        void onVniSviInfo(VniOrNone const& vni) override {
            vnisByVrf.update(notifier()->vniSviInfo(), vni, &VniSviInfo::vrf);
        }
        void onVniSviInfomdlImmediate() override { index(); }
        void onNotifier() override { index(); }
        void index() { vnisByVrf.rebuild(notifier()->vniSviInfo(), &VniSviInfo::vrf); }

        KeysByValue<VniOrNone, L3::VrfName> vnisByVrf;  // the requests' VNIs by the VRF that they name
    };

    // clang-format off
    MDL_STATE_MACHINE(VtiSm,
        (owner, overlayAgentSm, OvAgent::OvAgent),
        (hold, vtiConfigDir, VtiConfigDir const),
        (watch, dynVtepConfigDir, MdlDynVtepConfigDir),  // an entry per controller source
        (hold, vtiStatusDir, VtiStatusDir),
        (watch, ipStatus, MdlIpStatus),
        (watch, clock, MdlClock),
        (hold, brInputConfig, Bridging::Input::Config),
        (hold, brConfig, Bridging::Config const),
        (hold, stpPortMode, Stp::PortModeConfig),
        (hold, brAllowedVlans, Mdl::Dir),
        (hold, brVlanIdSet, Mdl::Dir),
        (hold, errorStatusDir, Mdl::Dir),
        (hold, vxlanConfigDir, VxlanConfigDir const),
        (hold, vxlanCounterConfigDir, VxlanCounterConfigDir const),
        (hold, vxlanStatusDir, VxlanStatusDir),
        (watch, mlagStatus, MdlMlagStatus),
        (watch, mlagConfig, MdlMlagConfig),
        (watch, dynVlanToVniMap, MdlDynVlanToVniMap),
        (watch, evpnCliVniConfig, MdlEvpnCliVniConfig),
        (hold, vxlanClientDir, Mdl::Dir),
        (hold, l2RibSourceDir, L2Rib::SourceDirEntry),
        (hold, vniToVlanMaps, VniToVlanMaps),
        (hold, lRTransitVniDir, LRTransitVniDir))
    // clang-format on

    // Retired in this order: the reactors' last writes need the VTIs still served.
    MDL_REACTORS(vlanConfig, MdlVlanConfig, brConfig, Bridging::Config::VlanConfigEntries)
    MDL_REACTORS(vxlanStatus, MdlVxlanStatus, vxlanStatusDir, VxlanStatusDir::VxlanStatusEntries)
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)
    MDL_CHILD(vtiInitSm, VtiInitSm)
    MDL_CHILDREN(vtiConfigSm, Wirekit::IntfId, VtiConfigSm)
    MDL_CHILDREN(vtepConfigDirSm, Mdl::Name, VtepConfigDirSm)
    MDL_OBJECTS(trunkGroupToVlanMap, Mdl::String8, TrunkGroupVlanCollection)
    MDL_FIELD(vxlanClient, Mdl::Ptr<VxlanClientConfig>)  // the controller's entry, while a VTI is its client

    // The names of the entities in the bridging input directories, and of their trunk groups.
    static constexpr char const* vxlanSubdir = "vxlan";
    static Mdl::String8 bfdSubdir() { return stringValue(VniSource::bfd); }
    static Mdl::String8 lrSubdir() { return stringValue(VniSource::lr); }
    static Mdl::String8 evpnSubdir() { return stringValue(VniSource::evpn); }

    /// The entities of those directories, created if they are not there.
    Mdl::Ptr<Bridging::Input::VlanIdSet> vlanIdSet(Mdl::Name const& subdir) const;
    Mdl::Ptr<Bridging::Input::AllowedVlans> allowedVlans(Mdl::Name const& subdir) const;

    void handleInitialized() override;

    /// Has the binding pass run at the next turn of the loop, once however often it is called.
    /// Until the agent holds an initialized dynamic SVI manager, a call is dropped.
    void triggerClock();

    /// Has the controller's configuration of each client VTI give the client's entry its wish for
    /// data-path learning, source by source as at a start, so that the last one stands.
    void followControllerLearningWish();

    /// The VNI of the VRF's request in the shared table: the first, in key order, that names the VRF.
    VniOrNone requestedVni(L3::VrfName const&) const;

    /// Deletes the statuses, the VNI-to-VLAN map and the trunk port of a VTI that is not served any more.
    void deleteOutputs(Wirekit::IntfId vti);

    /// Records that a VLAN bound on a VTI carries a trunk group, and puts the VTI into the group.
    void joinTrunkGroup(Mdl::String8 const& name, Bridging::VlanId, Bridging::Input::SwitchIntfConfig& vti);
    /// The reverse. The VTI leaves the group with the group's last VLAN, unless it is a dynamic source's too.
    void leaveTrunkGroup(Mdl::String8 const& name, Bridging::VlanId, Bridging::Input::SwitchIntfConfig& vti);

private:
    /// The binding pass.
    void handleClock();

    void handleDynVtepConfigEntry();
    void handleDynVtepConfigEntry(Mdl::Name const& name);
    void handleIpIntfStatus();
    void handleIpIntfStatus(Wirekit::IntfId);
    void handleMlagState();
    void handleLocalInterface();
    void handlePeerLinkIntf();
    void handleDynVlanToVniMap(Bridging::VlanId);
    /// Whether a controller source configures a client VTI, and so has a wish for data-path learning.
    bool controllerHasLearningWish() const;
    /// The wish for data-path learning that the client VTIs' configuration makes.
    bool operatorsLearningWish() const;
    void resetArpSmacTypes();
    void createDynVlanSubdirs();
    void updateControllerClientL3Mode(Wirekit::IntfId vti);

    /// The bridging inputs of the served VTIs that bind the VLAN.
    std::vector<Mdl::Ptr<Bridging::Input::SwitchIntfConfig>> vtisBinding(Bridging::VlanId) const;
};

}  // namespace Vxlan
