#pragma once

#include "lr/LRStatusV2Sm.h"
#include "lr/PortErrorReporter.h"

namespace Vxlan {

/// The logical-router manager. While some VTI is up and a client of the controller, it serves one of
/// the controller's routers and tells the controller why it does not serve the others. It owns the
/// router's machine and error reporters, and answers that machine's questions about the VTIs.
///
/// `initialized()` is true exactly while there is such a VTI.
class LogicalRouterSm : public Mdl::StateMachine {
    using ErrorStatusV2 = VxlanController::ErrorStatusV2;

    struct MdlLogicalRouterDir : Mdl::Reactor<Mdl::Dir const, LogicalRouterSm> {
        void onEntityPtr(Mdl::Name const& router) override { sm().handleLogicalRouterDir(router); }
        void onEntityPtrmdlImmediate() override { sm().handleLogicalRouterDir(); }
        void onNotifier() override { sm().handleLogicalRouterDir(); }
    };
    struct MdlVxlanStatusDir : Mdl::Reactor<VxlanStatusDir, LogicalRouterSm> {
        void onVxlanStatus(Wirekit::IntfId const& vti) override { sm().handleVxlanStatus(vti); }
        void onVxlanStatusmdlImmediate() override { sm().handleVxlanStatus(); }
        void onNotifier() override { sm().handleVxlanStatus(); }
    };
    struct MdlDynAnygwConfigError : Mdl::Reactor<Routing::Fhrp::DynAnygwConfigError const, LogicalRouterSm> {
        void onVirtualMacError(Wirekit::EthAddr const& mac) override { sm().handleAnygwConfigError(mac); }
        void onVirtualMacErrormdlImmediate() override { sm().handleAnygwConfigError(); }
        void onNotifier() override { sm().handleAnygwConfigError(); }
    };
    struct MdlDynIpConfigDir : Mdl::Reactor<Mdl::Dir const, LogicalRouterSm> {
        void onEntityPtr(Mdl::Name const& source) override { sm().handleDynIpConfigDir(source); }
        void onEntityPtrmdlImmediate() override { sm().handleDynIpConfigDir(); }
        void onNotifier() override { sm().handleDynIpConfigDir(); }
    };
    struct MdlDynIpConfigErrDir : Mdl::Reactor<Mdl::Dir const, LogicalRouterSm> {
        void onEntityPtr(Mdl::Name const& source) override { sm().handleDynIpConfigErrDir(source); }
        void onEntityPtrmdlImmediate() override { sm().handleDynIpConfigErrDir(); }
        void onNotifier() override { sm().handleDynIpConfigErrDir(); }
    };
    struct MdlDynVlanIntfErrDir : Mdl::Reactor<Mdl::Dir const, LogicalRouterSm> {
        void onEntityPtr(Mdl::Name const& source) override { sm().handleDynVlanIntfErrDir(source); }
        void onEntityPtrmdlImmediate() override { sm().handleDynVlanIntfErrDir(); }
        void onNotifier() override { sm().handleDynVlanIntfErrDir(); }
    };

    /// A request that comes back, a grant that comes or an adoption's mark can change no binding and yet
    /// decide a port.
    struct MdlPendingVniMap : Mdl::Reactor<PendingVniMap const, LogicalRouterSm> {
        void onConfig(Vni const& vni) override { sm().handleAllocation(vni); }
    };
    struct MdlInternalVlanConfigDir : Mdl::Reactor<Bridging::InternalVlanConfigDir const, LogicalRouterSm> {
        void onConfig(Bridging::InternalVlanKeySourcePair const& request) override { sm().handleInternalVlan(request); }
        void onPreferred(Bridging::InternalVlanKeySourcePair const& request) override {
            sm().handleInternalVlan(request);
        }
    };
    struct MdlInternalVlanStatusDir : Mdl::Reactor<Bridging::InternalVlanStatusDir const, LogicalRouterSm> {
        void onStatus(Bridging::InternalVlanKeySourcePair const& request) override { sm().handleInternalVlan(request); }
    };

    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, LogicalRouterSm> {
        void onControllerClientMode() override { handleControllerClientMode(); }
        void onOperStatus() override { handleOperStatus(); }
        void onLocalVtepAddr() override { handleLocalVtepAddr(); }
        void onAnyGwVtepAddr() override { handleAnygwVtepAddr(); }
        void onVlanToVniMap(Bridging::VlanId const& vlan) override { handleBindingSource(vlan); }
        void onNotifier() override;
        void onRetire() override { sm().doLRCleanup(); }

        void handleControllerClientMode();
        void handleOperStatus();
        void handleLocalVtepAddr();
        void handleAnygwVtepAddr();
        void handleVtepAddr();
        void handleBindingSource(Bridging::VlanId);
    };

    /// Follows the VNIs that one VTI has in an `E`, and has the router evaluate its ports on them again.
    template <class E>
    struct VniFollower : Mdl::Reactor<E const, LogicalRouterSm> {
        virtual bool carries(Vni) const = 0;
        virtual void handleInitialized() = 0;

        void onAttach() override { handleInitialized(); }
        void onNotifier() override { handleInitialized(); }
        void onRetire() override { cleanup(); }

        void handleVnis(auto const& vnis);
        void handleVni(Vni);
        void cleanup();
    };

public:
    struct MdlVniToVlanMapSm : VniFollower<VniToVlanMap> {
        void onVniToVlanMap(Vni const& vni) override { handleVniToVlanMap(vni); }
        void onVniToVlanMapmdlImmediate() override { handleVniToVlanMap(); }

        bool carries(Vni vni) const override { return !notifier()->vniToVlanMap(vni).isNone(); }
        void handleInitialized() override { handleVniToVlanMap(); }
        void handleVniToVlanMap();
        void handleVniToVlanMap(Vni vni) { handleVni(vni); }
    };
    struct MdlLRTransitVniSm : VniFollower<LRTransitVni> {
        void onVniList(Vni const& vni) override { handleTransitVni(vni); }
        void onVniListmdlImmediate() override { handleTransitVni(); }

        bool carries(Vni vni) const override { return notifier()->vniList(vni); }
        void handleInitialized() override { handleTransitVni(); }
        void handleTransitVni();
        void handleTransitVni(Vni vni) { handleVni(vni); }
    };

    // clang-format off
    MDL_STATE_MACHINE(LogicalRouterSm,
        (watch, logicalRouterDir, MdlLogicalRouterDir),
        (hold, routeInputDefaultVrfDir, Routing::RouteInput),
        (hold, vtiStatusDir, VtiStatusDir const),
        (watch, vxlanStatusDir, MdlVxlanStatusDir),
        (hold, dynAnygwConfig, Routing::Fhrp::DynAnygwConfig),
        (watch, dynAnygwConfigError, MdlDynAnygwConfigError),
        (watch, dynIpConfigDir, MdlDynIpConfigDir),
        (watch, dynIpConfigErrDir, MdlDynIpConfigErrDir),
        (watch, dynVlanIntfErrDir, MdlDynVlanIntfErrDir),
        (hold, dynVniConfigErr, VniError const),
        (hold, errorStatusToQuarl, ErrorStatusV2),
        (hold, vniToVlanMaps, VniToVlanMaps const),
        (hold, lRTransitVniDir, LRTransitVniDir const),
        (hold, lRVniToLocalIpMap, LRVniToLocalIpMap const),
        (watch, pendingVniMap, MdlPendingVniMap),
        (watch, internalVlanConfigDir, MdlInternalVlanConfigDir),
        (watch, internalVlanStatusDir, MdlInternalVlanStatusDir))
    // clang-format on

    // The served router's port errors by where they come from. Nobody else sees these entities.
    MDL_FIELD(errorStatusFromIp, Mdl::Ptr<ErrorStatusV2>)
    MDL_FIELD(errorStatusFromVlan, Mdl::Ptr<ErrorStatusV2>)
    MDL_FIELD(errorStatusFromVni, Mdl::Ptr<ErrorStatusV2>)

    MDL_CHILDREN(lRStatusSm, Mdl::Name, LRStatusV2Sm)  // at most one
    MDL_CHILDREN(ipConfigErrorSm, Mdl::String8, IpConfigErrorSm)
    MDL_CHILDREN(vlanIntfConfigErrorSm, Mdl::String8, VlanIntfConfigErrorSm)
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)
    MDL_REACTORS(vniToVlanMapSm, MdlVniToVlanMapSm, vniToVlanMaps, VniToVlanMaps::VtiVniToVlanMapEntries)
    MDL_REACTORS(lRTransitVniSm, MdlLRTransitVniSm, lRTransitVniDir, LRTransitVniDir::LRTransitVniEntries)
    MDL_FIELD(lRSource, Mdl::String8)  // the source of the bindings that the router's own ports ask for

    void handleInitialized() override;

    /// The status that holds the router tables: the first one, whichever VTI's it is. Null if there is none.
    Mdl::Ptr<VxlanStatus> getVxlanStatus() const;
    bool isMyVtep(Wirekit::IpGenAddr const&) const;
    /// Whether this switch has the VNI for any reason other than the router's own ports.
    bool localPortExists(Vni) const;
    /// Whether the binding stands on the grant that its source asks for, or on its source's adoption, for
    /// a request that keeps the binding its own when the router's joins it. The router's request does not
    /// take it over.
    bool standsOnOwnGrant(Bridging::VlanId, VniSourcePair const& binding) const;

    /// Programs the MAC of the first local IP port, or zero. With `resetOnly`, only ever zero.
    void pickNextVirtualRouterMac(bool resetOnly);
    void programVirtualRouterMac(Wirekit::EthAddr const&);

private:
    void onRetire() override { cleanup(); }

    bool hasActiveVti() const;
    void evaluateLRCleanup();
    void doLRCleanup();
    void cleanup();
    Mdl::Ptr<LRStatusV2Sm> servedRouter() const;
    void handleLogicalRouterDir();
    void handleLogicalRouterDir(Mdl::Name const& router);
    void startServing(Mdl::Ptr<VxlanController::LRStatusV2 const> const&);
    void forgetRouter(Mdl::Name const& router);
    void pickNextLR();
    void deleteUnservedTables(VxlanStatus&);

    // LogicalRouterSmErrors.cpp
    void reportLRCreationError(Mdl::Name const& router, Mdl::String8 const& reason);
    void clearErrors(Mdl::Name const& router);
    void generateLogicalRouterErrors();
    void handleAnygwConfigError();
    void handleAnygwConfigError(Wirekit::EthAddr const&);
    void handleDynIpConfigDir() { handleSourceDir(*dynIpConfigDir()); }
    void handleDynIpConfigDir(Mdl::Name const& source) { handleSourceDir(source); }
    void handleDynIpConfigErrDir() { handleSourceDir(*dynIpConfigErrDir()); }
    void handleDynIpConfigErrDir(Mdl::Name const& source) { handleSourceDir(source); }
    void handleDynVlanIntfErrDir() { handleSourceDir(*dynVlanIntfErrDir()); }
    void handleDynVlanIntfErrDir(Mdl::Name const& source) { handleSourceDir(source); }
    void handleSourceDir(Mdl::Dir const&);
    void handleSourceDir(Mdl::Name const& source);
    void handleIpConfigMounts(Mdl::Name const& source);
    void deleteReporters();

    // LogicalRouterSmVtis.cpp
    void handleVxlanStatus();
    void handleVxlanStatus(Wirekit::IntfId);
    /// Whether some VTI binds the VNI on a VLAN whose binding `is` accepts.
    bool hasBinding(Vni, Mdl::FunctionRef<bool(Bridging::VlanId, VniSourcePair const&)> is) const;
    void handleAllocation(Vni);
    void handleInternalVlan(Bridging::InternalVlanKeySourcePair const&);
};

}  // namespace Vxlan
