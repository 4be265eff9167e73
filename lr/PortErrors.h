#pragma once

#include "models/VxlanController.h"

namespace Vxlan {

enum class PortKind { ip, uplink };

/// The errors of one kind of port in a router's error record. The empty text is no error.
class PortErrors {
    using Address = Wirekit::IpGenAddrWithMask;

public:
    PortErrors(VxlanController::LRErrorV2& record, PortKind kind)
        : record_(record), isUplink_(kind == PortKind::uplink) {}

    auto addresses() const { return (isUplink_ ? record_.ipUplinkPortError() : record_.ipPortError()).keys(); }
    Mdl::String8 text(Address const& ip) const {
        return isUplink_ ? record_.ipUplinkPortError(ip) : record_.ipPortError(ip);
    }
    void textIs(Address const& ip, Mdl::String8 const& text) const {
        if (text.empty()) return textDel(ip);
        isUplink_ ? record_.ipUplinkPortErrorIs(ip, text) : record_.ipPortErrorIs(ip, text);
    }
    void textDel(Address const& ip) const { isUplink_ ? record_.ipUplinkPortErrorDel(ip) : record_.ipPortErrorDel(ip); }

private:
    VxlanController::LRErrorV2& record_;
    bool isUplink_;
};

}  // namespace Vxlan
