#pragma once

#include "tests/support/Switch.h"

namespace Testing {

/// A switch whose VTI is a client of the controller, and the controller's router "r1" without ports.
class RouterTest : public SwitchTest {
protected:
    using Address = Wirekit::IpGenAddrWithMask;

    static inline Wirekit::IpGenAddr const here{"10.0.0.1"};
    static inline Wirekit::IpGenAddr const elsewhere{"10.0.0.2"};
    static inline Wirekit::EthAddr const macA{"02:00:00:00:00:0a"};
    static inline Wirekit::EthAddr const macB{"02:00:00:00:00:0b"};
    static inline Wirekit::EthAddr const noMac{};

    RouterTest() { configure(); }

    void configure() {
        addVti()->controllerClientModeIs(true);
        router();
    }
    /// The fixture anew, and started, for the next row of a table of cases.
    void startAfresh() {
        reset();
        configure();
        start();
    }

    Mdl::Ptr<Mdl::Dir> routers() const { return at<Mdl::Dir>("vxlancontroller/version2/logicalRouter"); }
    Mdl::Ptr<VxlanController::LRStatusV2> router(Mdl::Name const& name = "r1") const {
        return routers()->createEntity<VxlanController::LRStatusV2>(name);
    }
    void setPort(Address const& ip, Vxlan::VniOrNone vni, Wirekit::IpGenAddr const& vtep = here,
                 Wirekit::EthAddr const& mac = macA) const {
        router()->ipPortIs({ip, mac, vni, vtep});
    }
    /// The port is on Ethernet1, Ethernet2 and so on, with one of `vlans` each.
    void setUplink(Address const& ip, std::vector<int> const& vlans, Wirekit::IpGenAddr const& vtep = here) const {
        VxlanController::LRIpUplinkPortV2 port{.ip = ip, .mac = macA, .vtep = vtep};
        for (int const vlan : vlans) port.portVlan.insert({Mdl::concat("Ethernet", port.portVlan.size() + 1), vlan});
        router()->ipUplinkPortIs(port);
    }
    void setRoute(Wirekit::IpGenPrefix const& prefix, std::set<Wirekit::IpGenAddr> const& hops) const {
        router()->routeIs({prefix, hops});
    }
    /// Has EVPN ask for an SVI on the VNI that no port of the router agrees with.
    void claimForEvpn(Vxlan::Vni vni) const {
        evpnRequests()->vniSviInfoIs({.table = "evpnrib", .vni = vni, .hasSvi = true, .vrf = "red"});
    }
    void releaseFromEvpn(Vxlan::Vni vni) const { evpnRequests()->vniSviInfoDel(vni); }

    // What the other agents report.
    Mdl::Ptr<Ip::IpConfigError> ipErrors(Mdl::Name const& source) const {
        return at<Mdl::Dir>("ip/inputError/dynIpConfig")->createEntity<Ip::IpConfigError>(source);
    }
    Mdl::Ptr<Interface::VlanIntfConfigErrorDir> vlanErrors(Mdl::Name const& source) const {
        auto const sources = at<Mdl::Dir>("interface/inputError/dynvlanintf");
        return sources->createEntity<Interface::VlanIntfConfigErrorDir>(source);
    }
    Mdl::Ptr<Routing::Fhrp::DynAnygwConfigError> macErrors() const {
        return at<Routing::Fhrp::DynAnygwConfigError>("routing/fhrp/inputError/dynAnygwConfig/quarl");
    }

    Mdl::Ptr<Ip::Config> ipConfig(Mdl::Name const& source) const {
        return at<Mdl::Dir>("ip/input/dynIpConfig")->createEntity<Ip::Config>(source);
    }
    Mdl::Ptr<Vxlan::IpPortTable> table(Mdl::Name const& name = "r1", Wirekit::IntfId intf = vti) const {
        return vxlanStatus(intf)->zephiIpPortTable(name);
    }
    Mdl::Ptr<Routing::RouteInput> routeInput() const {
        return at<Routing::RouteInput>("routing/vrf/input/default/quarl");
    }
    Wirekit::EthAddr routerMac() const {
        return at<Routing::Fhrp::DynAnygwConfig>("routing/fhrp/input/dynAnygwConfig/quarl")->virtualMac();
    }

    /// "ADDRESS VNI local" or "ADDRESS VNI remote" for each IP port in the table.
    Lines ports(Wirekit::IntfId intf = vti) const {
        Lines lines;
        if (!table("r1", intf)) return lines;
        for (auto const& [ip, port] : table("r1", intf)->ipPortEntry()) {
            lines.push_back(Mdl::concat(ip, " ", port.vni.value(), port.forLocalConfig ? " local" : " remote"));
        }
        return lines;
    }
    /// "PREFIX HOP HOP..." for each installed route.
    Lines routes() const {
        Lines lines;
        for (auto const& [key, route] : routeInput()->route()) {
            lines.push_back(key.prefix.stringValue());
            for (Routing::Via const& via : route->via().keys()) lines.back() += " " + via.hop.stringValue();
        }
        return lines;
    }
    /// All that the controller reads about a router.
    Lines errors(Mdl::Name const& name = "r1") const {
        auto const record = agent().errorStatusToQuarl()->lRError(name);
        if (!record) return {"no record"};
        Lines lines;
        if (!record->lRCreationError().empty()) lines.push_back(record->lRCreationError());
        for (auto const& [ip, text] : record->ipPortError()) lines.push_back(Mdl::concat("port ", ip, " ", text));
        for (auto const& [ip, text] : record->ipUplinkPortError())
            lines.push_back(Mdl::concat("uplink ", ip, " ", text));
        if (!record->routerMacError().empty()) lines.push_back(record->routerMacError());
        return lines;
    }

private:
    Mdl::Ptr<Vxlan::VniSviConfig> evpnRequests() const {
        return at<Vxlan::VniSviConfig>("vxlan/input/vniconfig/IpRib");
    }
};

}  // namespace Testing
