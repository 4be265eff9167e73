// What the router needs to know of the VTIs, and its re-evaluation when that changes. The VNI maps
// and lists change in the middle of the binding pass, and the router's ports follow right there.

#include "Vxlan/Vxlan.h"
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

bool LogicalRouterSm::hasBinding(Vni vni, Mdl::FunctionRef<bool(Bridging::VlanId, VniSourcePair const&)> is) const {
    for (auto const& [vti, map] : vniToVlanMapSm()) {
        auto const status = vtiStatusDir()->vtiStatus(vti);
        if (!status || !map->carries(vni)) continue;
        Bridging::VlanId const vlan(map->notifier()->vniToVlanMap(vni));
        // The status is in the database, where anybody may have deleted the binding.
        if (VniSourcePair const binding = status->vlanToVniMap(vlan); !!binding && is(vlan, binding)) return true;
    }
    return false;
}

bool LogicalRouterSm::localPortExists(Vni vni) const {
    MDL_TRACE(8, " VNI: ", vni);
    RAPIDLOG("LogicalRouterSm::localPortExists() VNI: %s", vni);
    if (hasBinding(vni,
                   [this](Bridging::VlanId, VniSourcePair const& binding) { return binding.source != lRSource(); })) {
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

// The router's request joins the one in force and either leads or gives way, and it can shed a
// third request's share. A request that would still lead, or that has none beside it, keeps the
// binding of the grant that it asks for, or of the adoption that its mark tells; a grant of the
// router's on the same VLAN would take the binding over. An MLAG secondary asks for no grant, and
// names its bindings after the lead.
bool LogicalRouterSm::standsOnOwnGrant(Bridging::VlanId vlan, VniSourcePair const& binding) const {
    if (binding.vni.isNone() || binding.source == lRSource() || !isSviSource(binding.source)) return false;
    Vni const vni(binding.vni);
    VniSviInfo const inForce = pendingVniMap()->config(vni);
    if (!inForce || inForce.source() != binding.source) return false;
    VniSviInfo const router{.table = lRSource(), .priority = VniSviInfo::VniPriority::lr, .vni = vni};
    bool const keepsTheLead = !(router < inForce);
    bool const isAlone = inForce.secondTable.empty() && inForce.outranked.empty();
    auto const grantOf = [&](Mdl::String8 const& source) {
        return internalVlanStatusDir()->status(vlanRequest(vni, source));
    };
    auto const own = vlanRequest(vni, binding.source);
    bool const isAdopted = internalVlanConfigDir()->preferred(own) == vlan;
    bool const isGranted = internalVlanConfigDir()->config(own) && grantOf(binding.source) == vlan;
    return (keepsTheLead || isAlone) && (isAdopted || isGranted) && grantOf(lRSource()) != vlan;
}

// A source that asks for a VNI anew, or whose grant comes or whose mark adopts a binding, may find a
// VTI carrying the VNI on that VLAN already, and so may the router's grant that goes: no binding
// changes, and the ports on the VNI are to be local all the same.
void LogicalRouterSm::handleAllocation(Vni vni) {
    auto const router = servedRouter();
    if (!router || !router->lRStatus()->createLocalIpPortsOnly()) return;
    MDL_TRACE(8, " vni: ", vni);
    auto const isOnOwnGrant = [this](Bridging::VlanId vlan, VniSourcePair const& binding) {
        return standsOnOwnGrant(vlan, binding);
    };
    if (hasBinding(vni, isOnOwnGrant)) router->handleIpPortInRecord(vni);
}

void LogicalRouterSm::handleInternalVlan(Bridging::InternalVlanKeySourcePair const& request) {
    if (auto const vni = vniOf(request)) handleAllocation(*vni);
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
// the ports on its VNI are local. Another dynamic source's binding is followed only where it stands on
// that source's own grant or adoption: elsewhere, as on the router's former grant or on one that its
// source no longer asks for, the router's request would win the binding back, without end. The port
// follows once the VNI moves to that source's own VLAN, or once a request, a grant or a mark makes the
// VLAN it stands on its source's own.
void LogicalRouterSm::MdlVtiStatus::handleBindingSource(Bridging::VlanId vlan) {
    auto const router = sm().servedRouter();
    if (!router || !router->lRStatus()->createLocalIpPortsOnly()) return;
    VniSourcePair const binding = notifier()->vlanToVniMap(vlan);
    auto const& [vni, source] = binding;
    // Passed to the router's own, the VNI has lost what made a port local; to the operator's or the
    // controller's, or to a source on its own grant, it makes one local whatever the router asks.
    bool const decidesLocality =
        source == sm().lRSource() || !isSviSource(source) || sm().standsOnOwnGrant(vlan, binding);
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
