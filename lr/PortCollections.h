#pragma once

#include "models/Vxlan.h"

namespace Vxlan {

/// The addresses of a router's IP ports on one VNI.
class IpCollection : public Mdl::PtrInterface {
public:
    explicit IpCollection(VniOrNone vni) : vni_(vni) {}

    MDL_FIELD(vni, VniOrNone)
    MDL_COLLECTION(ipCollection, Wirekit::IpGenAddrWithMask, bool)
};

/// The uplink ports that wait for one VLAN.
class IpUplinkPortCollection : public Mdl::PtrInterface {
public:
    explicit IpUplinkPortCollection(Bridging::VlanIdOrNone vlan) : vlan_(vlan) {}

    MDL_FIELD(vlan, Bridging::VlanIdOrNone)
    MDL_COLLECTION(portCollection, Wirekit::IpGenAddrWithMask, IpUplinkPortEntry)
};

}  // namespace Vxlan
