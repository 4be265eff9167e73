#include "vnistatus/FdbHelper.h"

MDL_TRACE_FACILITY("VxlanVniStatus");

namespace Vxlan {

using Bridging::EntryType;
using Bridging::LearnedHost;

MDL_REGISTER(FdbHelper, fdbHelperFactory, (getLearnedHost));

Mdl::Ptr<Bridging::FdbStatus const> FdbHelper::getFdb(Bridging::VlanId vlan) const {
    Bridging::Fid const configured = inputs_.bridgingConfig->vidToFidMap(vlan);
    Bridging::Fid const fid = configured != 0 ? configured : vlan.value();
    auto fdb = inputs_.bridgingStatus->fdbStatus(fid);
    MDL_TRACE(8, "fdb:", fdb, "for fid:", fid, " for vlan:", vlan);
    return fdb;
}

LearnedHost FdbHelper::getLearnedHost(Wirekit::EthAddr mac, Bridging::VlanId vlan) const {
    MDL_TRACE(8, " macAddr: ", mac, "vlan: ", vlan);
    auto const fdb = getFdb(vlan);
    LearnedHost const host = fdb ? fdb->learnedHost(mac) : LearnedHost{};
    if (host != LearnedHost{}) MDL_TRACE(8, "Found learnedHost for MAC: ", mac);
    return host;
}

bool FdbHelper::isAdvertisableHost(LearnedHost const& host) const {
    MDL_TRACE(8, "isAdvertisableHost ", host.entryType);
    if (host.entryType == EntryType::learned || host.entryType == EntryType::configured) return true;
    // The secondary publishes nothing, so the primary speaks for both.
    return inputs_.mlagStatus->mlagState() == Mlag::MlagState::primary && isLocalPeerEntryType(host.entryType);
}

bool isLocalPeerEntryType(EntryType type) {
    return type == EntryType::peerLearned || type == EntryType::peerConfigured;
}

}  // namespace Vxlan
