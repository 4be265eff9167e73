/*
 * Tests the agent as a whole: the mounts it requests, what it announces once started, how it stops
 * or fails, and the trace file of a run. The Agent tests begin with an agent that is made but not
 * started, so a test can inspect its mounts or make them fail before start(). The TraceFile tests
 * drive a host interpreter instead, in a scratch directory, and look at the files that one start
 * and stop leave behind.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "agent/Util.h"
#include "platform/rapidlog/Rapidlog.h"
#include "tests/support/Switch.h"

namespace Testing {
namespace {

namespace fs = std::filesystem;

using Agent = SwitchTest;

TEST_F(Agent, RequestsItsMountsInOneClosedGroupAndFindsThemAll) {
    auto const group = Daemonkit::mountGroupOf(agent());
    auto const& mounts = group->mounts();
    EXPECT_TRUE(group->closed());
    ASSERT_THAT(mounts, SizeIs(47));
    EXPECT_EQ(mounts.front(), (Hubstore::Mount{"interface/config/eth/vxlan", "Vxlan::VtiConfigDir", "r"}));
    // The list keeps a repeated request, so 47 counts requests and not distinct mounts.
    EXPECT_EQ(mounts[16], mounts[33]);
    EXPECT_EQ(mounts.back(), (Hubstore::Mount{"acl/intf/config/input*/vxlan", "Acl::IntfConfig", "w"}));
    // A copy, because the asterisks in a mount's path are no part of the entity's path and must go
    // before the lookup.
    for (Hubstore::Mount mount : mounts) {
        std::erase(mount.path, '*');
        auto const entity = agent().entityManager()->getEntity(mount.path);
        EXPECT_EQ(entity ? entity->fwkType()->name : "absent", mount.typeName) << mount.path;
    }
}

TEST_F(Agent, AnnouncesItsHostTable) {
    start();
    EXPECT_EQ(get("bridging/l2Rib/inputDir/quarl"),
              "add bridging/l2Rib/inputDir/quarl L2Rib::SourceDirEntry\n"
              "set bridging/l2Rib/inputDir/quarl/hostTableRamtabPath 'bridging/l2Rib/quarl/hostInput'\n"
              "set bridging/l2Rib/inputDir/quarl/hostTableLen 16384\n"
              "set bridging/l2Rib/inputDir/quarl/source 2\n"
              "set bridging/l2Rib/inputDir/quarl/initialized False\n");
    EXPECT_TRUE(at<L2Rib::HostInput>("bridging/l2Rib/quarl/hostInput"));
}

TEST_F(Agent, EndsWithAMessageWhenItsMountsFail) {
    Daemonkit::mountGroupOf(agent())->fail();
    // start() ends the process here, so it runs in a child process of the test.
    EXPECT_EXIT(start(), testing::ExitedWithCode(1), "OverlayAgent cannot run: its mounts have failed");
}

TEST_F(Agent, CanBeCleanedUpBeforeItStartsAndTwice) {
    script("stop");
    addVti();
    start();
    EXPECT_TRUE(vtiStatus());
    script("stop\nstop\nrun");
    EXPECT_FALSE(vtiStatus());
}

TEST_F(Agent, NamesItsAttributesAfterThoseOfItsBase) {
    constexpr auto first = Daemonkit::CAgent::mdlAttributeCount;
    EXPECT_EQ(agent().attributeString(0), "name");
    EXPECT_EQ(agent().attributeString(first), "vtiConfigDir");
    // The agent's own attributes are numbered after the base's. There are 71, so first + 70 is the
    // last and the next index yields an empty name.
    EXPECT_EQ(agent().attributeString(first + 70), "doCleanup");
    EXPECT_EQ(agent().attributeString(first + 71), "");
}

TEST(AgentCounters, AnIncrementAddsButNeverRestartsACorruptCount) {
    constexpr Vxlan::VxlanCounterId id{3};
    auto const counters = Mdl::create<Vxlan::OverlayAgentCounter>("counters");
    vxlanCounterIncrement(counters, id, 0xffffffff);
    vxlanCounterIncrement(counters, id, 1);
    counters->corruptAfter(0);
    // Meets the corrupt count and adds nothing, so the total stays 0xffffffff + 1 = 0x100000000,
    // past 32 bits.
    vxlanCounterIncrement(counters, id, 1);
    counters->repair();
    EXPECT_EQ(counters->vxlanCounter(id).count, 0x100000000);
    EXPECT_EQ(counters->corruptionCount(), 1);
}

/// Works in an empty directory, with neither variable set.
class TraceFile : public testing::Test {
protected:
    // Members are initialized before this body runs, so home_ still holds the directory to return
    // to.
    TraceFile() {
        unsetenv("RAPIDLOG_DISABLE");
        unsetenv("RAPIDLOGDIR");
        fs::create_directories(directory_ / "logs");
        fs::current_path(directory_);
    }
    // The trace is closed and the directory left before it is removed.
    ~TraceFile() override {
        Rapidlog::close();
        unsetenv("RAPIDLOGDIR");
        fs::current_path(home_);
        fs::remove_all(directory_);
    }

    static std::vector<std::string> filesOfARun() {
        Host::Interpreter host;
        host.execute("start");
        host.execute("stop");
        std::vector<std::string> files;
        for (auto const& entry : fs::recursive_directory_iterator(".")) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        return files;
    }

private:
    fs::path home_ = fs::current_path();
    fs::path directory_ = fs::temp_directory_path() / Mdl::concat("overlay-trace-", getpid());
};

TEST_F(TraceFile, CarriesTheProcessIdInTheWorkingDirectory) {
    EXPECT_THAT(filesOfARun(), ElementsAre(Mdl::concat("./OverlayAgent-", getpid(), ".rlog")));
}

TEST_F(TraceFile, HasAPlainNameInItsOwnDirectoryAndHoldsItsTexts) {
    setenv("RAPIDLOGDIR", "logs", 1);
    ASSERT_THAT(filesOfARun(), ElementsAre("./logs/OverlayAgent.rlog"));
    auto const size = fs::file_size("logs/OverlayAgent.rlog");
    // Ten million characters go in, yet the file must keep the size measured before the loop.
    for (int i = 0; i < 10000; ++i) RAPIDLOG("wrapping %s %s", i, std::string(1000, 'x'));

    std::ifstream file("logs/OverlayAgent.rlog");
    std::string const bytes(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(bytes.size(), size);
    for (char const* text : {"doInit", "doMountsComplete", "doCleanup", "wrapping %s %s"}) {
        // The zero bytes on both sides make this match a whole stored text, not part of a longer
        // one. The format is stored as written, without its arguments.
        EXPECT_NE(bytes.find('\0' + std::string(text) + '\0'), std::string::npos) << text;
    }
}

TEST_F(TraceFile, IsDoneWithoutWhenItCannotBeMadeOrIsDisabled) {
    setenv("RAPIDLOGDIR", "no/such/directory", 1);
    EXPECT_THAT(filesOfARun(), IsEmpty());
    // A usable directory again, so that only the disabling can explain the missing file.
    setenv("RAPIDLOGDIR", "logs", 1);
    setenv("RAPIDLOG_DISABLE", "", 1);
    EXPECT_THAT(filesOfARun(), IsEmpty());
}

}  // namespace
}  // namespace Testing
