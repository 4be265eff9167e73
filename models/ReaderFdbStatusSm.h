#pragma once

#include "models/Bridging.h"

namespace Bridging {

/// Keeps a local status equal to the forwarding databases in shared memory. Its readers see a
/// database before its hosts, and see the hosts go before the database does. While the table is
/// corrupt nothing is taken for deleted, and what has been mirrored stays when the reader is retired.
class ReaderFdbStatusSm : public Mdl::StateMachine {
    struct MdlRamtabBridgingStatus : Mdl::Reactor<Ramtab::Bridging::Status const, ReaderFdbStatusSm> {
        void onFdbStatus(Fid const& fid) override { sm().handleFdbStatus(fid); }
        void onFdbStatusmdlImmediate() override { sm().handleFdbStatus(); }
    };

    /// Copies the hosts of one database.
    struct MdlFdbStatus : Mdl::Reactor<FdbStatus const, ReaderFdbStatusSm> {
        MDL_FIELD(mirror, Mdl::Ptr<FdbStatus>)

        void onLearnedHost(Wirekit::EthAddr const& mac) override { handleLearnedHost(mac); }
        void onLearnedHostmdlImmediate() override { handleLearnedHost(); }

        void handleLearnedHost();
        void handleLearnedHost(Wirekit::EthAddr mac);
    };

    // clang-format off
    MDL_STATE_MACHINE(ReaderFdbStatusSm,
        (hold, bridgingStatus, Status),
        (watch, ramtabBridgingStatus, MdlRamtabBridgingStatus))
    // clang-format on

    // Kept by hand, because every read of the table can find it corrupt.
    MDL_REACTOR_MAP(fdbStatus, MdlFdbStatus)

    void handleInitialized() override;

private:
    void handleFdbStatus();
    void handleFdbStatus(Fid);
    void mirrorFdb(Mdl::Ptr<FdbStatus const> const&);
    void removeFdb(Fid);
    void readTable(Mdl::FunctionRef<void()> read);

    /// A read has failed, so the next change of any database is taken for a change of all.
    bool missedChanges_ = false;
};

}  // namespace Bridging
