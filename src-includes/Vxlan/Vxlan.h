#pragma once

// How requests for one VNI rank, conflict and merge.

#include <algorithm>

#include "models/Vxlan.h"

namespace Vxlan {

/// The request's table, except that the two EVPN tables are one source.
inline Mdl::String8 VniSviInfo::source() const {
    bool const isEvpn = table == stringValue(VniSource::evpnCli) || table == stringValue(VniSource::evpnRib);
    return isEvpn ? stringValue(VniSource::evpn) : table;
}

/// Whether this request wins over the other.
inline bool VniSviInfo::operator<(VniSviInfo const& arg) const {
    MDL_ASSERT(vni == arg.vni, "vni() == arg.vni()");
    if (priority != arg.priority) return priority < arg.priority;
    return source() == arg.source() ? vlan < arg.vlan : source() < arg.source();
}

/// Whether no SVI could serve both. What one side leaves open agrees with anything.
inline bool VniSviInfo::isConflicting(VniSviInfo const& arg) const {
    MDL_ASSERT(vni == arg.vni, "vni() == arg.vni()");
    if (!hasSvi || !arg.hasSvi) return false;
    if (!vrf.empty() && !arg.vrf.empty() && vrf != arg.vrf) return true;
    if (!sviIp.empty() && !arg.sviIp.empty() && !isSviIpEqual(arg)) return true;
    return !mac.isZero() && !arg.mac.isZero() && mac != arg.mac;
}

/// The request that serves both. `force` and the VLAN are those of `arg`, which also leads on a tie; the
/// force is this one's where `arg` asks for no SVI.
inline VniSviInfo VniSviInfo::merge(VniSviInfo const& arg) const {
    MDL_ASSERT(!isConflicting(arg), "!isConflicting( arg )");
    VniSviInfo merged = arg;
    // What a side that asks for no SVI says of one counts for nothing: its addresses, MAC and force.
    if (!arg.hasSvi) {
        merged.sviIp.clear();
        merged.mac = {};
        merged.force = force;
    }
    merged.secondTable = table;
    if (merged.outranked.empty()) merged.outranked = outranked;
    if (priority < arg.priority) {
        merged.priority = priority;
        std::swap(merged.table, merged.secondTable);
    }
    if (auxFlag) merged.auxFlag = true;
    if (!vrf.empty()) merged.vrf = vrf;
    if (!hasSvi) return merged;
    merged.hasSvi = true;
    merged.sviIp.insert(sviIp.begin(), sviIp.end());
    if (!mac.isZero()) merged.mac = mac;
    return merged;
}

inline bool VniSviInfo::isSviIpEqual(VniSviInfo const& arg) const {
    return sviIp == arg.sviIp;
}

inline bool VniSviInfo::sviIpHasAf(Wirekit::AddressFamily family) const {
    return std::ranges::any_of(sviIp, [family](auto const& address) { return address.af() == family; });
}

}  // namespace Vxlan
