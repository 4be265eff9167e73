#pragma once

#include <map>
#include <set>

#include "dynsvi/SwitchIntfConfigMonitor.h"
#include "models/Ip.h"
#include "models/Ip6.h"
#include "models/Mlag.h"
#include "models/Vxlan.h"

namespace Vxlan {

namespace OvAgent {
class OvAgent;
}

/// The SVI of one uplink port.
struct UplinkSviInfo {
    // clang-format off
    MDL_VALUE(UplinkSviInfo,
        (vlan, Bridging::VlanId),
        (vrf, Mdl::String8),  // the router's name; the SVI itself is in the default VRF
        (ip, Wirekit::IpGenAddrWithMask),
        (mac, Wirekit::EthAddr),
        (port, Wirekit::IntfId))
    // clang-format on
};
using UplinkSviSet = std::map<Bridging::VlanId, UplinkSviInfo>;
using UplinkPortSet = std::set<Wirekit::IntfId>;

/// The dynamic SVI manager. It merges the requests of all sources into `config` of the pending map,
/// and programs a VNI's VLAN interface once `status` has a VLAN for it. It also makes the logical
/// router's requests and uplink SVIs, and tells the internal-VLAN allocator which VLANs it may grant.
///
/// What it writes into the database outlives it, and the next start takes that over.
class DynSviSm : public Mdl::StateMachine {
    template <class Table, VniSource source>
    struct MdlVniConfig : Mdl::Reactor<Table, DynSviSm> {
        void onVniSviInfo(VniOrNone const& vni) override { this->sm().handleVniConfig(stringValue(source), vni); }
    };
    using MdlBfdVniConfig = MdlVniConfig<VniSviConfig const, VniSource::bfd>;
    using MdlIpPortVniConfig = MdlVniConfig<VniSviConfig, VniSource::lr>;
    using MdlEvpnCliVniConfig = MdlVniConfig<VniSviConfig const, VniSource::evpnCli>;
    using MdlEvpnRibVniConfig = MdlVniConfig<VniSviConfig const, VniSource::evpnRib>;

    struct MdlMlagStatus : Mdl::Reactor<Mlag::Status const, DynSviSm> {
        void onMlagState() override { sm().handleMlagState(); }
        void onNotifier() override { sm().handleMlagState(); }
    };
    struct MdlMlagConfig : Mdl::Reactor<Mlag::Config const, DynSviSm> {
        void onPeerLinkIntf() override { sm().triggerClock(); }
        void onIntfConfig(Wirekit::IntfId const&) override { sm().triggerClock(); }
    };
    /// An internal VLAN takes no uplink.
    struct MdlVlanConfig : Mdl::Reactor<Bridging::VlanConfig const, DynSviSm> {
        void onInternal() override { sm().triggerClock(); }
        void onRetire() override {
            if (notifier()->internal()) sm().triggerClock();
        }
    };
    struct MdlMlagVxlanStatus : Mdl::Reactor<Mlag::VxlanStatus const, DynSviSm> {
        void onVniToDynVlanMap(VniOrNone const& vni) override { sm().handleMlagVniToDynVlanMap(vni); }
        void onSharedDynVlan(Bridging::VlanId const& vlan) override { sm().handleSharedDynVlan(vlan); }
    };
    struct MdlPendingVniMap : Mdl::Reactor<PendingVniMap, DynSviSm> {
        void onStatus(Vni const& vni) override { sm().handlePendingVniMapStatus(vni); }
    };
    struct MdlClock : Mdl::Reactor<Mdl::Clock const, DynSviSm> {
        void onTime() override { sm().handleClock(); }
        void onNotifier() override { sm().handleClock(); }
    };
    struct MdlRouterRequestClock : Mdl::Reactor<Mdl::Clock const, DynSviSm> {
        void onTime() override { sm().writeRouterRequests(); }
    };

    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, DynSviSm> {
        void onAttach() override;
        void onVlanToVniMap(Bridging::VlanId const& vlan) override { handleVlanToVniMap(vlan); }
        void onVlanToVniMapmdlImmediate() override { handleVlanToVniMap(); }
        void onControllerClientMode() override { handleControllerClientMode(); }
        void onNotifier() override;
        void onRetire() override { doCleanup(); }

        void handleInitialized();
        void handleVlanToVniMap();
        void handleVlanToVniMap(Bridging::VlanId);
        void handleControllerClientMode();
        void doCleanup();
    };

    /// It and its tables are `initialized` only while the routers' ports are to be served.
    struct MdlVxlanStatus : Mdl::Reactor<VxlanStatus const, DynSviSm> {
        struct MdlIpPortTable : Mdl::Reactor<IpPortTable const, MdlVxlanStatus> {
            using Address = Wirekit::IpGenAddrWithMask;
            MDL_COLLECTION(ipAddrToVniMap, Address, VniOrNone)  // the request that holds each address

            void onAttach() override { handleInitialized(); }
            void onIpPortEntry(Address const& address) override { handleIpPortEntry(address); }
            void onIpPortEntrymdlImmediate() override { handleIpPortEntry(); }
            void onIpUplinkPortEntry(Address const& address) override { handleIpUplinkPortEntry(address); }
            void onNotifier() override { handleIpPortEntry(); }
            void onRetire() override;

            DynSviSm& manager() const { return sm().sm(); }
            void handleInitialized();
            void handleIpPortEntry();
            void handleIpPortEntry(Address const&);
            void handleIpUplinkPortEntry(Address const&);
            bool wantsSvi(Address const&) const;
            void addToRequest(IpPortEntry const&);
            void doCleanup();
        };
        MDL_REACTORS(ipPortTable, MdlIpPortTable, notifier, VxlanStatus::ZephiIpPortTableEntries)

        void onAttach() override { handleInitialized(); }
        void onRetire() override { doCleanup(); }

        void handleInitialized();
        void doCleanup();
    };

    // clang-format off
    MDL_STATE_MACHINE(DynSviSm,
        (owner, overlayAgentSm, OvAgent::OvAgent),
        (watch, bfdVniConfig, MdlBfdVniConfig),
        (hold, vxlanStatusDir, VxlanStatusDir const),
        (hold, bridgingConfig, Bridging::Config const),
        (watch, mlagConfig, MdlMlagConfig),
        (watch, mlagStatus, MdlMlagStatus),
        (hold, vtiStatusDir, VtiStatusDir const),
        (watch, mlagVxlanStatus, MdlMlagVxlanStatus),
        (watch, pendingVniMap, MdlPendingVniMap),
        (hold, dynVlanIntfDir, Mdl::Dir),  // this and the next five hold one entity per source
        (hold, dynIpConfigDir, Mdl::Dir),
        (hold, dynIp6ConfigDir, Mdl::Dir),
        (hold, dynL3ConfigDir, Mdl::Dir),
        (hold, dynVlanIdSetDir, Mdl::Dir),
        (hold, dynAllowedVlansDir, Mdl::Dir),
        (watch, evpnCliVniConfig, MdlEvpnCliVniConfig),
        (watch, evpnRibVniConfig, MdlEvpnRibVniConfig),
        (hold, dynVniConfigErr, VniError),
        (hold, internalVlanConfigDir, Bridging::InternalVlanConfigDir),
        (hold, dynVlanToVniMap, DynVlanToVniMap),
        (value, maxFrameSizeWithoutL2Encapsulation, std::uint32_t))
    // clang-format on

    MDL_FIELD(intfIdList, Mdl::Ptr<IntfIdList>)
    MDL_CHILD(switchIntfConfigMonitor, SwitchIntfConfigMonitor)
    MDL_INPUT(ipPortVniConfig, MdlIpPortVniConfig)  // the logical router's requests, which are made here
    MDL_FIELD(vniSviConfigInput, Mdl::Ptr<VniSviConfigInput>)
    MDL_COLLECTION(shadowPendingConfig, Vni, VniSviInfo)  // what is programmed, and on which VLAN
    MDL_COLLECTION(reverseShadowPendingStatus, Bridging::VlanIdOrNone, VniOrNone)
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)
    MDL_REACTORS(vxlanStatus, MdlVxlanStatus, vxlanStatusDir, VxlanStatusDir::VxlanStatusEntries)
    MDL_REACTORS(vlanConfig, MdlVlanConfig, bridgingConfig, Bridging::Config::VlanConfigEntries)
    MDL_INPUT(clock, MdlClock)  // of the uplink pass
    MDL_INPUT(routerRequestClock, MdlRouterRequestClock)
    MDL_COLLECTION(shadowMlagVniToVlanMap, VniOrNone, Bridging::VlanIdOrNone)  // the peer's VLANs as last handled
    MDL_COLLECTION(reverseShadowMlagVlanToVniMap, Bridging::VlanIdOrNone, VniOrNone)

    /// The bytes that encapsulation takes from an SVI's MTU.
    static constexpr std::uint32_t vxlanUntaggedPktHdrSize = 50;

    static Mdl::String8 bfdSource() { return stringValue(VniSource::bfd); }
    static Mdl::String8 lrSource() { return stringValue(VniSource::lr); }
    static Mdl::String8 evpnSource() { return stringValue(VniSource::evpn); }
    static Mdl::String8 uplinkSource() { return stringValue(VniSource::uplink); }

    void handleInitialized() override;
    /// Stops the manager and undoes nothing.
    void doCleanup();

    void handleVniConfig(Mdl::String8 const& table, VniOrNone);
    void maybeAddMergedVniSviConfig(VniSviInfo const&);
    void maybeDeleteMergedVniSviConfig(Mdl::String8 const& table, VniOrNone);

private:
    void onRetire() override { doCleanup(); }
    void registerRequestTables();
    void createSourceEntities();
    void resyncWithVtis();

    // A source's entities in the output directories, created if they are not there.
    Mdl::Ptr<Interface::VlanIntfConfigDir> vlanIntfsOf(Mdl::Name const& source) const;
    Mdl::Ptr<Ip::Config> ipConfigOf(Mdl::Name const& source) const;
    Mdl::Ptr<L3::Intf::ConfigDir> l3ConfigOf(Mdl::Name const& source) const;
    Mdl::Ptr<Ip6::Config> evpnIp6Config() const;
    Mdl::Ptr<Bridging::Input::VlanIdSet> uplinkVlanIdSet() const;
    Mdl::Ptr<Bridging::Input::AllowedVlans> uplinkAllowedVlans() const;

    void takeUpRemainingVtis(Wirekit::IntfId departed);
    void remakeRouterRequests(Wirekit::IntfId departed);

    // DynSviSmMerge.cpp
    /// Merges the requests of every VNI that has no pending entry.
    void handleVniConfigs();
    /// The default request when the table holds none that can be used.
    VniSviInfo requestOf(Mdl::String8 const& table, VniOrNone) const;
    bool hasVni(VniOrNone) const;
    VniSviInfo mergeOtherTables(VniSviInfo lead, Bridging::VlanIdOrNone, Mdl::String8 const& leftOut = {}) const;
    VniSviInfo withoutShareOf(Mdl::String8 const& table, VniSviInfo const& entry) const;
    VniSviInfo join(VniSviInfo const& svi, VniSviInfo const& entry) const;
    VniSviInfo replacementFor(Mdl::String8 const& table, VniSviInfo const& entry) const;
    void rewritePendingEntry(VniSviInfo const&);
    void deletePendingEntry(Vni);
    void updateVniError(Vni, Mdl::String8 const& changedTable, Mdl::String8 const& formerLead);

    // DynSviSmProgramming.cpp
    void handlePendingVniMapStatus(Vni);
    void recordProgrammed(VniSviInfo const&);
    void unprogram(Vni);
    /// Whether a VTI binds the VLAN by a source that is not a dynamic one: the operator or the controller.
    bool isBoundOtherwise(Bridging::VlanId) const;
    void addOrUpdateDynSviInput(VniSviInfo const& svi, VniSviInfo const& oldSvi);
    void addOrUpdateVlanIntf(VniSviInfo const&);
    void maybeDeleteOldDynSviInput(VniSviInfo const& svi, VniSviInfo const& oldSvi);
    void deleteDynSviInput(VniSviInfo const&);
    void deleteRouting(Mdl::Name const& source, Wirekit::IntfId);
    void removeLeftovers(VniSviInfo const&);
    void cleanupStaleSviInput();
    /// Whether a VTI binds the VLAN to a VNI that is requested.
    bool hasVlan(Bridging::VlanId) const;

    // DynSviSmMlag.cpp
    void handleMlagState();
    void handleMlagVniToDynVlanMap();
    void handleMlagVniToDynVlanMap(VniOrNone);
    void releasePeerVlan(Vni, Bridging::VlanIdOrNone);
    void adoptPeerVlan(Vni, Bridging::VlanId);
    void handleSharedDynVlan();
    void handleSharedDynVlan(Bridging::VlanId);
    void dropAdoptionsOf(Bridging::VlanId);

    // DynSviSmIpPorts.cpp
    void deleteIpFromSviInfo(VniOrNone, Wirekit::IpGenAddrWithMask const&);
    /// The router's request for the VNI as this turn of the loop leaves it, for changing in place.
    VniSviInfo& routerRequest(VniOrNone);
    /// Writes the requests that changed into their table, once a turn however many ports changed.
    void writeRouterRequests();

    std::map<VniOrNone, VniSviInfo> changedRouterRequests_;

    // DynSviSmUplink.cpp
    /// Has the uplink pass run at the next turn of the loop, once however often it is called.
    void triggerClock();
    void handleClock();
    void processUplinkPort(UplinkSviSet&, UplinkPortSet&, Mdl::String8 const& vrf, Wirekit::IntfId vti,
                           IpUplinkPortEntry const&) const;
    void updateMonitoredSwitchIntfList(UplinkPortSet const&);
    void cleanupStaleUplinkSviInput(UplinkSviSet const&);
    void refreshUplinkAllowedVlans(UplinkSviSet const&);
    void addOrUpdateUplinkSviInput(UplinkSviSet const&);
};

}  // namespace Vxlan
