// scripts/play as a player runs it, on a copy of the script with stand-ins for the build, the
// game and the server: one run at a time, and a server log that keeps earlier runs and is
// rotated at its size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "CliRun.h"
#include "helpers/TempDir.h"

namespace {

namespace fs = std::filesystem;

class ScriptsPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ + "/repo/scripts");
        fs::create_directories(root_ + "/repo/build/release");
        fs::create_directories(root_ + "/bin");
        fs::copy_file(std::string(REALMTAP_SOURCE_DIR) + "/scripts/play",
                      root_ + "/repo/scripts/play");
        Executable("repo/scripts/setup", "exit 0\n");
        Executable("bin/cmake", "exit 0\n");
        // The server says where it listens, on a new port every run.
        Executable("repo/build/release/realmtap-server",
                   "n=$(cat " + root_ +
                       "/port 2>/dev/null || echo 4242)\n"
                       "echo $((n + 1)) > " +
                       root_ +
                       "/port\n"
                       "echo \"listening on http://127.0.0.1:$n\"\nexec sleep 60\n");
        // The game runs until the test lets it go.
        Executable("repo/build/release/realmtap", "touch " + root_ +
                                                      "/running\n"
                                                      "for i in $(seq 1 300); do [ -f " +
                                                      root_ +
                                                      "/release ] && exit 0; sleep 0.1; "
                                                      "done\n");
    }

    void Executable(const std::string& name, const std::string& body) {
        std::ofstream(root_ + "/" + name) << "#!/usr/bin/env bash\n" << body;
        fs::permissions(root_ + "/" + name, fs::perms::owner_all);
    }

    // The command line that runs the copy of scripts/play with this test's home.
    std::string Play(const std::string& env = "") const {
        return "cd " + root_ + " && env PATH=" + root_ + "/bin:$PATH HOME=" + root_ +
               "/home XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_STATE_HOME= " + env +
               " bash repo/scripts/play";
    }
    int Run(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool WaitFor(const std::string& file) {
        for (int i = 0; i < 300 && !fs::exists(file); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return fs::exists(file);
    }
    // One whole run that the test lets end at once.
    int PlayOnce(const std::string& env = "") {
        std::ofstream(root_ + "/release");
        return Run(Play(env) + " > " + root_ + "/out 2> " + root_ + "/err");
    }
    std::string Read(const std::string& name) { return cli_test::ReadWhole(root_ + "/" + name); }

    TempDir folder_{"realmtap-scripts-play"};
    std::string root_ = folder_.Path();
    std::string state_ = root_ + "/home/.local/state/realmtap";
    std::string config_ = root_ + "/home/.config/realmtap";
};

TEST_F(ScriptsPlayTest, ASecondRunRefusesBeforeTouchingTheFirstOnesFiles) {
    ASSERT_EQ(Run("( " + Play() + " > " + root_ + "/first.out 2>&1; echo $? > " + root_ +
                  "/first.rc ) &"),
              0);
    ASSERT_TRUE(WaitFor(root_ + "/running")) << Read("first.out");
    const std::string log = Read("home/.local/state/realmtap/server.log");
    const std::string gameConfig = Read("home/.config/realmtap/game.conf");
    ASSERT_NE(gameConfig.find("127.0.0.1:4242"), std::string::npos) << gameConfig;

    EXPECT_EQ(Run(Play() + " > " + root_ + "/second.out 2> " + root_ + "/second.err"), 1);
    EXPECT_NE(Read("second.err").find("another scripts/play is running"), std::string::npos)
        << Read("second.err");
    // No second server was started, and the first run's log and config are as they were.
    EXPECT_EQ(Read("port"), "4243\n");
    EXPECT_EQ(Read("home/.local/state/realmtap/server.log"), log);
    EXPECT_EQ(Read("home/.config/realmtap/game.conf"), gameConfig);

    std::ofstream(root_ + "/release");
    ASSERT_TRUE(WaitFor(root_ + "/first.rc"));
    EXPECT_EQ(Read("first.rc"), "0\n") << Read("first.out");
    // Once the first run is over the next one starts.
    EXPECT_EQ(PlayOnce(), 0) << Read("err");
}

TEST_F(ScriptsPlayTest, TheServerLogIsAppendedToAndRotatedAtItsSize) {
    ASSERT_EQ(PlayOnce(), 0) << Read("err");
    ASSERT_EQ(PlayOnce(), 0) << Read("err");
    const std::string log = Read("home/.local/state/realmtap/server.log");
    EXPECT_NE(log.find("listening on http://127.0.0.1:4242"), std::string::npos) << log;
    EXPECT_NE(log.find("listening on http://127.0.0.1:4243"), std::string::npos) << log;
    // The game is pointed at this run's server, not at an earlier line of the log.
    EXPECT_NE(Read("home/.config/realmtap/game.conf").find("127.0.0.1:4243/game/"),
              std::string::npos);

    // Past the limit the log moves aside (one older log kept) and a new one starts.
    ASSERT_EQ(PlayOnce("REALMTAP_PLAY_LOG_BYTES=10"), 0) << Read("err");
    EXPECT_EQ(Read("home/.local/state/realmtap/server.log.1"), log);
    const std::string fresh = Read("home/.local/state/realmtap/server.log");
    EXPECT_EQ(fresh.find("4242"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("listening on http://127.0.0.1:4244"), std::string::npos) << fresh;
    EXPECT_NE(Read("home/.config/realmtap/game.conf").find("127.0.0.1:4244/game/"),
              std::string::npos);
}

}  // namespace
