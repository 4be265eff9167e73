#pragma once

#include "models/Acl.h"
#include "models/Ip.h"
#include "models/Vxlan.h"

namespace Vxlan {

/// Applies each VNI's IP access list to the SVI of the VLAN that is bound to the VNI, for as long
/// as that SVI has an IP status. Where two VTIs bind one VLAN, a change of one VTI's binding of the
/// VLAN or of its VNI's list writes that VTI's list, so the VTI that changed last decides; a change of
/// the SVI's IP status gives the SVI the list of the first VTI that binds the VLAN, and so does a VTI
/// that stops binding the VLAN, or goes. The SVIs lose their lists when this machine goes.
class VniAclSm : public Mdl::StateMachine {
    struct MdlIpStatus : Mdl::Reactor<Ip::Status const, VniAclSm> {
        void onIpIntfStatus(Wirekit::IntfId const& intf) override { sm().handleIpIntfStatus(intf); }
    };
    struct MdlVxlanConfig : Mdl::Reactor<VxlanConfig const, VniAclSm> {
        void onVniIpAccessGroup(Vni const& vni) override { handleVniIpAcl(vni); }

        void handleVniIpAcl(Vni);
    };
    struct MdlVtiStatus : Mdl::Reactor<VtiStatus const, VniAclSm> {
        void onAttach() override { handleInitialized(); }
        void onVlanToVniMap(Bridging::VlanId const& vlan) override { handleVlanToVniMap(vlan); }
        void onRetire() override { doPrepareToDie(); }

        Wirekit::IntfId intfId() const { return notifier()->intfId(); }
        void handleInitialized();
        void handleVlanToVniMap(Bridging::VlanId);
        void doPrepareToDie();
    };

    // clang-format off
    MDL_STATE_MACHINE(VniAclSm,
        (hold, vxlanConfigDir, VxlanConfigDir const),
        (hold, vtiStatusDir, VtiStatusDir const),
        (watch, ipStatus, MdlIpStatus),
        (hold, aclIntfConfig, Acl::IntfConfig),
        (hold, vniToVlanMaps, VniToVlanMaps const))
    // clang-format on

    MDL_REACTORS(vxlanConfig, MdlVxlanConfig, vxlanConfigDir, VxlanConfigDir::VxlanConfigEntries)
    MDL_REACTORS(vtiStatus, MdlVtiStatus, vtiStatusDir, VtiStatusDir::VtiStatusEntries)

    /// The output, which the ACL model provides. While it is missing nothing is written.
    Mdl::Ptr<Acl::IntfTypeConfig> aclTypeIntf() const;
    Mdl::Ptr<Acl::AclIntf> aclIntf() const;

    void handleInitialized() override;

private:
    void handleIpIntfStatus(Wirekit::IntfId);
    void removeStaleAcls();

    /// Gives the VLAN's SVI the list that is due to it on `vti`, which may be null.
    void updateSvi(Bridging::VlanId, Mdl::Ptr<VtiStatus const> const& vti);
    void deleteAcl(Wirekit::IntfId svi);
    /// The empty name stands for no list.
    void writeAcl(Wirekit::IntfId svi, Mdl::String8 const& acl);

    Mdl::Ptr<VtiStatus const> firstVtiBinding(Bridging::VlanId) const;
    Mdl::String8 accessGroup(Wirekit::IntfId vti, Vni) const;
};

inline Wirekit::IntfId vlanIntfId(std::uint16_t vlan) {
    return Bridging::sviOf(vlan);
}

}  // namespace Vxlan
