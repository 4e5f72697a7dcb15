#pragma once

// Starts the real realmtap-server program for a test: a temporary folder with its own config and
// SQLite database, a free loopback port, the program's "listening on" line read back for the
// address. Stop (SIGTERM) and Kill (SIGKILL) end it; Start again serves the same database (on a
// new free port). Admin runs "realmtap-server admin" on the same config, as an operator would
// while the server runs. The destructor stops the server and removes the folder.
//
//     testing_helpers::RealmtapServerProcess server;
//     server.GameUrl();      // "http://127.0.0.1:PORT/game/"  (the game's game_server_url)
//     server.PlatformUrl();  // "http://127.0.0.1:PORT/platform" (the game's platform_url)
//     server.PassPhrase(), server.ServiceName()   // for the game's platform settings
//     server.Admin({"coupon", "add", "WELCOME", "Gem_100"});
//
// The program is the build's realmtap-server (REALMTAP_SERVER_BINARY, which a test program gets
// from realmtap_uses_server() in tests/CMakeLists.txt), or the one named by the environment
// variable of the same name.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace testing_helpers {

struct ServerSettings {
    std::string passPhrase = "loopback pass phrase for tests";
    std::string serviceName = "realmtap-test";
    // More config lines (key, value), for example {"war_schedule", "admin"} or a backend's.
    std::vector<std::pair<std::string, std::string>> extra;
};

class RealmtapServerProcess {
public:
    struct AdminResult {
        int exitCode = -1;
        std::string out, err;
    };

    explicit RealmtapServerProcess(ServerSettings settings = {}, bool start = true)
        : settings_(std::move(settings)) {
        std::random_device random;
        folder_ =
            std::filesystem::temp_directory_path() /
            ("realmtap-server-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        WriteConfig();
        if (start) {
            Start();
        }
    }
    RealmtapServerProcess(const RealmtapServerProcess&) = delete;
    RealmtapServerProcess& operator=(const RealmtapServerProcess&) = delete;
    ~RealmtapServerProcess() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    static std::string Binary() {
        const char* fromEnvironment = std::getenv("REALMTAP_SERVER_BINARY");
        if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
            return fromEnvironment;
        }
#ifdef REALMTAP_SERVER_BINARY
        return REALMTAP_SERVER_BINARY;
#else
        throw std::runtime_error("realmtap-server: REALMTAP_SERVER_BINARY is not set");
#endif
    }

    // Starts the program and waits for its "listening on" line; throws with its log when it
    // does not start.
    void Start() {
        if (pid_ > 0) {
            return;
        }
        int out[2];
        if (::pipe(out) != 0) {
            throw std::runtime_error("realmtap-server: no pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::string log = LogPath();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        std::vector<std::string> words = {Binary(), "--config", ConfigPath()};
        pid_ = Spawn(words, actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string lines = ReadStartLines(out[0]);
        ::close(out[0]);
        const std::string marker = "listening on http://";
        std::size_t at = lines.find(marker);
        std::size_t colon = at == std::string::npos ? at : lines.find(':', at + marker.size());
        if (colon == std::string::npos) {
            Kill();
            throw std::runtime_error("realmtap-server did not start; its output:\n" + lines +
                                     "\nits log:\n" + Log());
        }
        port_ = std::stoi(lines.substr(colon + 1));
        startLines_ = lines;
    }

    // SIGTERM, and waits for the program to end. Gives its exit status (-1 when not running).
    int Stop() {
        return EndWith(SIGTERM);
    }
    // SIGKILL: the process ends at once, mid-request, as in a crash.
    int Kill() {
        return EndWith(SIGKILL);
    }
    void Restart() {
        Stop();
        Start();
    }

    bool running() const {
        return pid_ > 0;
    }
    int port() const {
        return port_;
    }
    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string GameUrl() const {
        return Url("/game/");
    }
    std::string PlatformUrl() const {
        return Url("/platform");
    }
    const std::string& PassPhrase() const {
        return settings_.passPhrase;
    }
    const std::string& ServiceName() const {
        return settings_.serviceName;
    }
    std::string Folder() const {
        return folder_.string();
    }
    std::string ConfigPath() const {
        return (folder_ / "server.conf").string();
    }
    std::string DatabasePath() const {
        return (folder_ / "server.sqlite").string();
    }
    std::string LogPath() const {
        return (folder_ / "server.log").string();
    }
    // What the program printed on start ("listening on ...", "database: ...").
    const std::string& StartLines() const {
        return startLines_;
    }
    // Everything the program wrote to its error output so far.
    std::string Log() const {
        std::ifstream in(LogPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    AdminResult Admin(const std::vector<std::string>& command) const {
        std::vector<std::string> words = {Binary(), "admin", "--config", ConfigPath()};
        words.insert(words.end(), command.begin(), command.end());
        return RunProgram(words, folder_ / "admin");
    }

    // Runs the program with other arguments (a test of its own start-up checks).
    static AdminResult RunProgram(const std::vector<std::string>& words,
                                  const std::filesystem::path& capture) {
        std::string outPath = capture.string() + ".out", errPath = capture.string() + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = Spawn(words, actions);
        posix_spawn_file_actions_destroy(&actions);
        AdminResult result;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        auto slurp = [](const std::string& path) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        };
        result.out = slurp(outPath);
        result.err = slurp(errPath);
        return result;
    }

private:
    void WriteConfig() {
        std::ofstream config(ConfigPath());
        config << "server_listen = 127.0.0.1:0\n"
               << "server_database = " << DatabasePath() << "\n"
               << "platform_service = " << settings_.serviceName << "\n"
               << "platform_pass_phrase = " << settings_.passPhrase << "\n";
        for (const auto& [key, value] : settings_.extra) {
            config << key << " = " << value << "\n";
        }
    }

    static pid_t Spawn(const std::vector<std::string>& words,
                       const posix_spawn_file_actions_t& actions) {
        std::vector<char*> argv;
        for (const std::string& word : words) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("cannot run " + words[0]);
        }
        return pid;
    }

    // Reads until both start lines are in, the program ends, or a minute has gone by (a start
    // that hangs fails the test instead of holding it for ever).
    static std::string ReadStartLines(int fd) {
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::count(text.begin(), text.end(), '\n') < 2 &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 200) <= 0) {
                continue;
            }
            char buffer[512];
            ssize_t got = ::read(fd, buffer, sizeof(buffer));
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    int EndWith(int signal) {
        if (pid_ <= 0) {
            return -1;
        }
        ::kill(pid_, signal);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    ServerSettings settings_;
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string startLines_;
};

}  // namespace testing_helpers
