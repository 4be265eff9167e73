// The rules of delivery, ownership and iteration on which every state machine relies.

#include "platform/mdl/Diagnostics.h"
#include "tests/support/Switch.h"

MDL_TRACE_FACILITY("RuntimeTest");

namespace Testing {
namespace {

using Events = std::vector<std::string>;

// clang-format off
class Leaf : public Mdl::Entity {
    MDL_ENTITY(Leaf, Mdl::Entity,
        (key, id, int),
        (param, size, Size, int),
        (scalar, level, Level, int))
};

class Tree : public Mdl::Entity {
    MDL_ENTITY(Tree, Mdl::Entity,
        (scalar, height, Height, int),
        (map, ring, Ring, int, Mdl::String8),
        (children, leaf, Leaf, int, Leaf))
};
// clang-format on

/// Records what it hears, and then does what the test has put into `reaction`.
class TreeSm : public Mdl::StateMachine {
    struct MdlTree : Mdl::Reactor<Tree const, TreeSm> {
        void onHeight() override {
            sm().record("height");
            if (sm().reaction) sm().reaction();
        }
        void onRing(int const& key) override { sm().record(Mdl::concat("ring ", key)); }
        void onNotifier() override { sm().record("repointed"); }
    };
    struct MdlLeaf : Mdl::Reactor<Leaf const, TreeSm> {
        void onAttach() override { sm().record("attach " + notifier()->name()); }
        void onLevel() override { sm().record("level " + notifier()->name()); }
        void onRetire() override { sm().record("retire " + notifier()->name()); }
    };

    // clang-format off
    MDL_STATE_MACHINE(TreeSm,
        (key, name, Mdl::Name),
        (watch, tree, MdlTree),
        (value, events, Events*))
    // clang-format on

    MDL_REACTORS(leaf, MdlLeaf, tree, Tree::LeafEntries)

    void record(std::string const& event) const { events()->push_back(name() + " " + event); }
    void onRetire() override { record("retired"); }

    std::function<void()> reaction;
};

struct Owner : Mdl::StateMachine {
    MDL_CHILDREN(machine, Mdl::Name, TreeSm)
    MDL_CHILD(only, TreeSm)
};

class Runtime : public testing::Test, public Diagnostics {
protected:
    Mdl::Ptr<TreeSm> add(Mdl::Name const& name) { return owner->machineIs(name, tree, &events); }
    Events take() { return std::exchange(events, {}); }

    Events events;
    Mdl::Ptr<Tree> tree = Mdl::create<Tree>("tree");
    Mdl::Ptr<Owner> owner = Mdl::create<Owner>();
};

TEST_F(Runtime, AWriteThatChangesNothingNotifiesNobody) {
    tree->ringIs(2, "b");
    tree->ringIs(1, "a");
    add("a");
    tree->heightIs(0);
    tree->ringIs(1, "a");
    tree->ringDel(3);
    EXPECT_THAT(take(), IsEmpty());
    tree->ringDelAll();
    EXPECT_THAT(take(), ElementsAre("a ring 1", "a ring 2"));
}

TEST_F(Runtime, AWalkSurvivesInsertionAndDeletion) {
    for (int key : {10, 20, 30, 40}) tree->ringIs(key, std::string(100, 'x'));
    std::vector<int> visited;
    for (auto const& [key, value] : tree->ring()) {
        if (key == 10) {
            tree->ringDel(10);
            tree->ringDel(20);
            tree->ringIs(5, "behind");
            tree->ringIs(25, "ahead");
            EXPECT_THAT(value, SizeIs(100));
        }
        if (key == 30) tree = nullptr;
        visited.push_back(key);
    }
    EXPECT_THAT(visited, ElementsAre(10, 25, 30, 40));
}

TEST_F(Runtime, ObserversThatComeOrGoDuringADeliveryMissIt) {
    add("c")->reaction = [&] {
        owner->machineDel("b");
        add("d");
    };
    add("b");
    add("a");
    tree->heightIs(1);
    EXPECT_THAT(take(), ElementsAre("c height", "b retired", "a height"));
    tree->heightIs(2);
    EXPECT_THAT(take(), ElementsAre("c height", "a height", "d height"));
}

TEST_F(Runtime, AHandlerMayDropItsMachineItsOwnerAndItsEntity) {
    TreeSm* const machine = add("a").get();
    add("b");
    machine->reaction = [&] {
        owner->machineDel("a");
        owner = nullptr;
        tree = nullptr;
        machine->record("still here");
    };
    Tree& doomed = *tree;
    doomed.heightIs(1);
    EXPECT_THAT(take(), ElementsAre("a height", "a retired", "a still here", "b retired"));
}

TEST_F(Runtime, AnExceptionStopsAtTheObserverThatThrewIt) {
    add("a")->reaction = [] { Mdl::throwRangeException("no\ngood"); };
    add("b");
    tree->heightIs(1);
    EXPECT_THAT(take(), ElementsAre("a height", "b height"));
    EXPECT_THAT(takeExceptions(), ElementsAre("exception: no\\ngood"));
}

TEST_F(Runtime, ReactorsFollowTheEntriesOfAnInputEvenWhenItIsRepointed) {
    auto const first = tree->leafIs(1);
    auto const machine = add("a");
    tree->leafIs(2)->levelIs(1);
    tree->leafDel(1);
    first->levelIs(1);
    EXPECT_THAT(take(), ElementsAre("a attach 1", "a attach 2", "a level 2", "a retire 1"));

    auto const other = Mdl::create<Tree>("other");
    other->leafIs(3);
    machine->treeIs(other);
    machine->treeIs(other);
    tree->heightIs(1);
    EXPECT_THAT(take(), ElementsAre("a attach 3", "a retire 2", "a repointed"));

    owner->machineDel("a");
    other->leafIs(4);
    EXPECT_THAT(take(), ElementsAre("a retired", "a retire 3"));
    EXPECT_THROW(machine->leafIs(nullptr), Mdl::RangeException);
}

TEST_F(Runtime, AKeyThatIsTakenRefusesOtherArguments) {
    EXPECT_EQ(add("a"), add("a"));
    EXPECT_THROW(owner->machineIs("a", Mdl::create<Tree>("other"), &events), Mdl::NameInUseException);

    EXPECT_EQ(tree->leafIs(1, 5), tree->leafIs(1, 5));
    EXPECT_THAT([&] { tree->leafIs(1, 6); },
                testing::ThrowsMessage<Mdl::NameInUseException>(
                    HasSubstr("attribute _size has a different value of 6 than the current value of 5")));
}

TEST_F(Runtime, AnOnlyChildIsRetiredBeforeItsSuccessorStarts) {
    tree->leafIs(1);
    auto const first = owner->onlyIs("a", tree, &events);
    EXPECT_EQ(owner->onlyIs("a", tree, &events), first);
    owner->onlyIs("b", tree, &events);
    EXPECT_THAT(take(), ElementsAre("a attach 1", "a retired", "a retire 1", "b attach 1"));
}

struct Timer : Mdl::Reactor<Mdl::Clock const, int> {
    void onTime() override {
        if (++sm() <= rearmings) timeMinIs(Mdl::now());
    }
    int rearmings = 0;
};

TEST_F(Runtime, AClockCoalescesItsArmingsAndCanBeRearmedWhileItExpires) {
    int expiries = 0;
    auto timer = Mdl::create<Timer>();
    timer->attach(expiries, Mdl::ActivityFacility::clock());
    timer->rearmings = 2;
    timer->timeMinIs(Mdl::now());
    timer->timeMinIs(0);
    EXPECT_TRUE(Mdl::ActivityFacility::turn(0));
    EXPECT_EQ(expiries, 1);
    Mdl::ActivityFacility::runUntilIdle();
    EXPECT_EQ(expiries, 3);

    timer->timeMinIs(Mdl::now());
    timer = nullptr;
    EXPECT_FALSE(Mdl::ActivityFacility::turn(0));
}

TEST_F(Runtime, TheLoopWaitsForAClockThatIsNotDueYet) {
    int expiries = 0;
    auto const timer = Mdl::create<Timer>();
    timer->attach(expiries, Mdl::ActivityFacility::clock());
    for (bool const useEpoll : {false, true}) {
        Mdl::ActivityFacility::activityManagerConfig()->useEpollIs(useEpoll);
        double const due = Mdl::now() + 0.001;
        timer->timeMinIs(due);
        EXPECT_TRUE(Mdl::ActivityFacility::turn(Mdl::endOfTime));
        EXPECT_GE(Mdl::now(), due);
    }
    EXPECT_EQ(expiries, 2);
}

TEST_F(Runtime, ALogMessageIsLimitedPerListOfArguments) {
    Mdl::LogHandle const message{"TEST", Mdl::LogSeverity::warning, "VLAN %d from %s.", "", "", /*interval=*/3600};
    for (int vlan : {10, 10, 20}) Mdl::log(message, vlan, "%s");
    EXPECT_THAT(takeLogs(), ElementsAre("log 4 TEST: VLAN 10 from %s.", "log 4 TEST: VLAN 20 from %s."));
}

TEST_F(Runtime, ATraceThatIsOffEvaluatesNothing) {
    Mdl::diagnosticSinkIs([&](std::string_view line) { events.emplace_back(line); });
    Mdl::traceHandle("RuntimeTest").level = 8;
    int evaluations = 0;
    MDL_TRACE(9, "detail ", ++evaluations);
    MDL_TRACE(8, "entry ", ++evaluations);
    EXPECT_THAT(take(), ElementsAre(testing::EndsWith(" entry 1")));
}

}  // namespace
}  // namespace Testing
