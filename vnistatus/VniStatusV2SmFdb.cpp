// The writers of a record's tables, and the path by which a single host reaches its record.

#include "vnistatus/VniStatusV2Sm.h"

MDL_TRACE_FACILITY("VxlanVniStatus");

namespace Vxlan {

using Bridging::LearnedHost;
using VxlanController::configuredPreference;
using VxlanController::learnedPreference;

namespace {

/// The key of the list that takes all flooded traffic.
constexpr Wirekit::EthAddr floodMac;
constexpr std::uint32_t routableMacChangeCount = 1;

}  // namespace

void VniStatusV2Sm::updateMacVtepFloodListTable(Vni vni, IpAddr localVtepIp, IpAddr anygwVtepIp) {
    MDL_TRACE(8, " vni:", vni, " local ip:", localVtepIp, " anygw vtep ip:", anygwVtepIp);
    auto const record = vniStatusDirV2()->vniStatusV2(vni);
    if (!record || localVtepIp.isZero()) return;
    record->macVtepFloodListTableDelAll();
    auto const list = record->macVtepFloodListTableIs(floodMac);
    list->vtepIpFloodListIs(localVtepIp, true);
    if (!anygwVtepIp.isZero()) list->vtepIpFloodListIs(anygwVtepIp, true);
}

void VniStatusV2Sm::updateMacVtepTable(Vni vni, VlanId vlan, IpAddr localVtepIp) {
    MDL_TRACE(8, " vni:", vni, " vlan:", vlan, " localVtepIp:", localVtepIp);
    auto const fdb = fdbHelper()->getFdb(vlan);
    auto const record = vniStatusDirV2()->vniStatusV2(vni);
    if (!fdb || !record) return;
    for (auto const& [mac, host] : fdb->learnedHost()) {
        if (isRoutableMac(mac)) {
            MDL_TRACE(8, " vlanId ", vlan, " vni ", vni, " ignoring bridge or anygw mac in fdb ", mac);
        } else if (isPublishedHost(host)) {
            addLearnedHostToVniStatus(host, *record, localVtepIp);
        }
    }
}

bool VniStatusV2Sm::isPublishedHost(LearnedHost const& host) const {
    return fdbHelper()->isAdvertisableHost(host) && !Wirekit::PortChannelIntfId::isRecirc(host.intf);
}

void VniStatusV2Sm::addLearnedHostToVniStatus(LearnedHost const& host, VniStatusV2& record, IpAddr localVtepIp) {
    MDL_TRACE(8, " vni:", record.vni(), " ip:", localVtepIp, " lh:", host, " vs:", record.name());
    MDL_TRACE(8, " ADD:", host.mac, " VNI:", record.vni());
    bool const isConfigured = host.entryType == Bridging::EntryType::configured;
    record.macVtepTableIs(
        {host.mac, localVtepIp, host.counter, isConfigured ? configuredPreference : learnedPreference});
}

void VniStatusV2Sm::addRoutableMacToVniStatus(EthAddr mac, Vni vni, IpAddr vtepIp) {
    MDL_ASSERT(!mac.isZero() && !vtepIp.isZero());
    auto const record = vniStatusDirV2()->vniStatusV2(vni);
    MDL_TRACE(8, " vni:", vni, " ip:", vtepIp, " mac:", mac, " vs:", record);
    if (record) record->macVtepTableIs({mac, vtepIp, routableMacChangeCount, configuredPreference});
}

// The hosts that are there already came with their VLAN's record.
void VniStatusV2Sm::MdlFdbStatus::handleInitialized() {
    MDL_TRACE(8, " fid=", fid());
    initializedIs(true);
}

void VniStatusV2Sm::MdlFdbStatus::cleanup() {
    MDL_TRACE(8, " fid:", fid());
    initializedIs(false);
}

void VniStatusV2Sm::MdlFdbStatus::handleLearnedHost() {
    MDL_TRACE(8, " fid=", fid());
    for (EthAddr const mac : notifier()->learnedHost().keys()) handleLearnedHost(mac);
}

void VniStatusV2Sm::MdlFdbStatus::handleLearnedHost(EthAddr mac) {
    MDL_TRACE(8, " fid:", fid(), " mac:", mac);
    // Here a database counts as that of the VLAN with its number.
    if (!VlanId::allows(fid())) return;
    for (auto const& [intfId, vti] : sm().vtiStatus()) {
        if (!vti->publishesMacs()) continue;
        VniOrNone const vni = vti->carriedVni(VlanId(fid()));
        if (vni.isNone()) continue;
        auto const record = vti->recordOf(VlanId(fid()));
        if (!record) {
            MDL_TRACE(8, " no vniStatus yet vni: ", vni);
            return;
        }
        updateHost(*record, mac, vti->notifier()->localVtepAddr());
    }
}

void VniStatusV2Sm::MdlFdbStatus::updateHost(VniStatusV2& record, EthAddr mac, IpAddr localVtepIp) {
    LearnedHost const host = notifier()->learnedHost(mac);
    if (sm().isRoutableMac(mac)) {
        MDL_TRACE(8, " fid ", fid(), " vni ", record.vni(), " ignoring bridge or anygw mac in fdb ", mac);
    } else if (!!host && sm().isPublishedHost(host)) {
        sm().addLearnedHostToVniStatus(host, record, localVtepIp);
    } else if (!!host && sm().fdbHelper()->isAdvertisableHost(host)) {
        // On a recirculation channel: the entry that the host had before it moved there stays.
        MDL_TRACE(8, " not advertising macs on recirc-channel ", host.intf);
    } else if (record.macVtepTable().contains(mac)) {
        MDL_TRACE(8, " DEL:", mac, " of type ", host.entryType, " from VNI:", record.vni());
        record.macVtepTableDel(mac);
    }
}

}  // namespace Vxlan
