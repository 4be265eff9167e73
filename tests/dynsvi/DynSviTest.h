#pragma once

#include "tests/support/Switch.h"

namespace Testing {

/// A switch on which the test plays the internal-VLAN allocator and the sources of requests.
class DynSviTest : public SwitchTest {
protected:
    using Request = Vxlan::VniSviInfo;
    using Priority = Request::VniPriority;

    /// A new switch, started, with one VTI that is a controller client.
    void startAfresh();
    /// Runs the loop and answers the requests, with the lowest free VLANs from 1006, until all is quiet.
    void settle();

    Mdl::Ptr<Bridging::InternalVlanConfigDir> allocatorInput() const;
    Mdl::Ptr<Bridging::InternalVlanStatusDir> grants() const;
    Mdl::Ptr<Vxlan::VniSviConfig> rib() const;
    /// The ports of a logical router, created if need be.
    Mdl::Ptr<Vxlan::IpPortTable> router(std::string const& name = "red") const;

    static Request ribRequest(Vxlan::VniOrNone, L3::VrfName const& vrf, std::set<Wirekit::IpGenAddrWithMask> = {});
    void addPort(Wirekit::IpGenAddrWithMask const& address, Vxlan::VniOrNone, std::string const& routerName = "red");

    /// "5000 evpn" for a request, "5000 evpn prefers 1006" for an adopted VLAN.
    Lines requests() const;
    /// "1006 5000 evpn" for each binding of the VTI, without the source for a static one.
    Lines bindings() const;
    /// "evpn Vlan1006 red 10.1.0.1/24" for each VLAN interface, with its VRF and its IPv4 and IPv6
    /// addresses. One that has routing inputs but is not asked for itself ends in "orphan".
    Lines svis() const;
};

}  // namespace Testing
