#include "vti/VtiInitSm.h"

#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

using Wirekit::IntfId;

MDL_REGISTER(VtiInitSm, vtiInitSmFactory);

void VtiInitSm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    handleVtiConfig();
    handleVxlanConfig();
    handleVxlanCounterConfig();
}

void VtiInitSm::handleVtiConfig() {
    MDL_TRACE(8);
    for (IntfId const vti : vtiConfigDir()->vtiConfig().keys()) doCheckInputs(vti);
}

void VtiInitSm::handleVxlanConfig() {
    MDL_TRACE(8);
    for (IntfId const vti : vxlanConfigDir()->vxlanConfig().keys()) doCheckInputs(vti);
}

void VtiInitSm::handleVxlanCounterConfig() {
    MDL_TRACE(8);
    for (IntfId const vti : vxlanCounterConfigDir()->vxlanCounterConfig().keys()) doCheckInputs(vti);
}

void VtiInitSm::doCheckInputs(IntfId vti) {
    auto const vtiConfig = vtiConfigDir()->vtiConfig(vti);
    auto const vxlanConfig = vxlanConfigDir()->vxlanConfig(vti);
    auto const counterConfig = vxlanCounterConfigDir()->vxlanCounterConfig(vti);
    MDL_TRACE(8, vti, " vtiConfig ", vtiConfig, " vxlanConfig ", vxlanConfig, " vxlanCounterConfig ", counterConfig);
    if (!vtiConfig || !vxlanConfig || !counterConfig) {
        vtiSm()->vtiConfigSmDel(vti);
    } else if (!vtiSm()->vtiConfigSm(vti)) {
        vtiSm()->vtiConfigSmIs(vti, vtiConfig, brConfig(), vtiSm());
    }
}

}  // namespace Vxlan
