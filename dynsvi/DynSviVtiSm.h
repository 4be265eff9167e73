#pragma once

#include "dynsvi/VtiSmUtils.h"
#include "models/Mlag.h"

namespace Vxlan {

/// The VNI VLAN allocator. It finds a VLAN for every VNI in `config` of the pending map: one that a
/// VTI binds to it already, on an MLAG secondary the peer's, or else one that the switch's
/// internal-VLAN allocator grants. The last two reach the VTIs through the dynamic VLAN-to-VNI map.
/// Only when a VTI carries the binding does the VLAN enter `status` of the pending map.
class DynSviVtiSm : public Mdl::StateMachine {
    /// Identifies a request for an internal VLAN: a VNI in decimal, and the source that wants it.
    using VlanRequest = Bridging::InternalVlanKeySourcePair;

    struct MdlPendingVniMap : Mdl::Reactor<PendingVniMap, DynSviVtiSm> {
        void onConfig(Vni const& vni) override { sm().handlePendingVniMapConfig(vni); }
    };
    struct MdlInternalVlanStatusDir : Mdl::Reactor<Bridging::InternalVlanStatusDir const, DynSviVtiSm> {
        void onStatus(VlanRequest const& request) override { sm().handleInternalVlanStatus(request); }
    };
    /// On an MLAG secondary the manager writes the map too, with the peer's VLANs.
    struct MdlDynVlanToVniMap : Mdl::Reactor<DynVlanToVniMap, DynSviVtiSm> {
        void onVlanToVniMap(Bridging::VlanId const& vlan) override { sm().handleDynVlanToVniMap(vlan); }
    };
    struct MdlMlagStatus : Mdl::Reactor<Mlag::Status const, DynSviVtiSm> {
        void onMlagState() override { sm().handleMlagState(); }
        void onNotifier() override { sm().handleMlagState(); }
    };
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, DynSviVtiSm> {
        MDL_COLLECTION(shadowVlanToVniMap, Bridging::VlanId, VniSourcePair)  // the bindings as last handled

        void onAttach() override { handleInitialized(); }
        void onVlanToVniMap(Bridging::VlanId const& vlan) override { handleVlanToVniMap(vlan); }

        void handleInitialized();
        void handleVlanToVniMap(Bridging::VlanId);
    };

    // clang-format off
    MDL_STATE_MACHINE(DynSviVtiSm,
        (hold, utils, VtiSmUtils),
        (watch, pendingVniMap, MdlPendingVniMap),
        (hold, internalVlanConfigDir, Bridging::InternalVlanConfigDir),
        (watch, internalVlanStatusDir, MdlInternalVlanStatusDir),
        (watch, dynVlanToVniMap, MdlDynVlanToVniMap),
        (hold, vtiStatusDir, VtiStatusDir const),
        (watch, mlagStatus, MdlMlagStatus),
        (hold, mlagVxlanStatus, Mlag::VxlanStatus const))
    // clang-format on

    MDL_COLLECTION(shadowIVStatusMap, VlanRequest, Bridging::VlanIdOrNone)  // the grants as last handled
    MDL_COLLECTION(shadowConfigMap, Vni, VniSviInfo)                        // the merged requests as last handled
    MDL_FIELD(shadowMlagState, Mlag::MlagState)
    MDL_COLLECTION(reverseDynVlanToVniMap, Vni, Bridging::VlanIdOrNone)  // a VNI's own VLAN: granted or adopted
    /// VLANs whose grant the allocator took back while a VTI still carries their VNI there, where the
    /// allocator places it no more: a binding that the agent is about to lose, not one that an earlier
    /// run or the MLAG peer left for it to adopt. The record ends when the VTI's binding of the VLAN changes,
    /// or when the dynamic map places the VNI on the VLAN again, whoever writes it.
    MDL_COLLECTION(takenBackVlan, Bridging::VlanId, VniOrNone)
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)

    void handleInitialized() override;

private:
    void handleMlagState();
    void handleDynVlanToVniMap(Bridging::VlanId);
    void handlePendingVniMapConfig();
    void handlePendingVniMapConfig(Vni);
    void handlePendingVniMapConfigAdd(Vni, VniSviInfo const&);
    void handlePendingVniMapConfigDel(Vni, VniSviInfo const& last);
    /// With anything but `none` the VNI is settled, and nothing is to be requested for it.
    enum class Taken { none, asItIs, adopted };
    Taken takeVtiVlan(Vni, Bridging::VlanId, VlanRequest const&);
    void addPendingStatus(Vni, Bridging::VlanId);
    void delPendingStatus(Vni);

    // DynSviVtiSmGrants.cpp
    /// The VNI's requests under each of the sources that can make one.
    static std::array<VlanRequest, 3> requestsOf(Vni);
    /// Whether a VLAN is asked for, or a preferred VLAN marks an adopted binding.
    bool stands(VlanRequest const&) const;
    /// Whether a VTI carries the VNI on a VLAN that no dynamic source gave it, so that it needs none.
    bool hasFixedVlan(Vni) const;
    void withdraw(VlanRequest const&);
    void withdrawAllRequests(Vni);
    /// The source whose grant the VNI has in the dynamic map; empty when none has.
    Mdl::String8 grantHolder(Vni) const;
    void withdrawUnwantedRequests();
    void handleInternalVlanStatus();
    void handleInternalVlanStatus(VlanRequest const&);
    void handleGrant(VlanRequest const&, Vni, Bridging::VlanId granted);
    /// Returns whether the request was a stale one, whose VNI is requested under another source now.
    bool handleWithdrawal(VlanRequest const&, Vni);
    void endAdoption(Vni, Bridging::VlanIdOrNone);
    void dropVoidMarks(Vni);

    // DynSviVtiSmPlacement.cpp
    /// The sources of a merged request, and whose grants can serve it.
    struct Shares {
        explicit Shares(VniSviInfo const&);
        /// Those of its own sources can: the one in force, the one that shares it, and the one that a
        /// router's request outranks, whose VLAN the router may ride on.
        bool carries(Mdl::String8 const& source) const {
            return !inForce.empty() && (source == inForce || source == sharing || source == outranked);
        }

        Mdl::String8 inForce;
        Mdl::String8 sharing;
        Mdl::String8 outranked;
    };
    /// A VLAN that may carry a VNI in the dynamic map, the source that the entry names, and the source
    /// whose grant it is, if it is a grant.
    struct Claim {
        Bridging::VlanIdOrNone vlan;
        Mdl::String8 source;
        Mdl::String8 grantOf;
    };
    /// Places the VNI, then brings its requests in line with where it stands, until both agree.
    /// `arrived` is a grant that has just come.
    void serve(Vni, VlanRequest const* arrived = nullptr);
    /// Writes the VNI's one entry of the dynamic map, the one that `chosenVlan` names, and takes it
    /// off any other VLAN. Returns where the VNI stands now.
    Claim placeVni(Vni, VlanRequest const* arrived = nullptr);
    Claim chosenVlan(Vni, VniSviInfo const&, VlanRequest const* arrived) const;
    /// Withdraws the VNI's requests that serve it no more, and makes the one in force where it is
    /// wanted. `givesWay`: a VTI carries the VNI on another source's dynamic binding, not placed here.
    bool settleRequests(Vni, Mdl::String8 const& holder, bool givesWay = false);
    /// Places again the VNIs that hold a grant of a VLAN that has become free.
    void serveGrantsOf(Bridging::VlanIdOrNone, Vni leaving);

    // DynSviVtiSmBindings.cpp
    void handleBindingAdded(Bridging::VlanId, Vni, Mdl::String8 const& source);
    void handleBindingLost(Bridging::VlanId, Vni);
};

}  // namespace Vxlan
