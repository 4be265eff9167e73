/*
 * Mirrors forwarding databases on two levels: the state machine adds and removes databases, and
 * one MdlFdbStatus copier for each database carries its hosts. A change notice only says where to
 * look; the handlers then compare or copy the current content. Database reads go through
 * readTable, which notes a failure in missedChanges_.
 */
#include "models/ReaderFdbStatusSm.h"

namespace Bridging {

MDL_REGISTER(ReaderFdbStatusSm, readerFdbStatusSmFactory);

void ReaderFdbStatusSm::handleInitialized() {
    initializedIs(true);
    handleFdbStatus();
}

void ReaderFdbStatusSm::handleFdbStatus() {
    // Cleared before the read, because readTable sets it again on failure; clearing it afterwards
    // would lose the need for another full pass.
    missedChanges_ = false;
    readTable([this] {
        auto const databases = ramtabBridgingStatus()->fdbStatus();
        for (auto const& [fid, fdb] : databases) mirrorFdb(fdb);
        for (Fid const fid : bridgingStatus()->fdbStatus().keys()) {
            if (!databases.contains(fid)) removeFdb(fid);
        }
    });
}

void ReaderFdbStatusSm::handleFdbStatus(Fid fid) {
    if (missedChanges_) return handleFdbStatus();
    readTable([&] {
        if (auto const fdb = ramtabBridgingStatus()->fdbStatus(fid)) {
            mirrorFdb(fdb);
        } else {
            removeFdb(fid);
        }
    });
}

void ReaderFdbStatusSm::mirrorFdb(Mdl::Ptr<FdbStatus const> const& fdb) {
    auto const copier = fdbStatusIs(fdb);
    // The copier needs its mirror before the next call, which writes hosts through it.
    copier->mirrorIs(bridgingStatus()->fdbStatusIs(fdb->fid()));
    copier->handleLearnedHost();
}

void ReaderFdbStatusSm::removeFdb(Fid fid) {
    // The copier goes first, so that it is no longer kept for a mirror about to be emptied.
    fdbStatusDel(fid);
    if (auto const mirror = bridgingStatus()->fdbStatus(fid)) mirror->learnedHostDelAll();
    bridgingStatus()->fdbStatusDel(fid);
}

void ReaderFdbStatusSm::readTable(Mdl::FunctionRef<void()> read) {
    if (!ramtabBridgingStatus()->tryRead(read)) missedChanges_ = true;
}

void ReaderFdbStatusSm::MdlFdbStatus::handleLearnedHost() {
    auto const hosts = notifier()->learnedHost();
    // With A and B mirrored and B and C in the table, this loop deletes A and the next one sets B
    // and C.
    for (Wirekit::EthAddr const mac : mirror()->learnedHost().keys()) {
        if (!hosts.contains(mac)) mirror()->learnedHostDel(mac);
    }
    for (Wirekit::EthAddr const mac : hosts.keys()) handleLearnedHost(mac);
}

void ReaderFdbStatusSm::MdlFdbStatus::handleLearnedHost(Wirekit::EthAddr mac) {
    LearnedHost const host = notifier()->learnedHost(mac);
    if (!host) {
        mirror()->learnedHostDel(mac);
    } else {
        mirror()->learnedHostIs(host);
    }
}

}  // namespace Bridging
