// The desktop program run as a player (or a bug report) would run it.
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The outcome of one run; status stays -1 when the command did not exit normally.
struct Result {
    int status = -1;
    std::string output;
};

// Runs the program (a copy of it when `program` is given) with `args` and `env` assignments in
// front, capturing stdout and stderr.
Result RunProgram(const std::string& args, const std::string& env = "",
                  const std::string& program = REALMTAP_APP) {
    // mkstemp replaces the X's in place, so this has to be a writable array and not a string
    // literal.
    char out[] = "/tmp/realmtap-run-XXXXXX";
    int fd = ::mkstemp(out);
    ::close(fd);
    // `env` stands in front of the program, so it can hold assignments such as HOME=... or a whole
    // prefix command such as "env -u DISPLAY". The shell splits the line at spaces and nothing is
    // quoted, so paths and values passed in must not contain any.
    std::string command = env + " " + program + " " + args + " >" + out + " 2>&1";
    int raw = std::system(command.c_str());
    Result result;
    // system() returns a wait status, not an exit code; the code can be read from it only after a
    // normal exit.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    ::unlink(out);
    return result;
}

// Gives each test a new folder for its store, pictures and logs, and removes it with all its
// contents afterwards.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/realmtap-program-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

}  // namespace

TEST_F(ProgramTest, AScreenshotOnAFreshStoreCapturesTheFirstScene) {
    const std::string shot = dir_ + "/first.png";
    const std::string store = dir_ + "/store";
    Result run = RunProgram("--store " + store + " --screenshot " + shot + " --after 1.5");
    ASSERT_EQ(run.status, 0) << run.output;
    SDL_Surface* picture = IMG_Load(shot.c_str());
    ASSERT_NE(picture, nullptr) << run.output;
    EXPECT_EQ(picture->w, 394);
    EXPECT_EQ(picture->h, 700);
    // Something was drawn: the first scene is not an empty black screen.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
    int lit = 0;
    // Looks at every seventh pixel: 394 x 700 is 275800 pixels, so 39400 are sampled and more than
    // 1000 of them must be lit. The flat index works because rows of four-byte pixels need no
    // padding here.
    for (int i = 0; i < argb->w * argb->h; i += 7) {
        Uint32 p = static_cast<Uint32*>(argb->pixels)[i];
        // The mask drops the alpha byte, as an opaque black pixel would otherwise count as lit.
        lit += (p & 0xFFFFFF) != 0;
    }
    EXPECT_GT(lit, 1000);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(picture);
    // The fresh store was written: the game saved on its way out.
    EXPECT_TRUE(std::filesystem::is_regular_file(store + "/store.kv"));
}

TEST_F(ProgramTest, WithoutADisplayItFailsWithAClearMessage) {
    // `env -u` takes both variables away from the child only; the test's own environment stays as
    // it is.
    Result run = RunProgram("--store " + dir_ + "/store", "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("realmtap: cannot open a display"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("needs a graphical display"), std::string::npos);
}

TEST_F(ProgramTest, ASaveThatAnotherProcessWritesIsRefused) {
    // Another program writing the save holds the lock beside it (as realmtap-cli away does).
    const std::string store = dir_ + "/store";
    std::filesystem::create_directories(store);
    // The lock belongs to this open file description, so the program, which opens the file for
    // itself, runs into it even though it is a child of this process. The descriptor has to stay
    // open until the run has ended.
    const int lock = ::open((store + "/store.kv.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // The holder's process id goes into the lock file, and the refusal is expected to name that
    // same id.
    const std::string pid = std::to_string(::getpid()) + "\n";
    ASSERT_EQ(::write(lock, pid.data(), pid.size()), static_cast<ssize_t>(pid.size()));
    Result run = RunProgram("--store " + store + " --screenshot " + dir_ + "/shot.png");
    ::close(lock);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("in use by process " + std::to_string(::getpid())), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("close the other realmtap"), std::string::npos) << run.output;
    // The refusal must come before anything is saved, so no store file may appear beside the lock.
    EXPECT_FALSE(std::filesystem::exists(store + "/store.kv"));
}

TEST_F(ProgramTest, HelpVersionAndBadOptions) {
    Result help = RunProgram("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--screenshot FILE"), std::string::npos);
    EXPECT_NE(help.output.find("Escape or Backspace"), std::string::npos);
    Result version = RunProgram("--version");
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the very start, so this checks a prefix.
    EXPECT_EQ(version.output.rfind("realmtap ", 0), 0u);
    struct Case {
        const char* args;
        const char* message;
    };
    // Mistakes on the command line end with status 2, unlike the missing configuration file below,
    // which ends with 1. "--store" stands last without a value, and "-1" shows that a number can
    // be well formed and still be refused.
    for (const Case& c : {Case{"--bogus", "unknown option"}, Case{"--store", "needs a value"},
                          Case{"--after soon", "bad value"}, Case{"--after -1", "bad value"}}) {
        Result bad = RunProgram(c.args);
        EXPECT_EQ(bad.status, 2) << c.args;
        EXPECT_NE(bad.output.find(c.message), std::string::npos) << bad.output;
    }
    Result config = RunProgram("--config " + dir_ + "/none.conf --store " + dir_);
    EXPECT_EQ(config.status, 1);
    EXPECT_NE(config.output.find("none.conf"), std::string::npos) << config.output;
}

TEST_F(ProgramTest, WithoutAStoreOptionTheGameIsSavedInTheXdgDataFolder) {
    struct Case {
        std::string env;
        std::string expected;
    };
    // Each case has its own folder under dir_, so a store left by an earlier case cannot satisfy a
    // later one.
    const Case cases[] = {
        {"XDG_DATA_HOME=" + dir_ + "/xdg", dir_ + "/xdg/realmtap/store.kv"},
        {"env -u XDG_DATA_HOME HOME=" + dir_ + "/home",
         dir_ + "/home/.local/share/realmtap/store.kv"},
        // A relative XDG_DATA_HOME is not a valid one: the home fallback applies.
        {"XDG_DATA_HOME=relative HOME=" + dir_ + "/rel",
         dir_ + "/rel/.local/share/realmtap/store.kv"},
    };
    for (const Case& c : cases) {
        // No --store is given here, so the environment alone decides where the game is saved.
        Result run = RunProgram("--screenshot " + dir_ + "/shot.png --after 0.2", c.env);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(std::filesystem::is_regular_file(c.expected)) << c.env;
    }
}

TEST_F(ProgramTest, AQuitRequestSavesAndEndsTheGame) {
    // SDL turns SIGTERM into the same quit event as closing the window. The store file's time
    // is taken while the game runs and after it ended: the quit saved the game once more.
    const std::string store = dir_ + "/store";
    const std::string kv = store + "/store.kv";
    const std::string out = dir_ + "/out.txt";
    // The shell starts the program in the background, gives it four seconds, notes the store's
    // modification time, sends SIGTERM and waits. The exit status is kept in a variable because
    // the second stat would overwrite $?. The format %.9Y prints the time with nine decimals, so
    // two saves within the same second still differ.
    std::string command = std::string(REALMTAP_APP) + " --store " + store + " >" + out +
                          " 2>&1 & pid=$!; sleep 4; stat -c %.9Y " + kv + " >" + dir_ +
                          "/before; kill -TERM $pid; wait $pid; status=$?; stat -c %.9Y " + kv +
                          " >" + dir_ + "/after; exit $status";
    int raw = std::system(command.c_str());
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    ASSERT_TRUE(WIFEXITED(raw)) << read(out);
    EXPECT_EQ(WEXITSTATUS(raw), 0) << read(out);
    const std::string before = read(dir_ + "/before"), after = read(dir_ + "/after");
    // An empty text means that stat found no store file while the game ran. Stopping here also
    // keeps std::stod from throwing on it.
    ASSERT_FALSE(before.empty()) << read(out);
    EXPECT_GT(std::stod(after), std::stod(before)) << "saved on the way out";
}

TEST_F(ProgramTest, WithoutItsDataItRefusesBeforeOpeningAWindow) {
    // The program is placed in a bin folder of a made-up prefix that has no share folder. The
    // message checked below names prefix/share/realmtap, so the search goes by where this copy
    // lies.
    const std::string copy = dir_ + "/prefix/bin/realmtap";
    std::filesystem::create_directories(dir_ + "/prefix/bin");
    std::error_code code;
    // A hard link cannot cross file systems, for instance when /tmp is a mount of its own; then
    // the file is copied instead.
    std::filesystem::create_hard_link(REALMTAP_APP, copy, code);
    if (code) {
        std::filesystem::copy_file(REALMTAP_APP, copy);
    }
    Result run = RunProgram("--store " + dir_ + "/game", "REALMTAP_ASSETS_DIR=", copy);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("no game data found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(dir_ + "/prefix/share/realmtap (the install prefix)"),
              std::string::npos)
        << run.output;
    // The refusal comes before the store folder is created.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/game"));
}

// A player sees warnings and errors; every step with --verbose or log_level = info. The log also
// goes to the XDG state folder, for the player alone.
TEST_F(ProgramTest, TheLogShowsWarningsUnlessVerboseAndGoesToTheStateFolder) {
    // The runs below share this file and lines are only appended to it, so their order matters:
    // the quiet and the --verbose run must come before log_level is set.
    std::ofstream(dir_ + "/config") << "device_language = en\n";
    const std::string shot = "--config " + dir_ + "/config --store " + dir_ +
                             "/game --screenshot " + dir_ + "/shot.png --after 1";
    const std::string env = "XDG_STATE_HOME=" + dir_ + "/state";
    const std::string log = dir_ + "/state/realmtap/realmtap.log";
    Result quiet = RunProgram(shot, env);
    ASSERT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("DesktopWindow:"), std::string::npos) << quiet.output;
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    // The mask keeps only the permission bits, as st_mode also holds the file type. 0600 lets the
    // owner read and write and gives others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Same arguments and environment as the quiet run, so the extra lines come from --verbose
    // alone.
    Result verbose = RunProgram(shot + " --verbose", env);
    ASSERT_EQ(verbose.status, 0) << verbose.output;
    EXPECT_NE(verbose.output.find("DesktopWindow:"), std::string::npos) << verbose.output;
    std::ifstream in(log);
    std::stringstream logged;
    logged << in.rdbuf();
    EXPECT_NE(logged.str().find("DesktopWindow:"), std::string::npos);

    std::ofstream(dir_ + "/config", std::ios::app) << "log_level = info\n";
    // Without --verbose this time: the level from the configuration file has to be enough.
    Result configured = RunProgram(shot, env);
    ASSERT_EQ(configured.status, 0) << configured.output;
    EXPECT_NE(configured.output.find("DesktopWindow:"), std::string::npos) << configured.output;
    // The valid line above it stays in the file; the unknown level must still stop the program
    // with status 2, and the message must name the setting.
    std::ofstream(dir_ + "/config", std::ios::app) << "log_level = chatty\n";
    Result wrong = RunProgram(shot, env);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.output.find("log_level"), std::string::npos) << wrong.output;
}
