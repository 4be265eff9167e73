#pragma once

#include "models/Ip.h"
#include "models/Routing.h"
#include "vnistatus/ArpPublisherSm.h"
#include "vnistatus/FdbHelper.h"
#include "vnistatus/VlanToVniStatusCollationSm.h"

namespace Vxlan {

/// Builds the record of each bound VNI for the controller: the flood list, the hosts of the VNI's
/// VLAN, and the routable MACs (the bridge MAC and the anycast gateway's) where the VLAN's interface
/// routes. A VTI in L3 mode also gets an ARP publisher. The records stay when the builder is retired.
class VniStatusV2Sm : public Mdl::StateMachine {
    using EthAddr = Wirekit::EthAddr;
    using IntfId = Wirekit::IntfId;
    using IpAddr = Wirekit::IpAddr;
    using VlanId = Bridging::VlanId;
    using VniStatusV2 = VxlanController::VniStatusV2;

    struct MdlBridgingConfig : Mdl::Reactor<Bridging::Config const, VniStatusV2Sm> {
        void onVlanConfig(VlanId const& vlan) override { sm().handleVlanConfig(vlan); }
        void onVlanConfigmdlImmediate() override { sm().handleVlanConfig(); }
        void onBridgeMacAddr() override { sm().handleBridgeMacAddr(); }
    };
    struct MdlIpStatus : Mdl::Reactor<Ip::Status const, VniStatusV2Sm> {
        void onIpIntfStatus(IntfId const& intf) override { sm().handleIpIntf(intf); }
        void onIpIntfStatusmdlImmediate() override { sm().handleIpIntf(); }
    };
    struct MdlIpIntfStatus : Mdl::Reactor<Ip::IpIntfStatus const, VniStatusV2Sm> {
        void onActiveAddrWithMask() override { sm().handleIpIntf(notifier()->intfId()); }
        void onUseVirtualAddr() override { sm().handleIpIntf(notifier()->intfId()); }
    };
    struct MdlFhrpAnygwMacStatus : Mdl::Reactor<Routing::Fhrp::VirtualRouterMacStatus const, VniStatusV2Sm> {
        void onAnygwVirtualMac() override { sm().handleAnygwMac(); }
    };
    struct MdlFhrpStatusV4 : Mdl::Reactor<Routing::Fhrp::StatusV4 const, VniStatusV2Sm> {
        void onVrIntfStatus(IntfId const& intf) override { sm().handleIpIntf(intf); }
        void onVrIntfStatusmdlImmediate() override { sm().handleIpIntf(); }
    };
    struct MdlMlagStatus : Mdl::Reactor<Mlag::Status const, VniStatusV2Sm> {
        void onMlagState() override { sm().handleMlagState(); }
    };
    struct MdlVtepStatus : Mdl::Reactor<VxlanController::VtepStatusV2 const, VniStatusV2Sm> {
        void onBfdVni() override { sm().handleBfdVni(); }
    };

    /// Which of the routable MACs a VLAN's interface answers to.
    struct Svi {
        bool usesBridgeMac;
        bool usesAnygwMac;
    };

    /// Builds the records of one VTI's VNIs. It is defined in VniStatusV2SmVti.cpp.
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VniStatusV2Sm> {
        /// The bindings as last handled, and their exact reverse: whose hosts each record holds.
        MDL_COLLECTION(shadowVlanToVniMap, VlanId, VniOrNone)
        MDL_COLLECTION(vtiVniToVlanMap, Vni, Bridging::VlanIdOrNone)
        /// Bindings whose VNI another VLAN has taken since, as happens halfway through a swap.
        MDL_COLLECTION(displacedVlanToVniMap, VlanId, VniOrNone)

        void onAttach() override { handleInitialized(); }
        void onNotifier() override;
        void onOperStatus() override { handleOperStatus(); }
        void onLocalVtepAddr() override { handleVtepAddr(); }
        void onAnyGwVtepAddr() override { handleAnygwVtepAddr(); }
        void onVlanToVniMap(VlanId const& vlan) override { handleVlanToVniMap(vlan); }
        void onVlanToVniMapmdlImmediate() override { handleVlanToVniMap(); }
        void onDatapathLearning() override { handleDatapathLearning(); }
        void onControllerClientL3Mode() override { handleControllerClientL3Mode(); }
        void onRetire() override { cleanup(); }

        IntfId intfId() const { return notifier()->intfId(); }
        /// The record of the VNI that the VLAN carries, or null. Every learned host comes this way.
        VniStatusV2* recordOf(VlanId);
        VniOrNone carriedVni(VlanId vlan) const { return carried_[vlan.value()].vni; }
        /// Whether the records of this VTI's VNIs hold MACs: with data-path learning on, the remote
        /// VTEPs learn them from the traffic, hosts and routable MACs alike.
        bool publishesMacs() const { return !notifier()->datapathLearning(); }
        void handleInitialized();
        void handleBfdVni();
        void rebuildVniStatus();
        void rebuildVniStatus(VlanId);
        void addRoutableMacs(Vni, VlanId);
        void withdrawAnygwMac(VniStatusV2&, EthAddr mac);
        void replaceAnygwMac(EthAddr old);
        /// Deletes the record of a VNI that this VTI no longer carries where it did. Another VTI that
        /// carries the VNI builds its record again.
        void deleteRecord(Vni);

    private:
        void handleVlanToVniMap();
        void handleVlanToVniMap(VlanId);
        void handleVtepAddr();
        void handleAnygwVtepAddr();
        void handleDatapathLearning();
        void handleOperStatus();
        void handleControllerClientL3Mode();
        void cleanup();

        void claimVni(Vni, VlanId);
        void releaseVni(Vni, VlanId);
        /// Deletes every record, as a change of this VTI's address or state does. The other VTIs
        /// build theirs again.
        void deleteAllRecords();
        bool meritsRecord(Vni, VlanId) const;
        bool isBfdVni(Vni, VlanId) const;
        void addAnygwMac(Vni, Svi);
        void renewAnygwMac(Vni, VlanId, EthAddr old);
        void updateArpPublisher();
        void removeStaleEntries();
        /// Whether another VTI binds the VNI and builds its record.
        bool isRecordOfAnotherVti(Vni) const;
        void removeStaleMacs(VniStatusV2&, VlanId);
        /// Whether the VLAN's SVI is reached under this routable MAC.
        bool routesUnder(EthAddr, VlanId) const;
        void shadowIs(VlanId, VniOrNone);

        /// The shadow again, by VLAN number, with the record once it has been found. A record that
        /// has left the directory since is looked up anew.
        struct Carried {
            VniOrNone vni;
            Mdl::Ptr<VniStatusV2> record;
        };
        std::vector<Carried> carried_ = std::vector<Carried>(VlanId::max + 1);
    };

    /// Follows one forwarding database host by host. It is defined in VniStatusV2SmFdb.cpp.
    struct MdlFdbStatus : Mdl::Reactor<Bridging::FdbStatus const, VniStatusV2Sm> {
        void onAttach() override { handleInitialized(); }
        void onNotifier() override { handleLearnedHost(); }
        void onLearnedHost(EthAddr const& mac) override { handleLearnedHost(mac); }
        void onLearnedHostmdlImmediate() override { handleLearnedHost(); }
        void onRetire() override { cleanup(); }

        Bridging::Fid fid() const { return notifier()->fid(); }
        void handleLearnedHost(EthAddr mac);

    private:
        void handleInitialized();
        void handleLearnedHost();
        void updateHost(VniStatusV2&, EthAddr mac, IpAddr localVtepIp);
        void cleanup();
    };

    // clang-format off
    MDL_STATE_MACHINE(VniStatusV2Sm,
        (hold, vtiStatusDir, VtiStatusDir const),
        (hold, vniStatusDirV2, VxlanController::VniStatusDirV2),
        (hold, bridgingStatus, Bridging::Status const),
        (watch, bridgingConfig, MdlBridgingConfig),
        (watch, ipStatus, MdlIpStatus),
        (watch, fhrpAnygwMacStatus, MdlFhrpAnygwMacStatus),
        (hold, vtepStatusDirV2, VxlanController::VtepStatusDirV2 const),
        (hold, vniToVlanMaps, VniToVlanMaps const),
        (watch, mlagStatus, MdlMlagStatus),
        (watch, fhrpStatusV4, MdlFhrpStatusV4),
        (hold, arpStatus, Arp::Table::Status const),
        (hold, fdbHelper, FdbHelper const),
        (hold, controllerVniBaseDir, Mdl::Dir const))
    // clang-format on

    MDL_CHILDREN(collationSm, IntfId, VlanToVniStatusCollationSm)
    MDL_CHILDREN(arpSm, IntfId, ArpPublisherSm)
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)
    MDL_REACTORS(fdbStatus, MdlFdbStatus, bridgingStatus, Bridging::Status::FdbStatusEntries)
    MDL_REACTORS(ipIntfStatus, MdlIpIntfStatus, ipStatus, Ip::Status::IpIntfStatusEntries)
    MDL_REACTORS(vtepStatus, MdlVtepStatus, vtepStatusDirV2, VxlanController::VtepStatusDirV2::VtepStatusV2Entries)

    // As last handled.
    MDL_FIELD(bridgeMac, EthAddr)
    MDL_FIELD(anygwMac, EthAddr)
    MDL_FIELD(currMlagState, Mlag::MlagState)

    void handleInitialized() override;

private:
    void handleIpIntf();
    void handleIpIntf(IntfId);
    void handleBridgeMacAddr();
    void handleAnygwMac();
    void handleVlanConfig();
    void handleVlanConfig(VlanId);
    void handleMlagState();
    void handleBfdVni();
    void replaceAnygwMac(EthAddr old);

    /// Nothing when the VLAN's interface has no IP status.
    std::optional<Svi> svi(VlanId) const;
    bool isRoutableMac(EthAddr mac) const { return mac == bridgeMac() || mac == anygwMac(); }
    /// Whether a learned host belongs in its VNI's record. One on a recirculation channel does not,
    /// though the host-by-host path leaves in place an entry that it had before it moved there.
    bool isPublishedHost(Bridging::LearnedHost const&) const;
    void withdrawMac(EthAddr);
    void restoreHost(EthAddr);

    // VniStatusV2SmFdb.cpp
    void updateMacVtepFloodListTable(Vni, IpAddr localVtepIp, IpAddr anygwVtepIp);
    void updateMacVtepTable(Vni, VlanId, IpAddr localVtepIp);
    void addLearnedHostToVniStatus(Bridging::LearnedHost const&, VniStatusV2&, IpAddr localVtepIp);
    void addRoutableMacToVniStatus(EthAddr mac, Vni, IpAddr vtepIp);
};

/// Gives a VTI that has none its collation machine and its ARP publisher.
void addArpPublisher(VniStatusV2Sm& builder, Wirekit::IntfId vti);
void removeArpPublisher(VniStatusV2Sm& builder, Wirekit::IntfId vti);

}  // namespace Vxlan
