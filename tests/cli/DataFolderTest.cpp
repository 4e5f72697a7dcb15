// The tool run as an installed program is: from any working folder, its data found beside it or
// under its prefix, refusing to run (and to save text keys) when there is none; its version, its
// options and its log at the levels a user meets.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "CliRun.h"

namespace {

namespace fs = std::filesystem;

// A copy of the built tool in PREFIX/bin of a folder of its own, run from another folder.
class InstalledCliTest : public ::testing::Test, protected cli_test::CliFolder {
protected:
    // A hard link gives the tool a path of its own under prefix/bin without copying its bytes.
    // Links cannot cross file systems, so the error_code overload keeps that failure from throwing
    // and a plain copy is made instead.
    InstalledCliTest() : CliFolder("realmtap-installed") {
        fs::create_directories(Path("prefix/bin"));
        fs::create_directories(Path("elsewhere"));
        std::error_code code;
        fs::create_hard_link(REALMTAP_CLI, Program(), code);
        if (code) {
            fs::copy_file(REALMTAP_CLI, Program());
        }
    }

    std::string Program() const { return Path("prefix/bin/realmtap-cli"); }
    // Puts the data where the installed tool looks under its prefix, as a link to the source
    // tree's assets. It is a separate step, so a test can also run the tool with no data at all.
    // Calling it twice in one test throws, because the link already exists.
    void InstallData() const {
        fs::create_directories(Path("prefix/share"));
        fs::create_directory_symlink(std::string(REALMTAP_SOURCE_DIR) + "/assets",
                                     Path("prefix/share/realmtap"));
    }

    // Everything in the lambda happens in the child between fork and exec, so the test process
    // keeps its own folder and environment. Relative names in `arguments`, such as "--store game",
    // therefore land in "elsewhere".
    cli_test::CliResult Run(const std::string& arguments, const std::string& dataVariable = "") {
        const std::string folder = Path("elsewhere");
        return cli_test::RunProgramFrom(Program(), cli_test::Words(arguments), "/dev/null", [&] {
            if (chdir(folder.c_str()) != 0) {
                _exit(126);
            }
            // A value inherited from the machine running the suite would act as an override, so it
            // goes before the test's own is set.
            unsetenv("REALMTAP_ASSETS_DIR");
            if (!dataVariable.empty()) {
                setenv("REALMTAP_ASSETS_DIR", dataVariable.c_str(), 1);
            }
            // The tests compare English texts.
            setenv("LANG", "en_US.UTF-8", 1);
        });
    }
};

// The store "game" does not exist either, yet the message has to be about the data.
TEST_F(InstalledCliTest, WithoutDataItRefusesAndSaysWhereItLooked) {
    for (const char* command : {"save init --store game", "away --store game --seconds 60",
                                "play --store game --seconds 1"}) {
        auto run = Run(command);
        EXPECT_EQ(run.code, 1) << command;
        EXPECT_NE(run.err.find("no game data found"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(Path("prefix/bin/assets") + " (beside the program)"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(Path("prefix/share/realmtap") + " (the install prefix)"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(Path("elsewhere/game"))) << command << ": nothing written";
    }
    // Numbers and sealing need no data.
    EXPECT_EQ(Run("notation 1500").out, "1.5A\n");
}

// The same gift is checked twice, in what the command prints and in the SH_D record read back, so
// a key saved in place of its text would show up.
TEST_F(InstalledCliTest, UnderItsPrefixItFindsItsDataAndSavesTextsNotKeys) {
    InstallData();
    ASSERT_EQ(Run("save init --store game").code, 0);
    auto away = Run("away --store game --seconds 1200");
    ASSERT_EQ(away.code, 0) << away.err;
    EXPECT_NE(away.out.find("posted: away #1 silver 150 \"Stage 2 progress while away\""),
              std::string::npos)
        << away.out;
    const std::string inbox = Run("save show --store game SH_D").out;
    EXPECT_NE(inbox.find("Stage 2 progress while away"), std::string::npos) << inbox;
    EXPECT_EQ(inbox.find("reward_stage"), std::string::npos) << inbox;
}

TEST_F(InstalledCliTest, AnOverrideIsTheOnlyPlaceLooked) {
    InstallData();
    // A wrong override is an error, not a reason to take the prefix's data.
    Write("wrong.conf", "assets_dir = " + Path("nowhere") + "\n");
    // Both runs finish before the loop body starts: one names the missing folder in a config file,
    // the other in the environment variable.
    for (auto run : {Run("--config " + Path("wrong.conf") + " away --store game --seconds 1"),
                     Run("away --store game --seconds 1", Path("nowhere"))}) {
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(Path("nowhere")), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("install prefix"), std::string::npos) << run.err;
    }
    // Renaming moves the link and leaves the assets it points to alone. The prefix is now empty,
    // so only the override can lead to the data.
    fs::rename(Path("prefix/share/realmtap"), Path("data"));
    EXPECT_EQ(Run("save init --store game", Path("data")).code, 0);
}

TEST_F(InstalledCliTest, ItNamesItsVersionAndAnyUnknownOption) {
    EXPECT_EQ(Run("--version").out, "realmtap-cli 0.1.0\n");
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"--bogus", "realmtap-cli: unknown option --bogus\n"},
        {"play --store game --seconds 1 --speed 3", "realmtap-cli play: unknown option --speed\n"},
        {"away --store game --seconds 1 --force", "realmtap-cli away: unknown option --force\n"},
        {"seal --pass-file p --armour", "realmtap-cli seal: unknown option --armour\n"},
    };
    // No data is installed yet, so exit code 2 rather than 1 shows that options are checked before
    // data is looked for. Only the start of the error output is compared; more may follow it.
    for (const auto& [arguments, message] : refused) {
        auto run = Run(arguments);
        EXPECT_EQ(run.code, 2) << arguments;
        EXPECT_EQ(run.err.substr(0, message.size()), message) << run.err;
    }
    // A value that looks like an option is still the option's value.
    InstallData();
    EXPECT_EQ(Run("save init --store --odd-name").code, 0);
    EXPECT_TRUE(fs::exists(Path("elsewhere/--odd-name/store.kv")));
    auto help = Run("play --help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: realmtap-cli play --store DIR", 0), 0u) << help.out;
}

// The sealed text goes from the first run's output into the second run's input, and the two differ
// only in their pass phrase file. Exit code 3 keeps this case apart from 1 for missing data and 2
// for bad usage.
TEST_F(InstalledCliTest, AWrongPassPhraseGetsItsOneMessage) {
    Write("pass", "right\n");
    Write("other", "wrong\n");
    auto sealed = cli_test::RunCli(cli_test::Words("seal --pass-file " + Path("pass")), "text");
    ASSERT_EQ(sealed.code, 0);
    auto opened =
        cli_test::RunCli(cli_test::Words("open --pass-file " + Path("other")), sealed.out);
    EXPECT_EQ(opened.code, 3);
    EXPECT_EQ(opened.err,
              "realmtap-cli open: the tag does not match (wrong pass phrase or altered message)\n");
}

}  // namespace
