#include "models/ReaderFdbStatusSm.h"
#include "tests/support/Switch.h"

namespace Testing {
namespace {

Bridging::LearnedHost const hostA{"02:00:00:00:00:0a", "Ethernet1"};
Bridging::LearnedHost const hostB{"02:00:00:00:00:0b", "Ethernet2"};

class FdbReader : public testing::Test, public Diagnostics {
protected:
    void start() { reader = Bridging::ReaderFdbStatusSm::ReaderFdbStatusSmIs(mirror, table); }
    auto fids() const { return mirror->fdbStatus().keys(); }

    Mdl::Ptr<Ramtab::Bridging::Status> const table = Mdl::create<Ramtab::Bridging::Status>("table");
    Mdl::Ptr<Bridging::Status> const mirror = Mdl::create<Bridging::Status>("mirror");
    Mdl::Ptr<Bridging::ReaderFdbStatusSm> reader;
};

TEST_F(FdbReader, ADatabaseIsEmptyWhenItComesAndWhenItGoes) {
    struct SizeSpy : Spy<Bridging::Status> {
        void onFdbStatus(Bridging::Fid const& fid) override {
            if (!fdb) fdb = notifier()->fdbStatus(fid);
            record(fdb->learnedHost().size());
        }
        Mdl::Ptr<Bridging::FdbStatus const> fdb;
    };
    std::vector<std::string> sizes;
    auto const spy = spyOn<SizeSpy>(mirror, sizes);
    table->fdbStatusIs(10)->learnedHostIs(hostA);
    start();
    EXPECT_THAT(mirror->fdbStatus(10)->learnedHost(), SizeIs(1));
    table->fdbStatusDel(10);
    EXPECT_THAT(sizes, ElementsAre("0", "0"));
}

TEST_F(FdbReader, ResynchronisesAtStartAndOnRequestAndLeavesTheMirrorWhenRetired) {
    table->fdbStatusIs(10)->learnedHostIs(hostA);
    std::function<void()> const resynchronisations[] = {[&] { start(); }, [&] { table->fdbStatusResync(); }};
    for (auto const& resynchronise : resynchronisations) {
        mirror->fdbStatusIs(10)->learnedHostIs(hostB);
        mirror->fdbStatusIs(20);
        resynchronise();
        ASSERT_THAT(fids(), ElementsAre(10));
        EXPECT_THAT(mirror->fdbStatus(10)->learnedHost(), ElementsAre(Pair(hostA.mac, hostA)));
    }
    mirror->fdbStatus(10)->learnedHostDelAll();
    table->fdbStatus(10)->learnedHostResync();

    reader = nullptr;
    table->fdbStatus(10)->learnedHostIs(hostB);
    EXPECT_THAT(mirror->fdbStatus(10)->learnedHost().keys(), ElementsAre(hostA.mac));
}

TEST_F(FdbReader, ACorruptTableRemovesNothingAndIsCaughtUpWithLater) {
    table->fdbStatusIs(10);
    table->fdbStatusIs(20);
    mirror->fdbStatusIs(30);
    table->corruptAfter(1);
    start();
    table->fdbStatusDel(10);
    EXPECT_THAT(fids(), ElementsAre(10, 30));
    EXPECT_EQ(table->corruptionCount(), 2);
    table->repair();
    table->fdbStatusIs(40);
    EXPECT_THAT(fids(), ElementsAre(20, 40));
}

}  // namespace
}  // namespace Testing
