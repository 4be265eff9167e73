/*
 * Creates and deletes the supervisor's machine for a VTI as its configuration entries come and go.
 * The start-up pass, the directory-wide passes and the single notifications all end in
 * doCheckInputs, which decides from the current contents of the directories. A start first clears
 * what unconfigured VTIs left behind, then checks the keys of each directory in turn.
 */
#include "vti/VtiInitSm.h"

#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("VxlanVtiSm");

namespace Vxlan {

using Wirekit::IntfId;

MDL_REGISTER(VtiInitSm, vtiInitSmFactory);

void VtiInitSm::handleInitialized() {
    MDL_TRACE(8);
    initializedIs(true);
    removeStaleVtis();
    handleVtiConfig();
    handleVxlanConfig();
    handleVxlanCounterConfig();
}

// They go before any VTI is served, so that none inherits the router or the clients from a departing one.
void VtiInitSm::removeStaleVtis() {
    auto const removeUnconfigured = [this](auto const& vtis) {
        for (IntfId const vti : vtis) {
            if (isConfigured(vti)) continue;
            vtiSm()->deleteOutputs(vti);
            vtiSm()->lRTransitVniDir()->lRTransitVniDel(vti);
        }
    };
    // Three scans, since a VTI may have left an entry in just one of these directories.
    removeUnconfigured(vtiSm()->vtiStatusDir()->vtiStatus().keys());
    removeUnconfigured(vtiSm()->vxlanStatusDir()->vxlanStatus().keys());
    removeUnconfigured(vtiSm()->brInputConfig()->switchIntfConfig().keys());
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

// A VTI with all its entries can arrive here several times, as at a start, once from each
// directory. A machine that exists is kept, not rebuilt.
void VtiInitSm::doCheckInputs(IntfId vti) {
    if (!isConfigured(vti)) {
        vtiSm()->vtiConfigSmDel(vti);
    } else if (!vtiSm()->vtiConfigSm(vti)) {
        vtiSm()->vtiConfigSmIs(vti, vtiConfigDir()->vtiConfig(vti), brConfig(), vtiSm());
    }
}

bool VtiInitSm::isConfigured(IntfId vti) const {
    auto const vtiConfig = vtiConfigDir()->vtiConfig(vti);
    auto const vxlanConfig = vxlanConfigDir()->vxlanConfig(vti);
    auto const counterConfig = vxlanCounterConfigDir()->vxlanCounterConfig(vti);
    MDL_TRACE(8, vti, " vtiConfig ", vtiConfig, " vxlanConfig ", vxlanConfig, " vxlanCounterConfig ", counterConfig);
    return vtiConfig && vxlanConfig && counterConfig;
}

}  // namespace Vxlan
