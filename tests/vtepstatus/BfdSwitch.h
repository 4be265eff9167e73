#pragma once

#include "tests/support/Switch.h"

namespace Testing {

/// A switch that is ready for BFD once started: the controller's BFD VNI is bound statically.
class BfdSwitchTest : public SwitchTest {
protected:
    static constexpr Vxlan::VniOrNone bfdVni = 10010;
    static constexpr Bridging::VlanId bfdVlan = 10;

    BfdSwitchTest() { configure(); }

    void configure() {
        addVti()->controllerClientModeIs(true);
        vtiConfig()->vlanToVniMapIs(bfdVlan, bfdVni);
        bridgingConfig()->bridgeMacAddrIs("02:00:00:00:00:01");
        hardware()->vxlanBfdSupportedIs(true);
        controllerConfig()->bfdVniIs(bfdVni);
    }
    /// For the next row of a table of cases.
    void startOver() {
        reset();
        configure();
    }
    void removeVti() { at<Vxlan::VtiConfigDir>("interface/config/eth/vxlan")->vtiConfigDel(vti); }

    Mdl::Ptr<Bridging::HwCapabilities> hardware() const {
        return at<Bridging::HwCapabilities>("bridging/hwcapabilities");
    }
    Mdl::Ptr<Mlag::VxlanStatus> mlagPeer() const { return at<Mlag::VxlanStatus>("mlag/vxlan/status"); }
    Mdl::Ptr<Mdl::Dir> sources() const { return at<Mdl::Dir>("vxlancontroller/version2/dynVtepConfig"); }
    Mdl::Ptr<VxlanController::VtepConfigDirV2> source() const {
        return sources()->entityPtr<VxlanController::VtepConfigDirV2>("quarl");
    }
    Mdl::Ptr<VxlanController::VtepStatusV2> record() const {
        return at<VxlanController::VtepStatusV2>("vxlan/version2/vtepStatusDir/vtepStatusV2[Vxlan1]");
    }
};

}  // namespace Testing
