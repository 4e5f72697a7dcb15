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

// A recording that cannot be written is refused before the session when that is known then, and
// makes the program fail (not exit 0) when it turns out only at the end.
TEST_F(RecordingTest, ARecordingThatCannotBeWrittenIsRefusedOrFailsTheProgram) {
    std::string output;
    ASSERT_EQ(RunCommand(Cli("save init --store " + dir_ + "/desktop"), output), 0) << output;
    const std::string before = ReadWhole(dir_ + "/desktop/store.kv");
    const std::string app = std::string(REALMTAP_APP) + " --config " + dir_ + "/config --store " +
                            dir_ + "/desktop --screenshot " + dir_ + "/shot.png --after 4 ";

    EXPECT_EQ(RunCommand(app + "--record " + dir_ + "/desktop/store.kv", output), 2) << output;
    EXPECT_NE(output.find("is inside the store folder"), std::string::npos) << output;
    EXPECT_EQ(ReadWhole(dir_ + "/desktop/store.kv"), before);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/shot.png")) << "no session ran";

    // The path is taken by a folder while the session runs: the recording is not written.
    const std::string record = dir_ + "/session.txt";
    const std::string lock = dir_ + "/desktop/store.kv.lock";
    EXPECT_EQ(
        RunCommand("{ " + app + "--record " + record + " & pid=$!; " +
                       "for i in $(seq 1 100); do [ -e " + lock +
                       " ] && break; sleep 0.1; done; sleep 1; mkdir " + record + "; wait $pid; }",
                   output),
        1)
        << output;
    EXPECT_NE(output.find("the recording could not be written"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::is_directory(record));
}

}  // namespace
