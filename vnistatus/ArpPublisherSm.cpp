#include "vnistatus/ArpPublisherSm.h"

#include "agent/Util.h"
#include "platform/rapidlog/Rapidlog.h"

MDL_TRACE_FACILITY("VxlanVniStatus");

namespace Vxlan {

using Wirekit::EthAddr;
using Wirekit::IpGenAddr;

namespace {

bool isVlanArp(Arp::Table::ArpKey const& key) {
    MDL_TRACE(8, " arpKey: ip ", key.addr);
    RAPIDLOG(" arpKey: ip %s", key.addr);
    if (Wirekit::VlanIntfId::isVlanIntfId(key.intf)) return true;
    MDL_TRACE(8, " ignoring non-VLAN arp: ", key.intf);
    RAPIDLOG(" ignoring non-VLAN arp: %s", key.intf);
    return false;
}

}  // namespace

MDL_REGISTER(ArpPublisherSm, arpPublisherSmFactory);

void ArpPublisherSm::handleInitialized() {
    MDL_TRACE(8, intfId());
    if (!controllerVniBaseDir() || !arpStatus() || !vlanToVniStatusMap()) return;
    initializedIs(true);
    handleArp();
    // A walk that did not finish says nothing about the entries that it did not reach.
    if (!cachesAreComplete_) return;
    for (auto const& [vlan, mapped] : vlanToVniStatusMap()->entry()) removeUnexpectedIps(*mapped->vniStatusV2(), vlan);
}

void ArpPublisherSm::handleArp() {
    MDL_TRACE(8);
    if (!initialized()) return;
    cachesAreComplete_ = readTable([this] {
        for (auto const& [key, arp] : arpStatus()->arpEntry()) {
            if (isVlanArp(key)) applyArp(key, arp);
        }
    });
}

void ArpPublisherSm::handleArp(ArpKey const& key) {
    if (!initialized() || !isVlanArp(key)) return;
    // An entry that cannot be read counts as absent.
    ArpEntry arp;
    readTable([&] { arp = arpStatus()->arpEntry(key); });
    applyArp(key, arp);
}

void ArpPublisherSm::handleVlanToVniStatusMap() {
    MDL_TRACE(8);
    for (VlanId const vlan : vlanToVniStatusMap()->entry().keys()) handleVlanToVniStatusMap(vlan);
}

void ArpPublisherSm::handleVlanToVniStatusMap(VlanId vlan) {
    MDL_TRACE(8, vlan);
    auto const mapped = vlanToVniStatusMap()->entry(vlan);
    if (!initialized() || !mapped) return;
    if (cachesAreComplete_) {
        auto const cache = vniArpCacheIs(vlan);
        readTable([&] {
            for (ArpKey const& key : cache->macByKey().keys()) applyArp(key, arpStatus()->arpEntry(key));
        });
    } else {
        handleArp();
    }
    // While its VNI was on the move, the record may have stood under the former VLAN.
    if (cachesAreComplete_) removeUnexpectedIps(*mapped->vniStatusV2(), vlan);
}

// Returns whether `read` ran to its end.
bool ArpPublisherSm::readTable(Mdl::FunctionRef<void()> read) {
    bool const finished = arpStatus()->tryRead(read);
    if (!finished) cachesAreComplete_ = false;
    return finished;
}

// `arp` is the empty entry when the key has left the table.
void ArpPublisherSm::applyArp(ArpKey const& key, ArpEntry const& arp) {
    VlanId const vlan(Bridging::vlanOf(key.intf));
    bool const isGone = !arp;
    if (isGone) {
        vniArpCacheIs(vlan)->erase(key);
    } else {
        vniArpCacheIs(vlan)->set(key, arp.mac);
    }

    auto const mapped = vlanToVniStatusMap()->entry(vlan);
    if (!mapped) {
        MDL_TRACE(8, " no vniStatus yet VLAN: ", vlan);
        RAPIDLOG(" no vniStatus yet VLAN: %s", vlan);
    } else if (isGone) {
        MDL_TRACE(8, " DEL ARP entry: ", arp);
        mapped->vniStatusV2()->ipToMacTableDel(key.addr);
    } else {
        publishArp(*mapped->vniStatusV2(), arp);
    }
}

// An address stands under the MAC that it resolves to now, or not at all: one that moves to a MAC
// that the record lacks loses its entry until that MAC comes. The change count has to beat the
// controller's, and on a rewrite also the one published before.
void ArpPublisherSm::publishArp(VniStatusV2& record, ArpEntry const& arp) const {
    IpGenAddr const& ip = arp.key.addr;
    if (!record.macVtepTable().contains(arp.mac)) {
        MDL_TRACE(8, " MAC not published: ", arp.mac, " for ", ip);
        record.ipToMacTableDel(ip);
        return;
    }
    Keel::Seqno32 count;
    if (record.ipToMacTable().contains(ip)) {
        auto const published = record.ipToMacTable(ip);
        if (published.mac == arp.mac && published.preference == arpPreference(arp)) return;
        count = published.changeCount.next();
    }
    auto const controller = fdbStatusFromDir(controllerVniBaseDir(), record.vni());
    if (controller && controller->ipToMacTable().contains(ip)) {
        count = std::max(count.value(), controller->ipToMacTable(ip).changeCount.next().value());
    }
    addIpToMac(record, arp, count);
}

void ArpPublisherSm::removeUnexpectedIps(VniStatusV2& record, VlanId vlan) {
    if (record.ipToMacTable().empty()) return;
    std::set<IpGenAddr> expected;
    for (auto const& [key, mac] : vniArpCacheIs(vlan)->macByKey()) {
        if (record.macVtepTable().contains(mac)) expected.insert(key.addr);
    }
    for (IpGenAddr const& ip : record.ipToMacTable().keys()) {
        if (expected.contains(ip)) continue;
        MDL_TRACE(8, "Removing unexpected IP ", ip, " on VNI ", record.vni());
        record.ipToMacTableDel(ip);
    }
}

// The publisher's own pass over the VLAN deals with the MACs that are there already.
void ArpPublisherSm::VlanToVniStatus::handleInitialized() {
    MDL_TRACE(8, notifier()->vlan());
    initializedIs(true);
    cache_ = sm().vniArpCacheIs(notifier()->vlan());
    vniStatusV2Is(notifier()->vniStatusV2());
    for (auto const& [ip, entry] : vniStatusV2()->ipToMacTable()) published_.set(ip, entry.mac);
}

void ArpPublisherSm::VlanToVniStatus::handleMacVtepTable() {
    MDL_TRACE(8);
    for (EthAddr const mac : vniStatusV2()->macVtepTable().keys()) handleMacVtepTable(mac);
}

void ArpPublisherSm::VlanToVniStatus::handleMacVtepTable(EthAddr mac) {
    if (!sm().initialized()) return;
    auto const record = vniStatusV2();
    if (record->macVtepTable().contains(mac)) {
        MDL_TRACE(8, " Added MAC = ", mac);
        for (ArpKey const& key : cache_->keysOf(mac)) sm().handleArp(key);
        return;
    }
    MDL_TRACE(8, " Removed MAC = ", mac);
    for (IpGenAddr const& ip : published_.keysOf(mac)) {
        MDL_TRACE(8, "DEL ARP: ", ip, " from VNI: ", record->vni());
        record->ipToMacTableDel(ip);
    }
}

void ArpPublisherSm::VlanToVniStatus::handleIpToMacTable(IpGenAddr const& ip) {
    auto const record = vniStatusV2();
    if (record->ipToMacTable().contains(ip)) {
        published_.set(ip, record->ipToMacTable(ip).mac);
    } else {
        published_.erase(ip);
    }
}

void addIpToMac(VxlanController::VniStatusV2& record, Arp::Table::ArpEntry const& arp, Keel::Seqno32 changeCount) {
    MDL_TRACE(8, changeCount == 0 ? "ADD" : "UPDATE", " ARP entry: ", arp, " ChangeCount = ", changeCount);
    record.ipToMacTableIs({arp.key.addr, arp.mac, changeCount, arpPreference(arp)});
}

std::uint8_t arpPreference(Arp::Table::ArpEntry const& arp) {
    return arp.isStatic ? VxlanController::configuredPreference : VxlanController::learnedPreference;
}

}  // namespace Vxlan
