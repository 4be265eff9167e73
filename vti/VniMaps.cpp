/*
 * Walks status entries and writes their reverse into the directories passed in. It deletes
 * nothing, so what those directories already hold stays unless the same key is written again.
 */
#include "vti/VniMaps.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

Mdl::Ptr<VniToVlanMap> recoverVniToVlanMap(VtiStatus const& status, VniToVlanMaps& maps) {
    auto map = maps.vtiVniToVlanMapIs(status.intfId());
    for (auto const& [vlan, binding] : status.vlanToVniMap()) {
        MDL_TRACE(8, vlan, " <=> ", binding);
        // A binding without a VNI gets no reverse entry. The map is keyed by VNI: were VLANs 10
        // and 20 both bound to 5000, the later one visited would hold it.
        if (!binding.vni.isNone()) map->vniToVlanMapIs(Vni(binding.vni), vlan);
    }
    return map;
}

void recoverVniMaps(VtiStatusDir const& vtiStatusDir, VxlanStatusDir const& vxlanStatusDir, VniToVlanMaps& maps,
                    LRTransitVniDir& transitDir) {
    for (auto const& [vti, status] : vtiStatusDir.vtiStatus()) recoverVniToVlanMap(*status, maps);
    for (auto const& [vti, status] : vxlanStatusDir.vxlanStatus()) {
        auto const transit = transitDir.lRTransitVniIs(vti);
        for (auto const& [router, table] : status->zephiIpPortTable()) {
            for (Vni const vni : table->transitVniEntry().keys()) transit->vniListIs(vni, true);
        }
    }
}

}  // namespace Vxlan
