// What the router needs to know of the VTIs, and its re-evaluation when that changes. The VNI maps
// and lists change in the middle of the binding pass, and the router's ports follow right there.

#include "agent/Util.h"
#include "lr/LogicalRouterSm.h"
#include "platform/rapidlog/Rapidlog.h"

MDL_TRACE_FACILITY("LogicalRouter");

namespace Vxlan {

using Wirekit::IntfId;
using Wirekit::IpGenAddr;

namespace {

/// 127.0.0.1, by which the controller means whichever switch reads the record.
constexpr Wirekit::IpAddr loopback{std::uint32_t{0x7f00'0001}};

}  // namespace

bool LogicalRouterSm::isMyVtep(IpGenAddr const& address) const {
    MDL_TRACE(8, " ipAddr: ", address);
    if (address == IpGenAddr(loopback)) {
        MDL_TRACE(7, " return true - loopback");
        return true;
    }
    for (auto const& [vti, status] : vtiStatusDir()->vtiStatus()) {
        if (address == IpGenAddr(status->localVtepAddr()) || address == IpGenAddr(status->anyGwVtepAddr())) {
            MDL_TRACE(7, " return true - unique");
            return true;
        }
    }
    MDL_TRACE(7, " return false");
    return false;
}

bool LogicalRouterSm::localPortExists(Vni vni) const {
    MDL_TRACE(8, " VNI: ", vni);
    RAPIDLOG("LogicalRouterSm::localPortExists() VNI: %s", vni);
    for (auto const& [vti, map] : vniToVlanMapSm()) {
        auto const status = vtiStatusDir()->vtiStatus(vti);
        if (!status || !map->carries(vni)) continue;
        // The status is in the database, where anybody may have deleted the binding.
        VniSourcePair const binding = status->vlanToVniMap(Bridging::VlanId(map->notifier()->vniToVlanMap(vni)));
        if (!binding || binding.source == lRSource()) continue;
        MDL_TRACE(8, " found VNI: ", vni, " in vniToVlanMap");
        return true;
    }
    for (auto const& [vti, transit] : lRTransitVniSm()) {
        if (!transit->carries(vni)) continue;
        MDL_TRACE(8, " found VNI: ", vni, " in transit VNI");
        return true;
    }
    return false;
}

Mdl::Ptr<VxlanStatus> LogicalRouterSm::getVxlanStatus() const {
    MDL_TRACE(8);
    RAPIDLOG("LogicalRouterSm::getVxlanStatus()");
    auto const statuses = vxlanStatusDir()->vxlanStatus();
    MDL_TRACE(7, " return");
    return statuses.empty() ? nullptr : statuses.front().second;
}

void LogicalRouterSm::handleVxlanStatus() {
    if (!initialized()) return;
    MDL_TRACE(8);
    RAPIDLOG("LogicalRouterSm::handleVxlanStatus()");
    for (IntfId const vti : vxlanStatusDir()->vxlanStatus().keys()) handleVxlanStatus(vti);
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::handleVxlanStatus(IntfId vti) {
    if (!initialized()) return;
    MDL_TRACE(8, " intf: ", vti);
    RAPIDLOG("LogicalRouterSm::handleVxlanStatus() intf: %s", vti);
    // A status that goes may have held the router's tables, which the first one holds now, and its
    // VTI's addresses made ports local.
    auto const status = vxlanStatusDir()->vxlanStatus(vti);
    if (status) deleteUnservedTables(*status);
    if (auto const router = servedRouter()) router->reevaluate();
    pickNextVirtualRouterMac(true);
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::MdlVtiStatus::onNotifier() {
    handleControllerClientMode();
    handleOperStatus();
    handleLocalVtepAddr();
    handleAnygwVtepAddr();
}

void LogicalRouterSm::MdlVtiStatus::handleControllerClientMode() {
    MDL_TRACE(8, " controllerClientMode: ", notifier()->controllerClientMode());
    RAPIDLOG("handleControllerClientMode() %s", notifier()->controllerClientMode());
    sm().evaluateLRCleanup();
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::MdlVtiStatus::handleOperStatus() {
    MDL_TRACE(8, " operStatus: ", notifier()->operStatus());
    RAPIDLOG("handleOperStatus() %s", notifier()->operStatus());
    sm().evaluateLRCleanup();
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::MdlVtiStatus::handleLocalVtepAddr() {
    MDL_TRACE(8, " localVtepAddr: ", notifier()->localVtepAddr());
    RAPIDLOG("handleLocalVtepAddr() %s", notifier()->localVtepAddr());
    handleVtepAddr();
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::MdlVtiStatus::handleAnygwVtepAddr() {
    MDL_TRACE(8, " anyGwVtepAddr: ", notifier()->anyGwVtepAddr());
    RAPIDLOG("handleAnygwVtepAddr() %s", notifier()->anyGwVtepAddr());
    handleVtepAddr();
    MDL_TRACE(7, " return");
}

void LogicalRouterSm::MdlVtiStatus::handleVtepAddr() {
    if (auto const router = sm().servedRouter()) router->reevaluate();
}

// A binding that passes to another source leaves the VNI-to-VLAN map as it is, yet may decide whether
// the ports on its VNI are local. A pass to another dynamic source is not followed: that binding stands
// on the router's former grant, which the router's request would win back, without end; the port
// follows once the VNI moves to that source's own VLAN.
void LogicalRouterSm::MdlVtiStatus::handleBindingSource(Bridging::VlanId vlan) {
    auto const router = sm().servedRouter();
    if (!router || !router->lRStatus()->createLocalIpPortsOnly()) return;
    auto const [vni, source] = notifier()->vlanToVniMap(vlan);
    // Passed to the router's own, the VNI has lost what made a port local; to the operator's or the
    // controller's, it makes one local without a request.
    bool const decidesLocality = source == sm().lRSource() || !isSviSource(source);
    if (!decidesLocality) return;
    auto const map = sm().vniToVlanMaps()->vtiVniToVlanMap(notifier()->intfId());
    if (!vni.isNone() && map && map->vniToVlanMap(Vni(vni)) == vlan) router->handleIpPortInRecord(vni);
}

template <class E>
void LogicalRouterSm::VniFollower<E>::handleVnis(auto const& vnis) {
    MDL_TRACE(8, " intf: ", this->notifier()->intfId());
    RAPIDLOG("handleVnis() intf: %s", this->notifier()->intfId());
    for (Vni const vni : vnis.keys()) handleVni(vni);
}

template <class E>
void LogicalRouterSm::VniFollower<E>::handleVni(Vni vni) {
    MDL_TRACE(8, " vni: ", vni);
    RAPIDLOG("handleVni() vni: %s", vni);
    if (auto const router = this->sm().servedRouter()) router->handleIpPortInRecord(vni);
}

// The reactor has left the manager's collection, so the ports no longer see its VNIs.
template <class E>
void LogicalRouterSm::VniFollower<E>::cleanup() {
    MDL_TRACE(8, " intf: ", this->notifier()->intfId());
    RAPIDLOG("cleanup() intf: %s", this->notifier()->intfId());
    auto const router = this->sm().servedRouter();
    if (!router || !router->lRStatus()->createLocalIpPortsOnly()) return;
    for (auto const& [ip, port] : router->lRStatus()->ipPort()) {
        if (!port.vni.isNone() && carries(Vni(port.vni))) router->handleIpPort(ip);
    }
    router->handleStaleRoutes();
}

template struct LogicalRouterSm::VniFollower<VniToVlanMap>;
template struct LogicalRouterSm::VniFollower<LRTransitVni>;

void LogicalRouterSm::MdlVniToVlanMapSm::handleVniToVlanMap() {
    handleVnis(notifier()->vniToVlanMap());
}

void LogicalRouterSm::MdlLRTransitVniSm::handleTransitVni() {
    handleVnis(notifier()->vniList());
}

}  // namespace Vxlan
