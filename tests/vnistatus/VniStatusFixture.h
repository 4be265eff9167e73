#pragma once

#include "tests/support/Switch.h"

namespace Testing {

/// A running controller client that binds VLAN 10 to VNI 100 and VLAN 20 to VNI 200, and does not
/// learn from the data path.
class VniStatusFixture : public SwitchTest {
protected:
    using EthAddr = Wirekit::EthAddr;
    using MacVtep = VxlanController::MacVtepV2;
    using Vni = Vxlan::Vni;

    static inline EthAddr const hostA{"02:00:00:00:00:0a"};
    static inline EthAddr const hostB{"02:00:00:00:00:0b"};
    static inline EthAddr const hostC{"02:00:00:00:00:0c"};

    VniStatusFixture() {
        addVti()->controllerClientModeIs(true);
        start();
        datapathLearningIs(false);
        bind({{10, 100}, {20, 200}});
    }

    void bind(std::map<Bridging::VlanId, Vxlan::VniOrNone> const& bindings) {
        for (auto const& [vlan, vni] : bindings) {
            bridgingConfig()->vlanConfigIs(vlan);
            vtiConfig()->vlanToVniMapIs(vlan, vni);
        }
        run();
    }
    void datapathLearningIs(bool on) {
        vtiConfig()->zephiDataPathLearningIs(on);
        vtiStatus()->datapathLearningIs(on);
    }

    auto fdbTable() const { return at<Ramtab::Bridging::Status>("bridging/status"); }
    void learn(Bridging::Fid fid, EthAddr mac, Bridging::EntryType type = Bridging::EntryType::learned,
               Wirekit::IntfId port = "Ethernet1") {
        fdbTable()->fdbStatusIs(fid)->learnedHostIs({mac, port, 7, 0.0, type});
    }
    void forget(Bridging::Fid fid, EthAddr mac) { fdbTable()->fdbStatus(fid)->learnedHostDel(mac); }

    auto records() const { return at<VxlanController::VniStatusDirV2>("vxlan/version2/vniStatusDir"); }
    auto vnis() const { return records()->vniStatusV2().keys(); }
    VxlanController::VniStatusV2& record(Vni vni) const {
        auto const found = records()->vniStatusV2(vni);
        if (!found) throw std::runtime_error("no record of VNI " + vni.stringValue());
        return *found;
    }
    auto macs(Vni vni) const { return record(vni).macVtepTable().keys(); }
};

}  // namespace Testing
