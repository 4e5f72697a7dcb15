/*
 * Runs the command-line program's away command against a store in a folder of its own and checks
 * both what it prints and what it leaves saved. Each test starts from a fresh save made by the
 * fixture, calls the program through the fixture, then reads records back with a separate save
 * show, so a saved value is checked through the store and not through the printed report. Where a
 * test needs a save the game would take long to reach, it exports the save, edits the JSON text
 * and imports it again. The last tests check that a refused or failed run prints nothing on
 * standard output and leaves the store file byte for byte as it was.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CliRun.h"
#include "engine/KeyValueStore.h"
#include "helpers/FullDisk.h"

namespace {

using CliRun = cli_test::CliResult;

class AwayCommandTest : public ::testing::Test, protected cli_test::CliFolder {
protected:
    AwayCommandTest() : CliFolder("realmtap-away") {}
    void SetUp() override {
        // The config has to exist before the first call, because Cli() passes it on every run.
        Write("config", std::string("assets_dir = ") + REALMTAP_SOURCE_DIR +
                            "/assets\ndevice_language = en\n");
        // A fatal failure here makes gtest skip the test body, so no test runs on a store that was
        // not created.
        ASSERT_EQ(Cli("save init --store " + Store()).code, 0);
    }

    std::string Store() const { return Path("store"); }

    CliRun Cli(const std::string& arguments) {
        return cli_test::RunCli(cli_test::Words("--config " + Path("config") + " " + arguments));
    }

    // The stored JSON of one record.
    std::string Stored(const std::string& key) {
        // The exit code is not looked at. A failed show therefore makes a search for a member
        // fail, but would let a check that something is absent pass; pair such a check with one
        // for a member that must be there.
        return Cli("save show --store " + Store() + " " + key).out;
    }
};

TEST_F(AwayCommandTest, TwentyMinutesOfAFreshSaveClearStageOne) {
    // A fresh character (attack 1.5) needs seven blows per stage-1 enemy and one exchange for
    // the kill: 40 exchanges are exactly the five steps of stage 1.
    CliRun run = Cli("away --store " + Store() + " --seconds 1200");
    // ASSERT, because the checks below mean nothing after a failed run. The expected stage follows
    // from 7 + 1 = 8 exchanges per enemy, 8 * 5 = 40 for the stage, which at 1200 s is one
    // exchange every 30 s.
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "away: 1200 s, offline simulation ran\n"
              "stage before: 1 step 1\n"
              "stage after: 2 step 1\n"
              "posted: away #1 silver 150 \"Stage 2 progress while away\"\n"
              "posted: away #2 gem 7 \"Stage 2 progress while away\"\n");

    // Saved: the stage, the inbox and the measured time away.
    const std::string stage = Stored("G_D");
    EXPECT_NE(stage.find("\"nNowStage\":2"), std::string::npos) << stage;
    // Steps count on across stages: five steps of stage 1 plus the first of stage 2 make 6.
    EXPECT_NE(stage.find("\"nTotalStep\":6"), std::string::npos) << stage;
    const std::string shop = Stored("SH_D");
    EXPECT_NE(shop.find("\"nReward\":150"), std::string::npos) << shop;
    // The next free id: the two entries posted above took 1 and 2.
    EXPECT_NE(shop.find("\"NotGameRewardId\":3"), std::string::npos) << shop;
    EXPECT_NE(Stored("C_D").find("\"nOutGameTimeR\":1200"), std::string::npos);
    // Experience of five kills.
    EXPECT_NE(Stored("T_D").find("\"nExp\":10"), std::string::npos);
}

TEST_F(AwayCommandTest, TheNextPlayCollectsTheInboxAndIsRicherByWhatItHeld) {
    ASSERT_EQ(Cli("away --store " + Store() + " --seconds 1200").code, 0);
    // The twin: the same save with the inbox's two entries (150 silver, 7 gems) already
    // collected, so the runs differ only by the collection.
    CliRun exported = Cli("save export --store " + Store());
    ASSERT_EQ(exported.code, 0) << exported.err;
    std::string collected = exported.out;
    const std::string open = "\"bDone\":false";
    // Searching from the start each time still ends, since every replacement removes one match and
    // the new text does not contain the old.
    for (size_t at = collected.find(open); at != std::string::npos; at = collected.find(open)) {
        collected.replace(at, open.size(), "\"bDone\":true");
    }
    ASSERT_NE(collected, exported.out) << "the away posted nothing";
    Write("held", exported.out);
    Write("collected", collected);
    ASSERT_EQ(Cli("save init --store " + Path("twin")).code, 0);
    // The unedited payload is imported back as well, so that both stores have gone through the
    // same import and differ in the bDone flags alone.
    ASSERT_EQ(Cli("save import --store " + Store() + " " + Path("held")).code, 0);
    ASSERT_EQ(Cli("save import --store " + Path("twin") + " " + Path("collected")).code, 0);

    const std::string args = " --seconds 60 --race elf";
    CliRun run = Cli("play --store " + Store() + args);
    CliRun twin = Cli("play --store " + Path("twin") + args);
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(twin.code, 0) << twin.err;
    auto number = [](const std::string& out, const std::string& label) {
        // The leading newline ties the label to the start of a line. The 3 skips that newline, the
        // colon and the space. A missing label gives -1, and if both runs lacked it the check
        // would still fail: -1 against -1 + 150.
        const size_t at = out.find("\n" + label + ": ");
        return at == std::string::npos ? -1.0 : std::stod(out.substr(at + label.size() + 3));
    };
    // Compared with the twin and not with a fixed sum, because the 60 seconds of play may earn
    // silver and gems too.
    EXPECT_EQ(number(run.out, "silver"), number(twin.out, "silver") + 150) << run.out << twin.out;
    EXPECT_EQ(number(run.out, "gems"), number(twin.out, "gems") + 7) << run.out << twin.out;
    const std::string shop = Stored("SH_D");
    EXPECT_EQ(shop.find(open), std::string::npos) << "the inbox is emptied: " << shop;
    // Collected entries stay in the record, only marked done. This also shows that the search
    // above ran on a real record and not on empty output.
    EXPECT_NE(shop.find("\"nReward\":150"), std::string::npos) << shop;
}

TEST_F(AwayCommandTest, UnderTenMinutesRunsNoSimulation) {
    // One second below the 600 s limit.
    CliRun run = Cli("away --store " + Store() + " --seconds 599");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "away: 599 s, no offline simulation (under 600 s)\n"
              "stage before: 1 step 1\n"
              "stage after: 1 step 1\n"
              "posted: nothing\n");
    // The comma after the 1 keeps stages such as 10 or 12 from matching.
    EXPECT_NE(Stored("G_D").find("\"nNowStage\":1,"), std::string::npos);
}

TEST_F(AwayCommandTest, OfflineGoldWithTheTreasureForWholeHours) {
    // Give the save the "NOT_GAME_GOLD" treasure (id 9, 0.2 gold per hour away) through a backup.
    CliRun exported = Cli("save export --store " + Store());
    ASSERT_EQ(exported.code, 0) << exported.err;
    std::string payload = exported.out;
    const std::string empty = "\"arTreasureBuyList\":[]";
    const size_t at = payload.find(empty);
    // Without this stop, replace() would throw on npos if a fresh save no longer had an empty
    // list.
    ASSERT_NE(at, std::string::npos);
    payload.replace(at, empty.size(),
                    "\"arTreasureBuyList\":[{\"nTreasure_id\":9,\"bPickDone\":true}]");
    Write("payload", payload);
    ASSERT_EQ(Cli("save import --store " + Store() + " " + Path("payload")).code, 0);

    // Ten hours and a half: ten whole hours pay, the half hour waits for the next absence.
    CliRun run = Cli("away --store " + Store() + " --seconds 37800");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("posted: away #1 gold 2 \"Income while away\"\n"), std::string::npos)
        << run.out;
    EXPECT_NE(Stored("C_D").find("\"nOutGameTime\":1800"), std::string::npos);
}

TEST_F(AwayCommandTest, BadArgumentsChangeNothing) {
    // Code 2 marks a command line that is refused as written; code 1, below, a well-formed one
    // that could not be carried out.
    EXPECT_EQ(Cli("away --store " + Store()).code, 2);
    EXPECT_EQ(Cli("away --seconds 5").code, 2);
    EXPECT_EQ(Cli("away --store " + Store() + " --seconds -5").code, 2);
    EXPECT_EQ(Cli("away --store " + Store() + " --seconds 12x").code, 2);
    EXPECT_EQ(Cli("away --store " + Store() + " --seconds 99999999999").code, 2);
    CliRun missing = Cli("away --store " + Path("nowhere") + " --seconds 5");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("no store"), std::string::npos);
    // A mistyped path must not leave a new folder behind.
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
    EXPECT_NE(Stored("G_D").find("\"nNowStage\":1,"), std::string::npos);
}

TEST_F(AwayCommandTest, ADamagedStoreIsRefusedAndLeftAsItIs) {
    // Read before the loop, which overwrites the file; the second case is the first half of a real
    // store, as a cut-off write would leave it.
    const std::string whole = Read("store/store.kv");
    for (const std::string& damaged : {std::string("garbage"), whole.substr(0, whole.size() / 2)}) {
        Write("store/store.kv", damaged);
        CliRun run = Cli("away --store " + Store() + " --seconds 1200");
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Read("store/store.kv"), damaged);
        // One entry means store.kv alone: the refused run left no other file beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Store()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(AwayCommandTest, AReturnThatCannotBeWrittenIsNotKeptAndSaysSo) {
    const std::string before = Read("store/store.kv");
    // A disk with no room for a file larger than the store is now: the return's inbox entries
    // cannot be written.
    const uintmax_t room = before.size();
    CliRun run = cli_test::RunCli(cli_test::Words("--config " + Path("config") + " away --store " +
                                                  Store() + " --seconds 1200"),
                                  "", [room] { LimitFileSize(room); });
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cannot write the store file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the return was not kept"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Read("store/store.kv"), before);

    // The same return with room pays once, from the same stage.
    CliRun again = Cli("away --store " + Store() + " --seconds 1200");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("stage before: 1 step 1"), std::string::npos) << again.out;
    // Number 1 again, so the failed run used up no inbox id.
    EXPECT_NE(again.out.find("posted: away #1 silver 150"), std::string::npos) << again.out;
}

TEST_F(AwayCommandTest, AStoreThatTheGameWritesIsRefused) {
    const std::string before = Read("store/store.kv");
    // Must stay in scope until the run is over, as it holds the lock. It lives in the test's own
    // process, hence getpid() in the expected message.
    engine::KeyValueStore game(Store() + "/store.kv");  // the game, running on this store
    // If the lock were not held, the run below would test nothing about refusal.
    ASSERT_TRUE(game.HoldsLock());
    CliRun run = Cli("away --store " + Store() + " --seconds 1200");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("in use by process " + std::to_string(::getpid())), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Read("store/store.kv"), before);
}

}  // namespace
