#pragma once

#include "models/Mlag.h"

namespace Vxlan {

/// Finds a VLAN's hosts, and knows which of them the controller is told about.
class FdbHelper : public Mdl::PtrInterface {
public:
    struct Arguments {
        Mdl::Ptr<Bridging::Status const> bridgingStatus;
        Mdl::Ptr<Bridging::Config const> bridgingConfig;
        Mdl::Ptr<Mlag::Status const> mlagStatus;
    };
    explicit FdbHelper(Arguments inputs) : inputs_(std::move(inputs)) {}

    /// Null when the VLAN has no forwarding database.
    Mdl::Ptr<Bridging::FdbStatus const> getFdb(Bridging::VlanId) const;
    /// The default host when there is none.
    Bridging::LearnedHost getLearnedHost(Wirekit::EthAddr mac, Bridging::VlanId) const;
    bool isAdvertisableHost(Bridging::LearnedHost const&) const;

private:
    Arguments const inputs_;
};

Mdl::Ptr<FdbHelper> fdbHelperFactory(FdbHelper::Arguments const&);

/// Whether the host is on one of the MLAG peer's own ports.
bool isLocalPeerEntryType(Bridging::EntryType);

}  // namespace Vxlan
