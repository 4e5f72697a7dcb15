/*
 * Plays the game through the command-line tool for stretches of game time and checks both the
 * summary it prints and the store it leaves behind. The fixture gives each test a folder with a
 * config and a freshly initialised store, and the tests run play, replay and save show on it as
 * separate processes, so state passes between runs only through files. Some tests copy the store
 * first, to start two runs from the same state. The refusal tests compare the store's bytes before
 * and after instead.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CliRun.h"
#include "helpers/TempDir.h"

namespace {

using CliRun = cli_test::CliResult;

class PlayCommandTest : public ::testing::Test, protected cli_test::CliFolder {
protected:
    PlayCommandTest() : CliFolder("realmtap-play") {}
    void SetUp() override {
        // The country matters: the first test expects consent to have been recorded for a player
        // in DE.
        Write("config", std::string("assets_dir = ") + REALMTAP_SOURCE_DIR +
                            "/assets\ndevice_language = en\ndevice_country = DE\n");
        // A failed assertion here ends the test before its body runs, so the tests can count on a
        // valid store.
        ASSERT_EQ(Cli("save init --store " + Path("store")).code, 0);
    }

    // A copy of the store folder `from` as `to`.
    void Copy(const std::string& from, const std::string& to) {
        // copy_file throws when the target file exists, so a caller that reuses a name must remove
        // the old copy first.
        std::filesystem::create_directories(Path(to));
        std::filesystem::copy_file(Path(from) + "/store.kv", Path(to) + "/store.kv");
    }
    // The global --config option goes before the command. The whole line is split at spaces, so no
    // argument can contain one.
    CliRun Cli(const std::string& arguments) {
        return cli_test::RunCli(cli_test::Words("--config " + Path("config") + " " + arguments));
    }
    std::string Stored(const std::string& store, const std::string& key) {
        return Cli("save show --store " + Path(store) + " " + key).out;
    }
    // The number after "label: " in the command's output, or -1.
    static int Number(const std::string& out, const std::string& label) {
        // Takes the first match and skips the label with its colon and space. stoi stops at the
        // first character that is not a digit: "stage before: 1 step 1" gives 1.
        const size_t at = out.find(label + ": ");
        return at == std::string::npos ? -1 : std::stoi(out.substr(at + label.size() + 2));
    }
};

// Two runs on one store: the first has to pass the title and create the player, the second has to
// carry on from what the first saved.
TEST_F(PlayCommandTest, ANewPlayerTakesTheWayInAndPlaysOnASaveInitStore) {
    CliRun run = Cli("play --store " + Path("store") + " --seconds 90 --race elf");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("started at launch"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("new player: took the way in through the title"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("stage before: 1 step 1"), std::string::npos) << run.out;
    // Lower bounds are used for progress, so changes to the game's balance do not break the test
    // as long as the player still advances.
    EXPECT_GE(Number(run.out, "stage after"), 2) << run.out;
    EXPECT_GT(Number(run.out, "kills"), 5) << run.out;
    EXPECT_EQ(Number(run.out, "deaths"), 0) << run.out;
    for (const char* line : {"silver: ", "gems: ", "wall time: ", "game/wall: "}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
    }

    // Reads the saved record rather than the printed summary: the name typed on the way in, the
    // race chosen with --race elf (stored as 2) and the consent.
    const std::string settings = Stored("store", "H_D");
    EXPECT_NE(settings.find("\"strUserName\":\"Player\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"nChrType\":2"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"nCateDone\":true"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"bGDPR_P\":true"), std::string::npos) << "consent given in DE";

    // The next run is a returning player's: straight into the play scene where the last ended.
    const int stage = Number(run.out, "stage after");
    // No --race is given here, since the player already exists.
    CliRun again = Cli("play --store " + Path("store") + " --seconds 30");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("started at the play scene"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("new player"), std::string::npos);
    EXPECT_EQ(Number(again.out, "stage before"), stage) << again.out;
}

TEST_F(PlayCommandTest, TheSameStoreSeedAndArgumentsGiveTheSameStoreByteForByte) {
    // The twin is copied before either run, so both start from identical bytes.
    Copy("store", "twin");
    const std::string args = " --seconds 45 --taps-per-second 7 --seed 42 --race demon";
    ASSERT_EQ(Cli("play --store " + Path("store") + args).code, 0);
    ASSERT_EQ(Cli("play --store " + Path("twin") + args).code, 0);
    const std::string a = Read("store/store.kv"), b = Read("twin/store.kv");
    // Reading a missing file gives an empty string, so without this check two absent stores would
    // pass as equal.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST_F(PlayCommandTest, ARecordedPlayThroughTheTitleReplaysToTheSameStore) {
    // The copy has to be taken before the recorded run changes the store, because a replay gives
    // the same result only from the same starting state.
    Copy("store", "replayed");
    CliRun run = Cli("play --store " + Path("store") +
                     " --seconds 150 --seed 3 --race human --record " + Path("run.txt"));
    ASSERT_EQ(run.code, 0) << run.err;
    // Makes sure the recording covers real progress; a run stuck on the title would replay equally
    // well and prove little.
    ASSERT_GE(Number(run.out, "stage after"), 3) << "a few stages: " << run.out;
    const std::string recording = Read("run.txt");
    // The recording carries the seed, the starting point, the typed name and the closing event at
    // 150 s. That is why the replay below is given no --seed, --seconds or --race.
    EXPECT_NE(recording.find("seed 3\n"), std::string::npos) << recording.substr(0, 300);
    EXPECT_NE(recording.find("start launch\n"), std::string::npos);
    EXPECT_NE(recording.find(" type \"Player\"\n"), std::string::npos);
    EXPECT_NE(recording.find("at 150 background\n"), std::string::npos);

    CliRun replay = Cli("replay " + Path("run.txt") + " --store " + Path("replayed"));
    ASSERT_EQ(replay.code, 0) << replay.err;
    // The printed numbers are compared before the bytes, so a replay that drifts shows where it
    // differs in a readable form.
    EXPECT_EQ(Number(replay.out, "stage after"), Number(run.out, "stage after"));
    EXPECT_EQ(Number(replay.out, "kills"), Number(run.out, "kills"));
    EXPECT_EQ(Read("replayed/store.kv"), Read("store/store.kv"));
}

TEST_F(PlayCommandTest, AScriptStartsAtLaunchOrInPlayAndDumpsTheScene) {
    Write("look.txt",
          "# look around\n"
          "at 0.5 dump\n"
          "at 3 back\n"
          "at 4 save\n");
    // Without --seconds the run ends at the script's last event, here the save at 4 s, which is
    // where the 4.000 game seconds below come from. That is too short to get past the title.
    CliRun run = Cli("play --store " + Path("store") + " --script " + Path("look.txt"));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("dump at 0.500 s\nScene"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Intro"), std::string::npos);
    EXPECT_NE(run.out.find("play: 4.000 game seconds"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("new player: still on the way in"), std::string::npos);

    Write("play.txt", "at 1 tap 197 450\nat 2 dump\n");
    // --start play puts a player who never finished the way in straight into the play scene, and
    // --seconds 3 runs on past the last event at 2 s.
    run = Cli("play --store " + Path("store") + " --script " + Path("play.txt") +
              " --start play --seconds 3");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("started at the play scene"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  Game "), std::string::npos) << run.out;
}

TEST_F(PlayCommandTest, AScriptReachesEveryDeckTabTheAchievementsAndTheInbox) {
    // A returning player in the play scene; each row taps at design points (the tab bar at
    // y 32, x 46 + 78 (n - 1); the achievements button on the right edge; the shop's video row
    // "Rewards" button; the inbox's own tab buttons) and finds its screen's nodes in the dump.
    ASSERT_EQ(Cli("play --store " + Path("store") + " --seconds 20 --race elf").code, 0);
    const struct {
        const char* screen;
        const char* taps;
        std::vector<std::string> nodes;
        const char* absent = nullptr;  // a node of a neighbouring screen that must be gone
    } screens[] = {
        {"info tab", "at 1 tap 46 32\n", {"image=\"level_gage.png\"", "text=\"UP!\""}},
        {"companion tab", "at 1 tap 124 32\n", {"CompanionTab ", "text=\"Allies\""}},
        {"battle tab", "at 1 tap 202 32\n", {"Sprite tag=19 ", "image=\"popup_2.png\""}},
        {"treasure tab", "at 1 tap 280 32\n", {"TreasureTab ", "text=\"Dictionary\"", "/17\""}},
        {"shop tab",
         "at 1 tap 358 32\n",
         {"ShopTab ", "text=\"Video reward\"", "text=\"Invite friends\""}},
        {"achievements", "at 1 tap 377 547\n", {"Achievements tag=17 "}},
        {"inbox, ladder tab",
         "at 1 tap 358 32\nat 2 tap 250 209\n",
         {"RewardList tag=15 ", "text=\"Rewards\""}},
        {"inbox, away tab",
         "at 1 tap 358 32\nat 2 tap 250 209\nat 2.5 tap 197 490\n",
         {"RewardList tag=15 ", "text=\"Earned while you were away\"",
          "text=\"The latest 20 are kept\""}},
        {"inbox, gift tab",
         "at 1 tap 358 32\nat 2 tap 250 209\nat 2.5 tap 277 490\n",
         {"RewardList tag=15 ", "text=\"The latest 20 are kept\""},
         "text=\"Earned while you were away\""},
    };
    // Each row gets a fresh copy of the store, so gifts or settings touched by one row cannot
    // change what the next one sees.
    for (const auto& row : screens) {
        SCOPED_TRACE(row.screen);
        Copy("store", "run");
        // The dump at 3 s comes after the latest tap in the table, at 2.5 s, which leaves the
        // screen time to change.
        Write("look.txt", std::string(row.taps) + "at 3 dump\n");
        // With --taps-per-second 0 the script's taps are the only ones, so no automatic tap can
        // press something on the screen being checked.
        CliRun run = Cli("play --store " + Path("run") + " --script " + Path("look.txt") +
                         " --start play --taps-per-second 0");
        // Removed before the assertions so that the next row's Copy finds no file in its way.
        std::filesystem::remove_all(Path("run"));
        ASSERT_EQ(run.code, 0) << run.err;
        const size_t dump = run.out.find("dump at 3.000 s\n");
        ASSERT_NE(dump, std::string::npos) << run.out;
        // Searching starts at the dump, so a match in the text printed earlier does not count.
        const std::string tree = run.out.substr(dump);
        for (const std::string& node : row.nodes) {
            EXPECT_NE(tree.find(node), std::string::npos) << node << " in\n" << tree;
        }
        // The away and gift tabs both show "The latest 20 are kept", so only the missing away
        // heading proves that the gift tab is open.
        if (row.absent != nullptr) {
            EXPECT_EQ(tree.find(row.absent), std::string::npos) << row.absent;
        }
    }
}

TEST_F(PlayCommandTest, ABadScriptLineIsRefusedWithItsNumberBeforeAnythingRuns) {
    const std::string before = Read("store/store.kv");
    struct Case {
        const char* script;
        const char* error;
    };
    for (const Case& c :
         {Case{"at 1 tap 10 20\n# fine\nat 2 jump\n", ": line 3: unknown event \"jump\""},
          Case{"at 1 tap 10\n", ": line 1: \"tap\" takes a point"},
          Case{"at 2 back\nat 1 back\n", ": line 2: the time 1 is before"},
          // A script that never ends in practice keeps the tool from running for years.
          Case{"at 1 back\nat 1e300 dump\n", ": the script runs past 2592000 s"}}) {
        Write("bad.txt", c.script);
        CliRun run =
            Cli("play --store " + Path("store") + " --seconds 5 --script " + Path("bad.txt"));
        EXPECT_EQ(run.code, 2) << c.script;
        // Finding the text at position 0 means the error output starts with the command, the
        // script's path and the reason.
        EXPECT_EQ(run.err.rfind("play: " + Path("bad.txt") + c.error, 0), 0u) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        // replay has to refuse the same scripts for the same reasons, so both commands are held to
        // one set of script rules.
        CliRun replay = Cli("replay " + Path("bad.txt") + " --store " + Path("store"));
        EXPECT_EQ(replay.code, 2);
        EXPECT_NE(replay.err.find(std::string("bad.txt") + c.error), std::string::npos)
            << replay.err;
    }
    EXPECT_EQ(Read("store/store.kv"), before) << "nothing ran";
}

TEST_F(PlayCommandTest, UsageErrorsChangeNothing) {
    const std::string before = Read("store/store.kv");
    const std::string store = " --store " + Path("store");
    struct Case {
        std::string args;
        const char* error;
    };
    // Each row breaks one rule. In the last one the arguments are well formed and only the store
    // is missing, so the exit code is just required not to be 0.
    for (const Case& c :
         {Case{"play" + store, "usage: play"}, Case{"play --seconds 5", "usage: play"},
          Case{"play" + store + " --seconds -1", "--seconds takes"},
          Case{"play" + store + " --seconds 5 --race orc", "--race is"},
          Case{"play" + store + " --seconds 5 --taps-per-second 99", "--taps"},
          Case{"play" + store + " --seconds 5 --seed 1.5", "--seed takes"},
          Case{"play" + store + " --seconds 5 --start title", "--start is"},
          Case{"play" + store + " --seconds 5 --script " + Path("none.txt"), "no such script file"},
          Case{"play" + store + " --seconds 5 --force", "usage: play"},
          Case{"replay" + store, "usage: replay"},
          Case{"play --store " + Path("nowhere") + " --seconds 5", "no store in"}}) {
        CliRun run = Cli(c.args);
        EXPECT_NE(run.code, 0) << c.args;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.args << " -> " << run.err;
    }
    EXPECT_EQ(Read("store/store.kv"), before);
}

}  // namespace
