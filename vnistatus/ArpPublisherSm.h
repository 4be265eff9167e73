#pragma once

#include "models/Arp.h"
#include "vnistatus/MacIndex.h"
#include "vnistatus/VlanToVniStatusMap.h"

namespace Vxlan {

/// The keys that the ARP table has on one VLAN. It only says where to look: whatever is published
/// is read from the table.
class VniArpCache : public Mdl::PtrInterface, public MacIndex<Arp::Table::ArpKey> {
public:
    explicit VniArpCache(Bridging::VlanId vlan) : vlan_(vlan) {}
    Bridging::VlanId vlan() const { return vlan_; }

private:
    Bridging::VlanId const vlan_;
};

/// Publishes the ARP entries of one VTI's VLANs in the records of their VNIs, each for as long as
/// its MAC is in the record's MAC-VTEP table. The ARP table is walked once; from then on the work
/// is proportional to the entries concerned. Given a null input the publisher stays idle. What it
/// has written stays when it is retired.
class ArpPublisherSm : public Mdl::StateMachine {
    using ArpEntry = Arp::Table::ArpEntry;
    using ArpKey = Arp::Table::ArpKey;
    using VlanId = Bridging::VlanId;
    using VniStatusV2 = VxlanController::VniStatusV2;

    struct MdlArpStatus : Mdl::Reactor<Arp::Table::Status const, ArpPublisherSm> {
        void onArpEntry(ArpKey const& key) override { sm().handleArp(key); }
        void onArpEntrymdlImmediate() override { sm().handleArp(); }
    };
    struct MdlVlanToVniStatusMap : Mdl::Reactor<VlanToVniStatusMap, ArpPublisherSm> {
        void onEntry(VlanId const& vlan) override { sm().handleVlanToVniStatusMap(vlan); }
        void onEntrymdlImmediate() override { sm().handleVlanToVniStatusMap(); }
    };

    /// Follows the MACs of one VLAN's record.
    struct VlanToVniStatus : Mdl::Reactor<Vxlan::VlanToVniStatus const, ArpPublisherSm> {
        struct MdlVniStatusV2 : Mdl::Reactor<VniStatusV2, VlanToVniStatus> {
            void onMacVtepTable(Wirekit::EthAddr const& mac) override { sm().handleMacVtepTable(mac); }
            void onMacVtepTablemdlImmediate() override { sm().handleMacVtepTable(); }
            void onIpToMacTable(Wirekit::IpGenAddr const& ip) override { sm().handleIpToMacTable(ip); }
        };
        MDL_INPUT(vniStatusV2, MdlVniStatusV2)

        void onAttach() override { handleInitialized(); }

    private:
        void handleInitialized();
        void handleMacVtepTable();
        void handleMacVtepTable(Wirekit::EthAddr mac);
        void handleIpToMacTable(Wirekit::IpGenAddr const& ip);

        Mdl::Ptr<VniArpCache const> cache_;
        /// The record's addresses under their published MACs, which may be ones that ARP has left behind.
        MacIndex<Wirekit::IpGenAddr> published_;
    };

    // clang-format off
    MDL_STATE_MACHINE(ArpPublisherSm,
        (key, intfId, Wirekit::IntfId),
        (hold, controllerVniBaseDir, Mdl::Dir const),
        (watch, arpStatus, MdlArpStatus),
        (watch, vlanToVniStatusMap, MdlVlanToVniStatusMap))
    // clang-format on

    /// Also for the VLANs that have no record yet.
    MDL_OBJECTS(vniArpCache, VlanId, VniArpCache)
    MDL_REACTORS(entry, VlanToVniStatus, vlanToVniStatusMap, VlanToVniStatusMap::EntryEntries)

    void handleInitialized() override;

private:
    void handleArp();
    void handleArp(ArpKey const&);
    void handleVlanToVniStatusMap();
    void handleVlanToVniStatusMap(VlanId);

    bool readTable(Mdl::FunctionRef<void()> read);
    void applyArp(ArpKey const&, ArpEntry const&);
    void publishArp(VniStatusV2&, ArpEntry const&) const;
    void removeUnexpectedIps(VniStatusV2&, VlanId);

    /// False from a corrupt read until a walk of the whole table has finished.
    bool cachesAreComplete_ = false;
};

void addIpToMac(VxlanController::VniStatusV2& record, Arp::Table::ArpEntry const&, Keel::Seqno32 changeCount);
std::uint8_t arpPreference(Arp::Table::ArpEntry const&);

}  // namespace Vxlan
