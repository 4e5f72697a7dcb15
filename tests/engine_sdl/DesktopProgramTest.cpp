// The desktop program as a player starts it: its version, its data found or refused, and its log
// at the level asked for, on standard error and in the XDG state folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, so a missing output shows up as a failed
// expectation in the test.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a fresh folder that holds the config, the game store, the XDG state and the
// captured output, so no test sees another's log or settings.
class DesktopProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/realmtap-desktop-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        // The temporary stream closes at the end of the statement, so the config is on disk before
        // any program starts.
        std::ofstream(dir_ + "/config") << "device_language = en\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs `program` with `args` in the test's folder, with its own XDG state folder; standard
    // output and error are kept apart.
    int Run(const std::string& program, const std::string& args) {
        // The two variables are set for this one command and replace inherited values. The cd
        // comes first, so a relative program path would be looked up in the test's folder. Nothing
        // is quoted: the shell splits paths and arguments at spaces.
        const std::string command = "cd " + dir_ + " && XDG_STATE_HOME=" + dir_ +
                                    "/state REALMTAP_ASSETS_DIR= " + program + " " + args +
                                    " >" + dir_ + "/out 2>" + dir_ + "/err";
        // Blocks until the program ends, so the arguments must make it finish by itself. The
        // redirections truncate their files, leaving out_ and err_ with the latest run alone.
        const int raw = std::system(command.c_str());
        out_ = ReadWhole(dir_ + "/out");
        err_ = ReadWhole(dir_ + "/err");
        // std::system returns a wait status, not the exit code, so it is unpacked here. -1 stands
        // for a shell that could not be started or did not exit normally.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // Arguments for a run that ends after its screenshot. The store path is the one whose absence
    // the refusal test checks.
    std::string Shot(const std::string& more) {
        return "--config " + dir_ + "/config --store " + dir_ + "/game --screenshot " + dir_ +
               "/shot.png --after 1 " + more;
    }

    std::string dir_, out_, err_;
};

TEST_F(DesktopProgramTest, ItNamesItsVersion) {
    EXPECT_EQ(Run(REALMTAP_APP, "--version"), 0);
    EXPECT_EQ(out_, "realmtap 0.1.0\n");
    EXPECT_EQ(Run(REALMTAP_APP, "--frames 3"), 2);
    // rfind with position 0 can match at the very start only, so this means "begins with"; more
    // text may follow the first line.
    EXPECT_EQ(err_.rfind("realmtap: unknown option \"--frames\"\n", 0), 0u) << err_;
}

TEST_F(DesktopProgramTest, WithoutItsDataItRefusesBeforeOpeningAWindow) {
    fs::create_directories(dir_ + "/prefix/bin");
    std::error_code code;
    // A hard link puts the same binary at a path inside the made-up prefix without copying it.
    // Links cannot cross file systems, so the error goes into `code` and a copy takes over.
    fs::create_hard_link(REALMTAP_APP, dir_ + "/prefix/bin/realmtap", code);
    if (code) {
        fs::copy_file(REALMTAP_APP, dir_ + "/prefix/bin/realmtap");
    }
    EXPECT_EQ(Run(dir_ + "/prefix/bin/realmtap", Shot("")), 1);
    EXPECT_NE(err_.find("no game data found"), std::string::npos) << err_;
    // The folder named is the share directory beside the bin the program was started from, so the
    // search follows the binary's own place.
    EXPECT_NE(err_.find(dir_ + "/prefix/share/realmtap (the install prefix)"), std::string::npos)
        << err_;
    // No store was created, so the refusal came before the game touched its saved data.
    EXPECT_FALSE(fs::exists(dir_ + "/game"));
}

TEST_F(DesktopProgramTest, TheLogShowsWarningsUnlessVerboseAndGoesToTheStateFolder) {
    ASSERT_EQ(Run(REALMTAP_APP, Shot("")), 0) << err_;
    EXPECT_EQ(err_.find("DesktopWindow:"), std::string::npos) << err_;
    const std::string log = dir_ + "/state/realmtap/realmtap.log";
    ASSERT_TRUE(fs::exists(log));
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    // The mask drops the file type bits. What is left must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(Run(REALMTAP_APP, Shot("--verbose")), 0) << err_;
    EXPECT_NE(err_.find("DesktopWindow:"), std::string::npos) << err_;
    EXPECT_NE(ReadWhole(log).find("DesktopWindow:"), std::string::npos);

    // Appending keeps the language line. This run has no --verbose, so the config alone must bring
    // the window lines back.
    std::ofstream(dir_ + "/config", std::ios::app) << "log_level = info\n";
    ASSERT_EQ(Run(REALMTAP_APP, Shot("")), 0) << err_;
    EXPECT_NE(err_.find("DesktopWindow:"), std::string::npos) << err_;
    // The earlier valid level is still in the file; the unknown word after it must still stop the
    // program, with the same exit code 2 as an unknown option.
    std::ofstream(dir_ + "/config", std::ios::app) << "log_level = chatty\n";
    EXPECT_EQ(Run(REALMTAP_APP, Shot("")), 2);
    EXPECT_NE(err_.find("log_level"), std::string::npos) << err_;
}

}  // namespace
