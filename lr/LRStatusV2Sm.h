#pragma once

#include <set>

#include "lr/PortCollections.h"
#include "lr/PortErrors.h"
#include "models/Routing.h"

namespace Vxlan {

class LogicalRouterSm;

/// Serves one logical router. From the controller's record it writes the router's IP port table,
/// its routes and the virtual router MAC, and it merges the errors of its ports for the controller.
/// What it has written stays unless its owner calls `cleanup`.
class LRStatusV2Sm : public Mdl::StateMachine {
    using Address = Wirekit::IpGenAddrWithMask;
    using Addresses = std::set<Wirekit::IpGenAddr>;
    using LRErrorV2 = VxlanController::LRErrorV2;
    using VlanIdOrNone = Bridging::VlanIdOrNone;

    struct MdlLRStatus : Mdl::Reactor<VxlanController::LRStatusV2 const, LRStatusV2Sm> {
        void onIpPort(Address const& ip) override {
            sm().handleIpPort(ip);
            sm().handleStaleRoutes();
            sm().mergeErrors(PortKind::ip, ip);
        }
        void onIpPortmdlImmediate() override {
            sm().handleIpPort();
            sm().handleRoute();
            sm().handlePortError();
        }
        void onIpUplinkPort(Address const& ip) override {
            sm().handleIpUplinkPort(ip);
            sm().mergeErrors(PortKind::uplink, ip);
        }
        void onIpUplinkPortmdlImmediate() override {
            sm().handleIpUplinkPort();
            sm().handleUplinkPortError();
        }
        void onRoute(Wirekit::IpGenPrefix const& prefix) override { sm().handleRoute(prefix); }
        void onRoutemdlImmediate() override { sm().handleRoute(); }
        void onCreateLocalIpPortsOnly() override {
            sm().handleIpPort();
            sm().handleStaleRoutes();
        }
        void onNotifier() override { sm().reevaluate(); }
    };
    /// A route that somebody else adds or deletes is put right with the next stale ones.
    struct MdlRouteInput : Mdl::Reactor<Routing::RouteInput, LRStatusV2Sm> {
        void onRoute(Routing::RouteKey const& key) override { sm().staleRouteIs(key, true); }
    };
    struct MdlLRVniToLocalIpMap : Mdl::Reactor<LRVniToLocalIpMap const, LRStatusV2Sm> {
        void onVniToLocalIpMap(VniOrNone const& vni) override {
            sm().fileTransitIps(vni);
            sm().handleStaleRoutes();
        }
        void onVniToLocalIpMapmdlImmediate() override {
            sm().fileTransitIps();
            sm().handleRoute();
        }
        void onNotifier() override { onVniToLocalIpMapmdlImmediate(); }
    };
    struct MdlDynVniConfigErr : Mdl::Reactor<VniError const, LRStatusV2Sm> {
        void onVniToError(VniOrNone const& vni) override { sm().handleDynVniConfigErr(vni); }
        void onVniToErrormdlImmediate() override { sm().handleDynVniConfigErr(); }
        void onNotifier() override { sm().handleDynVniConfigErr(); }
    };
    struct MdlLRError : Mdl::Reactor<LRErrorV2, LRStatusV2Sm> {
        void onIpPortError(Address const& ip) override { sm().handlePortError(notifier(), ip); }
        void onIpUplinkPortError(Address const& ip) override { sm().handleUplinkPortError(notifier(), ip); }
    };
    using MdlLRErrorFromIp = MdlLRError;
    using MdlLRErrorFromVlan = MdlLRError;
    using MdlLRErrorFromVni = MdlLRError;

    // clang-format off
    MDL_STATE_MACHINE(LRStatusV2Sm,
        (key, name, Mdl::Name),
        (watch, lRStatus, MdlLRStatus),
        (hold, vtiStatusDir, VtiStatusDir const),
        (hold, vxlanStatusDir, VxlanStatusDir),
        (watch, routeInputDefaultVrfDir, MdlRouteInput),
        (watch, lRVniToLocalIpMap, MdlLRVniToLocalIpMap),
        (watch, dynVniConfigErr, MdlDynVniConfigErr),
        (watch, lRErrorFromIp, MdlLRErrorFromIp),
        (watch, lRErrorFromVlan, MdlLRErrorFromVlan),
        (watch, lRErrorFromVni, MdlLRErrorFromVni),
        (hold, lRErrorToQuarl, LRErrorV2),
        (owner, parent, LogicalRouterSm))
    // clang-format on

    // The machine keeps its own books on the ports and does not read them back from the table,
    // which may be an earlier run's and may move to another VXLAN status.
    MDL_FIELD(vxlanStatus, Mdl::Ptr<VxlanStatus>)  // where the table was last written in full

    MDL_COLLECTION(filedIpPort, Address, IpPortEntry)  // each IP port as it was last evaluated
    MDL_OBJECTS(lRVniToIp, VniOrNone, IpCollection)    // the local ones; no collection is empty
    MDL_OBJECTS(lRVniToIpNonLocal, VniOrNone, IpCollection)
    MDL_COLLECTION(lRLocalIp, Wirekit::IpGenAddr, unsigned)  // how many local ports have the address

    MDL_COLLECTION(filedTransitIps, VniOrNone, Addresses)           // `lRVniToLocalIpMap` as it was last read
    MDL_COLLECTION(lRTransitIp, Wirekit::IpGenAddr, unsigned)       // how many VNIs have the address there
    MDL_COLLECTION(filedNextHops, Wirekit::IpGenPrefix, Addresses)  // of installed and refused routes alike
    MDL_COLLECTION(staleRoute, Routing::RouteKey, bool)

    MDL_COLLECTION(lRVlanToIp, VlanIdOrNone, Address)  // the local uplink port that holds the VLAN
    MDL_COLLECTION(lRIpToVlan, Address, VlanIdOrNone)  // the reverse
    MDL_OBJECTS(pendingVlanEntry, VlanIdOrNone, IpUplinkPortCollection)
    MDL_COLLECTION(pendingIpUplinkEntry, Address, IpUplinkPortEntry)
    MDL_COLLECTION(uplinkRefusal, Address, Mdl::String8)  // why an uplink port is kept out of the table

    void handleInitialized() override;
    void cleanup();

    /// Takes the IP ports, the uplink ports and the routes anew.
    void reevaluate();

    /// Whoever evaluates IP ports calls `handleStaleRoutes` or `handleRoute` afterwards.
    void handleIpPort(Address const&);
    void handleIpPortInRecord(VniOrNone);
    /// Has the routes follow the changes of the router's own addresses.
    void handleStaleRoutes();

private:
    void createVrf();
    void destroyVrf();
    /// The status that holds the table, or null. If it is a new one, it first gets the whole router.
    Mdl::Ptr<VxlanStatus> followVxlanStatus();
    Mdl::Ptr<IpPortTable> existingTable() const;

    // LRStatusV2SmRoutes.cpp
    void handleRoute();
    void handleRoute(Wirekit::IpGenPrefix const&);
    bool isRouteValid(VxlanController::LRRouteV2 const&) const;
    void installRoute(VxlanController::LRRouteV2 const&);
    void deleteUnconfiguredRoute(Routing::RouteKey const&);
    void withdrawRoutes();
    void fileNextHops(Wirekit::IpGenPrefix const&, Addresses const&);
    void fileTransitIps();
    void fileTransitIps(VniOrNone);
    void countOwnIp(Mdl::Map<Wirekit::IpGenAddr, unsigned>& counts, Wirekit::IpGenAddr const&, bool add);

    // LRStatusV2SmIpPorts.cpp
    void handleIpPort();
    void writeIpPort(VxlanStatus&, VxlanController::LRIpPortV2 const&);
    void removeIpPort(Mdl::Ptr<IpPortTable> const&, Address const&);
    bool isLocal(VxlanController::LRIpPortV2 const&) const;
    void fileIpPort(IpPortEntry const&);
    void addOrRemoveLRVniToIp(VniOrNone, Address const&, bool add, bool isLocal);
    void updateTransitVni(Wirekit::IntfId vti, IpPortTable&, VniOrNone);
    void dropUnusedTransitVni(IpPortTable&, VniOrNone);

    // LRStatusV2SmUplinks.cpp
    void takeOverUplinkVlans();
    void handleIpUplinkPort();
    void handleIpUplinkPort(Address const&);
    /// Returns false when the entry has to wait for its VLAN.
    bool placeUplink(Mdl::Ptr<VxlanStatus> const&, IpUplinkPortEntry const&);
    void withdrawUplink(Mdl::Ptr<VxlanStatus> const&, Address const&);
    void admitUplink(IpPortTable&, IpUplinkPortEntry const&);
    void checkPendingIpUplinkEntry(Mdl::Ptr<VxlanStatus> const&, VlanIdOrNone);
    void holdVlan(IpUplinkPortEntry const&);
    std::optional<VlanIdOrNone> releaseVlan(Address const&);
    void park(IpUplinkPortEntry const&);
    void unpark(Address const&);

    // LRStatusV2SmErrors.cpp
    void handlePortError() { mergeErrors(PortKind::ip); }
    void handlePortError(Mdl::Ptr<LRErrorV2> const& source, Address const& ip) {
        mergeError(PortKind::ip, *source, ip);
    }
    void handleUplinkPortError() { mergeErrors(PortKind::uplink); }
    void handleUplinkPortError(Mdl::Ptr<LRErrorV2> const& source, Address const& ip) {
        mergeError(PortKind::uplink, *source, ip);
    }
    void mergeErrors(PortKind);
    void mergeErrors(PortKind, Address const&);
    bool hasPort(PortKind, Address const&) const;
    void mergeError(PortKind, LRErrorV2& source, Address const&);
    Mdl::String8 errorOfSources(PortKind, Address const&) const;
    void reportUplinkRefusal(Address const&, Mdl::String8 const& reason);
    void withdrawUplinkRefusal(Address const&);
    void handleDynVniConfigErr();
    void handleDynVniConfigErr(VniOrNone);
    void updateVniError(Address const&);

    /// The reverse of `filedNextHops`.
    std::set<std::pair<Wirekit::IpGenAddr, Wirekit::IpGenPrefix>> routesByNextHop_;
};

}  // namespace Vxlan
