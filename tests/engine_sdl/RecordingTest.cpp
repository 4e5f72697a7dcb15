// A session of the desktop program recorded with --record and replayed headless by realmtap-cli
// reaches the same saved game.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int RunCommand(const std::string& command, std::string& output) {
    char out[] = "/tmp/realmtap-record-out-XXXXXX";
    const int fd = ::mkstemp(out);
    ::close(fd);
    const int raw = std::system((command + " >" + out + " 2>&1").c_str());
    output = ReadWhole(out);
    ::unlink(out);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/realmtap-recording-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        std::ofstream(dir_ + "/config") << "assets_dir = " << REALMTAP_SOURCE_DIR
                                        << "/assets\ndevice_language = en\ndevice_country = US\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Cli(const std::string& args) const {
        return std::string(REALMTAP_CLI) + " --config " + dir_ + "/config " + args;
    }
    std::string dir_;
};

TEST_F(RecordingTest, ADesktopSessionReplaysHeadlessToTheSameStore) {
    std::string output;
    ASSERT_EQ(RunCommand(Cli("save init --store " + dir_ + "/desktop"), output), 0) << output;
    std::filesystem::create_directories(dir_ + "/replayed");
    std::filesystem::copy_file(dir_ + "/desktop/store.kv", dir_ + "/replayed/store.kv");

    // Five seconds of the intro, then the program captures the screen and closes.
    const std::string record = dir_ + "/session.txt";
    ASSERT_EQ(
        RunCommand(std::string(REALMTAP_APP) + " --config " + dir_ + "/config --store " + dir_ +
                       "/desktop --screenshot " + dir_ + "/shot.png --after 5 --record " + record,
                   output),
        0)
        << output;
    const std::string script = ReadWhole(record);
    EXPECT_NE(script.find("\nseed "), std::string::npos) << script;
    EXPECT_NE(script.find("\nclock "), std::string::npos);
    EXPECT_NE(script.find("\nstart launch\n"), std::string::npos);
    // Closing the window is the last event: the application goes to the background.
    const std::string last = script.substr(script.rfind("\nat ") + 1);
    EXPECT_EQ(last.substr(last.find(' ', 3) + 1), "background\n") << script;

    ASSERT_EQ(RunCommand(Cli("replay " + record + " --store " + dir_ + "/replayed"), output), 0)
        << output;
    const std::string desktop = ReadWhole(dir_ + "/desktop/store.kv");
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(ReadWhole(dir_ + "/replayed/store.kv"), desktop) << script;
}

}  // namespace
