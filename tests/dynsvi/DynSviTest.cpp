/*
 * Plays the allocator of internal VLANs for the tests and turns the state of the switch into short
 * lines that they can compare. A test starts a fresh switch, writes requests, and lets settle()
 * alternate between the agent's loop and the allocator's answers. The line builders only read, and
 * list entries in the order of the collections that they walk.
 */
#include "tests/dynsvi/DynSviTest.h"

namespace Testing {

using Bridging::VlanIdOrNone;

// The client mode is set before the agent starts. The log lines of the start are taken and
// dropped, so a test sees only those that it causes itself.
void DynSviTest::startAfresh() {
    reset();
    addVti()->controllerClientModeIs(true);
    start();
    takeLogs();
}

// The flag is cleared as it is read, so the loop ends after the first pass that neither withdraws
// nor grants. A grant stays as it is while its request lasts, also one that the test wrote itself.
void DynSviTest::settle() {
    constexpr int firstVlan = 1006;
    auto const isFree = [&](VlanIdOrNone vlan) {
        auto const holdsIt = [&](VlanIdOrNone held) { return held == vlan; };
        // An adopted VLAN has no grant, so it is looked up separately: with 1006 granted and 1007
        // preferred, the next request gets 1008.
        return !grants()->status().findKey(holdsIt) && !allocatorInput()->preferred().findKey(holdsIt);
    };
    for (bool answered = true; std::exchange(answered, false);) {
        run();
        // Withdrawals come before grants, so that a VLAN given back can go to a new request in the
        // same pass.
        for (auto const& request : grants()->status().keys()) {
            if (allocatorInput()->config(request)) continue;
            grants()->statusDel(request);
            answered = true;
        }
        for (auto const& request : allocatorInput()->config().keys()) {
            if (grants()->status().contains(request)) continue;
            int vlan = firstVlan;
            while (!isFree(vlan)) ++vlan;
            grants()->statusIs(request, vlan);
            answered = true;
        }
    }
}

Mdl::Ptr<Bridging::InternalVlanConfigDir> DynSviTest::allocatorInput() const {
    return at<Bridging::InternalVlanConfigDir>("bridging/input/internalvlan/config");
}

Mdl::Ptr<Bridging::InternalVlanStatusDir> DynSviTest::grants() const {
    return at<Bridging::InternalVlanStatusDir>("bridging/internalvlan/status");
}

Mdl::Ptr<Vxlan::VniSviConfig> DynSviTest::rib() const {
    return at<Vxlan::VniSviConfig>("vxlan/input/vniconfig/IpRib");
}

Mdl::Ptr<Vxlan::IpPortTable> DynSviTest::router(std::string const& name) const {
    return vxlanStatus()->zephiIpPortTableIs(name);
}

Vxlan::VniSviInfo DynSviTest::ribRequest(Vxlan::VniOrNone vni, L3::VrfName const& vrf,
                                         std::set<Wirekit::IpGenAddrWithMask> addresses) {
    return {.table = "evpnrib", .vni = vni, .hasSvi = true, .vrf = vrf, .sviIp = std::move(addresses)};
}

// Entries are keyed by address: a second call with the same address moves the port to the other
// VNI.
void DynSviTest::addPort(Wirekit::IpGenAddrWithMask const& address, Vxlan::VniOrNone vni,
                         std::string const& routerName) {
    router(routerName)->ipPortEntryIs({.ip = address, .vni = vni, .forLocalConfig = true});
}

// Adopted VLANs come after all open requests, whatever their keys.
Lines DynSviTest::requests() const {
    Lines lines;
    for (auto const& request : allocatorInput()->config().keys()) {
        lines.push_back(Mdl::concat(request.key, " ", request.source));
    }
    for (auto const& [request, vlan] : allocatorInput()->preferred()) {
        lines.push_back(Mdl::concat(request.key, " ", request.source, " prefers ", vlan));
    }
    return lines;
}

Lines DynSviTest::bindings() const {
    Lines lines;
    for (auto const& [vlan, binding] : vtiStatus()->vlanToVniMap()) {
        lines.push_back(Mdl::concat(vlan, " ", binding.vni, binding.source.empty() ? "" : " ", binding.source));
    }
    return lines;
}

Lines DynSviTest::svis() const {
    Lines lines;
    for (std::string const source : {"bfd", "evpn", "lr", "uplink"}) {
        auto const vlanIntfs = at<Interface::VlanIntfConfigDir>("interface/input/dynvlanintf/" + source);
        std::map<Wirekit::IntfId, std::string> details;
        // An interface without routing inputs still gets its line, such as "evpn Vlan1006".
        for (auto const& intf : vlanIntfs->intfConfig().keys()) details[intf] = "";
        for (auto const& [intf, l3] : at<L3::Intf::ConfigDir>("l3/intf/input/dynL3Config/" + source)->intfConfig()) {
            // Indexing adds an interface that only the routing inputs know, which is how an orphan
            // gets into the list.
            details[intf] += Mdl::concat(" ", l3->vrf());
        }
        for (auto const& [intf, ip] : at<Ip::Config>("ip/input/dynIpConfig/" + source)->ipIntfConfig()) {
            std::string& text = details[intf];
            for (auto const& address : {ip->addrWithMask(), ip->virtualAddrWithMask()}) {
                if (!address.address().isZero()) text += Mdl::concat(" ", address);
            }
            for (auto const& address : ip->virtualSecondaryWithMask().keys()) text += Mdl::concat(" +", address);
        }
        // A source may have no IPv6 directory.
        if (auto const ip6Config = at<Ip6::Config>("ip6/input/dynIpConfig/" + source)) {
            for (auto const& [intf, ip6] : ip6Config->intf()) {
                std::string& text = details[intf];
                for (auto const& address : ip6->addr().keys()) text += Mdl::concat(" ", address);
            }
        }
        for (auto const& [intf, text] : details) {
            lines.push_back(Mdl::concat(source, " ", intf, text, vlanIntfs->intfConfig(intf) ? "" : " orphan"));
        }
    }
    return lines;
}

}  // namespace Testing
