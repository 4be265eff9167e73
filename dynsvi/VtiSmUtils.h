#pragma once

#include <map>
#include <vector>

#include "models/Vxlan.h"

namespace Vxlan {

/// Looks up the bindings of all VTIs, by VLAN and by VNI. It writes nothing outside itself.
class VtiSmUtils : public Mdl::StateMachine {
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VtiSmUtils> {
        MDL_COLLECTION(shadow, Bridging::VlanId, VniOrNone)  // what this VTI has put into the reverse map

        void onAttach() override { handleInitialized(); }
        void onVlanToVniMap(Bridging::VlanId const& vlan) override { handleVlanToVniMap(vlan); }
        void onRetire() override { doPrepareToDie(); }

        void handleInitialized();
        void handleVlanToVniMap(Bridging::VlanId);
        void doPrepareToDie();
        void forget(Bridging::VlanId);
    };

    // clang-format off
    MDL_STATE_MACHINE(VtiSmUtils,
        (hold, vtiStatusDir, VtiStatusDir const))
    // clang-format on

    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)

    /// The VLAN that a VTI binds to the VNI; of several, the one bound last.
    Bridging::VlanIdOrNone hasVni(Vni) const;
    /// The VLAN's binding on the first VTI that has one.
    VniSourcePair hasVlan(Bridging::VlanId) const;
    /// The binding that carries the VNI on the VLAN, on the first VTI that has it; none when no VTI does.
    /// Another VTI may bind the VLAN to another VNI.
    VniSourcePair bindingOf(Vni, Bridging::VlanId) const;

private:
    /// One VLAN per binding, oldest first, so that the end of one binding hides no other.
    std::map<Vni, std::vector<Bridging::VlanId>> reverse_;
};

}  // namespace Vxlan
