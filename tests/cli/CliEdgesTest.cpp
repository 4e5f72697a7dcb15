// The command line under the inputs a user gets wrong: init over a game, a recording pointed at
// the wrong file, a replay on the wrong store, scripts that ask for too much.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "CliRun.h"

namespace {

using CliRun = cli_test::CliResult;
namespace fs = std::filesystem;

class CliEdgesTest : public ::testing::Test, protected cli_test::CliFolder {
protected:
    CliEdgesTest() : CliFolder("realmtap-cli-edges") {}
    void SetUp() override {
        Write("config", std::string("assets_dir = ") + REALMTAP_SOURCE_DIR +
                            "/assets\ndevice_language = en\ndevice_country = DE\n");
        ASSERT_EQ(Cli("save init --store " + Path("store")).code, 0);
    }
    CliRun Cli(const std::string& arguments) {
        return cli_test::RunCli(cli_test::Words("--config " + Path("config") + " " + arguments));
    }
    // The store's own files in `folder` (a play also leaves its screenshot there).
    std::size_t FilesIn(const std::string& folder) {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(Path(folder))) {
            count += entry.path().filename().string().rfind("store.kv", 0) == 0;
        }
        return count;
    }
};

TEST_F(CliEdgesTest, InitOverAGameRefusesAndSaysWhatIsThereUnlessForced) {
    ASSERT_EQ(Cli("play --store " + Path("store") + " --seconds 60").code, 0);
    const std::string before = Read("store/store.kv");
    CliRun again = Cli("save init --store " + Path("store"));
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("already holds a game (player \"Player\", stage "), std::string::npos)
        << again.err;
    EXPECT_NE(again.err.find(" UTC); nothing changed"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(Read("store/store.kv"), before);
    EXPECT_EQ(FilesIn("store"), 1u);

    // Forced, a new game starts and the old store is kept whole beside it.
    CliRun forced = Cli("save init --store " + Path("store") + " --force");
    ASSERT_EQ(forced.code, 0) << forced.err;
    EXPECT_NE(forced.out.find("the old one is kept as " + Path("store") + "/store.kv.replaced-"),
              std::string::npos)
        << forced.out;
    EXPECT_EQ(FilesIn("store"), 2u);
    for (const auto& entry : fs::directory_iterator(Path("store"))) {
        if (entry.path().filename().string().rfind("store.kv.replaced-", 0) == 0) {
            EXPECT_EQ(cli_test::ReadWhole(entry.path()), before);
        }
    }
    EXPECT_EQ(Cli("save show --store " + Path("store") + " H_D").out.find("\"Player\""),
              std::string::npos);
    // An empty folder, or a new one, is simply initialised; --force belongs to init alone.
    EXPECT_EQ(Cli("save init --store " + Path("fresh")).code, 0);
    EXPECT_EQ(Cli("save show --store " + Path("store") + " --force").code, 2);
}

TEST_F(CliEdgesTest, ARecordingGoesOnlyWhereItCanBeWrittenAndReplacesOnlyARecording) {
    const std::string play = "play --store " + Path("store") + " --seconds 5 --record ";
    fs::create_directories(Path("folder"));
    fs::create_directories(Path("readonly"));
    ::chmod(Path("readonly").c_str(), 0500);
    Write("notes.txt", "my notes\n");
    fs::create_symlink(Path("notes.txt"), Path("link.txt"));
    const std::string before = Read("store/store.kv");
    struct Case {
        std::string path;
        const char* error;
    };
    const Case cases[] = {
        {Path("store") + "/store.kv", "is inside the store folder"},
        {Path("store") + "/run.txt", "is inside the store folder"},
        {Path("store") + "/../store/x", "is inside the store folder"},
        {Path("folder"), "is not a regular file"},
        {"/dev/null", "is not a regular file"},
        {Path("link.txt"), "is a symbolic link"},
        {Path("notes.txt"), "not a recording; it is kept (--force"},
        {Path("missing/run.txt"), "cannot write the recording"},
        {Path("readonly") + "/run.txt", "cannot write the recording"},
    };
    for (const Case& c : cases) {
        if (c.path.find("readonly") != std::string::npos && ::geteuid() == 0) {
            continue;  // root writes into any folder
        }
        CliRun run = Cli(play + c.path);
        EXPECT_EQ(run.code, 1) << c.path;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.path << " -> " << run.err;
        EXPECT_EQ(run.out, "") << "refused before the run: " << c.path;
    }
    // Three days of five taps a second would make a recording no replay takes.
    CliRun tooLong =
        Cli("play --store " + Path("store") + " --seconds 259200 --record " + Path("long.txt"));
    EXPECT_EQ(tooLong.code, 1);
    EXPECT_NE(tooLong.err.find("more than the 1000000 a replay takes"), std::string::npos)
        << tooLong.err;
    EXPECT_FALSE(fs::exists(Path("long.txt")));
    EXPECT_EQ(Read("store/store.kv"), before);
    EXPECT_EQ(Read("notes.txt"), "my notes\n");
    EXPECT_EQ(FilesIn("store"), 1u);

    // A recording is replaced by the next; another file only when asked to.
    ASSERT_EQ(Cli(play + Path("run.txt")).code, 0);
    CliRun again = Cli(play + Path("run.txt"));
    EXPECT_EQ(again.code, 0) << again.err;
    CliRun forced = Cli(play + Path("notes.txt") + " --force");
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(Read("notes.txt").rfind("# Realmtap input recording", 0), 0u);
    ::chmod(Path("readonly").c_str(), 0700);
}

TEST_F(CliEdgesTest, AReplayRunsOnlyOnTheStoreItWasRecordedFrom) {
    fs::create_directories(Path("copy"));
    fs::copy_file(Path("store/store.kv"), Path("copy/store.kv"));
    ASSERT_EQ(
        Cli("play --store " + Path("store") + " --seconds 30 --record " + Path("run.txt")).code, 0);
    const std::string recording = Read("run.txt");
    EXPECT_NE(recording.find("\nstore "), std::string::npos) << recording.substr(0, 300);

    // The played store is no longer the one the recording started from.
    const std::string played = Read("store/store.kv");
    CliRun refused = Cli("replay " + Path("run.txt") + " --store " + Path("store"));
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("the recording was made on another store"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos);
    EXPECT_EQ(Read("store/store.kv"), played);

    CliRun forced = Cli("replay " + Path("run.txt") + " --store " + Path("store") + " --force");
    EXPECT_EQ(forced.code, 0) << forced.err;

    CliRun same = Cli("replay " + Path("run.txt") + " --store " + Path("copy"));
    ASSERT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(Read("copy/store.kv"), played);

    // A recording from before fingerprints replays as it did, with a warning.
    fs::create_directories(Path("old"));
    fs::copy_file(Path("store/store.kv"), Path("old/store.kv"));
    std::string old = recording;
    const std::size_t at = old.find("\nstore ");
    old.erase(at, old.find('\n', at + 1) - at);
    Write("old.txt", old);
    CliRun warned = Cli("replay " + Path("old.txt") + " --store " + Path("old"));
    EXPECT_EQ(warned.code, 0) << warned.err;
    EXPECT_NE(warned.err.find("replay: warning: the recording names no store"), std::string::npos)
        << warned.err;
}

// Every script the parser takes finishes in bounded time and output: the costly lines are
// counted, a line is short, points are in the design area, and a message quotes a word cut.
TEST_F(CliEdgesTest, ScriptsAskingForTooMuchAreRefusedBeforeAnythingRuns) {
    auto lines = [](const std::string& line, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += line + "\n";
        }
        return text;
    };
    struct Case {
        const char* name;
        std::string script;
        const char* error;
    };
    const Case cases[] = {
        {"saves", lines("at 1 save", 1001), "1001 \"save\" lines; a script may have at most 1000"},
        {"dumps", lines("at 1 dump", 1001), "1001 \"dump\" lines"},
        {"backgrounds", lines("at 1 background\nat 1 foreground", 1001),
         "1001 \"background\" lines"},
        {"long line", "at 1 type \"" + std::string(5000, 'a') + "\"\n",
         "line 1: longer than 4096 bytes"},
        {"huge point", "at 1 tap 1e39 450\n", "line 1: \"tap\" takes a point inside the design"},
        {"point off the area", "at 1 touch-begin 197 700.5\n", "takes a point inside"},
        {"negative point", "at 1 tap -1 450\n", "takes a point inside"},
        {"long word", "at 1 " + std::string(3000, 'x') + "\n",
         "line 1: unknown event \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
    };
    const std::string before = Read("store/store.kv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("bad.txt", c.script);
        CliRun run = Cli("play --store " + Path("store") + " --script " + Path("bad.txt"));
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err.substr(0, 300);
        EXPECT_LT(run.err.size(), 600u);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(Read("store/store.kv"), before);
    // The design area's edges are in it.
    Write("edge.txt", "at 1 tap 0 0\nat 1 tap 394 700\n");
    CliRun edge = Cli("play --store " + Path("store") + " --script " + Path("edge.txt"));
    EXPECT_EQ(edge.code, 0) << edge.err;
}

}  // namespace
