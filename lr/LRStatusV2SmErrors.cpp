// The controller reads one error per port. Three source records feed it, and for an uplink port
// also this machine's own refusal. It shows the latest text, and goes when nobody has one any more.

#include "lr/LRStatusV2Sm.h"
#include "platform/rapidlog/Rapidlog.h"

MDL_TRACE_FACILITY("LogicalRouter");

namespace Vxlan {

void LRStatusV2Sm::mergeErrors(PortKind kind) {
    MDL_TRACE(8, " router: ", name());
    for (auto const& source : {lRErrorFromIp(), lRErrorFromVlan(), lRErrorFromVni()}) {
        for (Address const& ip : PortErrors(*source, kind).addresses()) mergeError(kind, *source, ip);
    }
}

// A port that comes shows what a sweep would leave it, and one that goes takes its error along.
void LRStatusV2Sm::mergeErrors(PortKind kind, Address const& ip) {
    MDL_TRACE(8, " router: ", name(), " ip: ", ip);
    Mdl::String8 text = errorOfSources(kind, ip);
    if (text.empty() && kind == PortKind::uplink && uplinkRefusal().contains(ip)) text = uplinkRefusal(ip);
    PortErrors(*lRErrorToQuarl(), kind).textIs(ip, text);
}

// An interface's error outlives its configuration, which may have been another router's port or an
// earlier run's. The controller reads it only on a port that it has given the router.
bool LRStatusV2Sm::hasPort(PortKind kind, Address const& ip) const {
    return kind == PortKind::uplink ? !!lRStatus()->ipUplinkPort(ip) : !!lRStatus()->ipPort(ip);
}

void LRStatusV2Sm::mergeError(PortKind kind, LRErrorV2& source, Address const& ip) {
    MDL_TRACE(8, " router: ", source.name(), " ip: ", ip);
    bool const isUplink = kind == PortKind::uplink;
    char const* const port = isUplink ? "uplink ip " : "ip ";
    PortErrors const merged(*lRErrorToQuarl(), kind);
    if (Mdl::String8 const text = hasPort(kind, ip) ? PortErrors(source, kind).text(ip) : ""; !text.empty()) {
        MDL_TRACE(8, " add ", port, ip, " error ", text);
        merged.textIs(ip, text);
    } else if (!errorOfSources(kind, ip).empty()) {
        MDL_TRACE(8, " not removing ", port, ip, " due to other inputs");
    } else if (isUplink && uplinkRefusal().contains(ip)) {
        MDL_TRACE(8, " add ", port, ip, " error ", uplinkRefusal(ip));
        merged.textIs(ip, uplinkRefusal(ip));
    } else {
        MDL_TRACE(8, " remove ", port, ip);
        merged.textDel(ip);
    }
}

// The text that a sweep would leave: that of the last source which has one, on a port of the router.
Mdl::String8 LRStatusV2Sm::errorOfSources(PortKind kind, Address const& ip) const {
    for (auto const& source : {lRErrorFromVni(), lRErrorFromVlan(), lRErrorFromIp()}) {
        if (Mdl::String8 text = PortErrors(*source, kind).text(ip); !text.empty()) {
            return hasPort(kind, ip) ? text : Mdl::String8();
        }
    }
    return {};
}

void LRStatusV2Sm::reportUplinkRefusal(Address const& ip, Mdl::String8 const& reason) {
    uplinkRefusalIs(ip, reason);
    lRErrorToQuarl()->ipUplinkPortErrorIs(ip, reason);
}

void LRStatusV2Sm::withdrawUplinkRefusal(Address const& ip) {
    auto const reason = uplinkRefusal_.take(ip);
    PortErrors const merged(*lRErrorToQuarl(), PortKind::uplink);
    if (reason == merged.text(ip)) merged.textIs(ip, errorOfSources(PortKind::uplink, ip));
}

void LRStatusV2Sm::handleDynVniConfigErr() {
    if (!initialized()) return;
    MDL_TRACE(8, " router: ", name());
    RAPIDLOG("LRStatusV2Sm::handleDynVniConfigErr()");
    for (VniOrNone const vni : dynVniConfigErr()->vniToError().keys()) handleDynVniConfigErr(vni);
    MDL_TRACE(7, " return");
}

void LRStatusV2Sm::handleDynVniConfigErr(VniOrNone vni) {
    if (!initialized()) return;
    MDL_TRACE(8, " vni: ", vni, " router: ", name());
    RAPIDLOG("LRStatusV2Sm::handleDynVniConfigErr(%s)", vni.value());
    auto const ports = lRVniToIp(vni);
    if (!ports || dynVniConfigErr()->vniToError(vni).empty()) MDL_TRACE(8, " remove error for vni ", vni);
    if (ports) {
        for (Address const& ip : ports->ipCollection().keys()) updateVniError(ip);
    }
    MDL_TRACE(7, " return");
}

// A port carries its VNI's conflict exactly while it is local.
void LRStatusV2Sm::updateVniError(Address const& ip) {
    IpPortEntry const port = filedIpPort(ip);
    Mdl::String8 const text = port.forLocalConfig ? dynVniConfigErr()->vniToError(port.vni) : "";
    if (!text.empty()) MDL_TRACE(8, " add error for vni ", port.vni, " ip ", ip, " error ", text);
    PortErrors(*lRErrorFromVni(), PortKind::ip).textIs(ip, text);
}

}  // namespace Vxlan
