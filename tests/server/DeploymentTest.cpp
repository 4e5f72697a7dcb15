// A deployment as an operator runs one: three server processes on one PostgreSQL database
// behind a real load balancer (HAProxy, from Debian; scripts/setup installs it) that checks each
// process's /health. One process is killed under load; the players see no error beyond the
// requests that were sent to it while it died, and none once it is gone.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "ServerTestSupport.h"

extern char** environ;

namespace server_tests {
namespace {

using testing_helpers::RealmtapServerProcess;

const char* const kHaproxy = "/usr/sbin/haproxy";

// A loopback port free at the moment of asking.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// HAProxy in the foreground, on a config written for the given backends; stopped at the end.
class Balancer {
public:
    Balancer(const std::filesystem::path& folder, const std::vector<int>& backends)
        : port_(FreePort()) {
        const std::string config = (folder / "haproxy.cfg").string();
        std::ofstream out(config);
        // Only a failed connection is tried on another process: a request that reached a
        // process may have been carried out there, and sending it again could do it twice.
        // Each request gets a connection of its own to a process (http-server-close), so that
        // none is sent on an idle connection to a process that has just died, which would fail
        // it although it never reached a live process.
        out << "global\n  maxconn 512\n"
            << "defaults\n  mode http\n  timeout connect 1s\n  timeout client 30s\n"
            << "  timeout server 30s\n  retries 3\n  option redispatch\n"
            << "  retry-on conn-failure\n  option http-server-close\n"
            << "frontend players\n  bind 127.0.0.1:" << port_ << "\n  default_backend game\n"
            << "backend game\n  balance roundrobin\n  option httpchk GET /health\n"
            << "  http-check expect status 200\n  timeout check 5s\n"
            << "  default-server inter 400ms fall 3 rise 1\n";
        for (std::size_t i = 0; i < backends.size(); ++i) {
            out << "  server s" << i << " 127.0.0.1:" << backends[i] << " check\n";
        }
        out.close();
        const std::string log = (folder / "haproxy.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<std::string> words = {kHaproxy, "-db", "-f", config};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, kHaproxy, &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Balancer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    int port() const { return port_; }

private:
    int port_;
    pid_t pid_ = 0;
};

TEST(Deployment, AProcessKilledUnderLoadCostsOnlyTheRequestsInFlightToIt) {
    if (::access(kHaproxy, X_OK) != 0) {
        FAIL() << kHaproxy << " is missing: scripts/setup installs the Debian package haproxy";
    }
    testing_helpers::ServerSettings settings;
    settings.extra = BackendSettings("postgresql");
    // On a machine busy with other builds a statement can take long; this test is about the
    // balancer, not the bounds.
    settings.extra.emplace_back("postgresql_statement_timeout_ms", "10000");
    std::vector<std::unique_ptr<RealmtapServerProcess>> servers;
    std::vector<int> ports;
    for (int i = 0; i < 3; ++i) {
        servers.push_back(std::make_unique<RealmtapServerProcess>(settings));
        ports.push_back(servers.back()->port());
    }
    Balancer balancer(servers[0]->Folder(), ports);
    ASSERT_TRUE(balancer.started());
    // Ready once the balancer answers a page.
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
        httplib::Client probe("127.0.0.1", balancer.port());
        auto reply = probe.Get("/health");
        ready = reply && reply->status == 200;
        if (!ready) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(ready) << "the balancer never answered";

    constexpr int kClients = 12;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    const auto msSinceBegin = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    };
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> killedAtMs{-1}, goneAtMs{-1};
    std::atomic<int> ok{0}, okAfterKill{0};
    struct Failure {
        int client;
        std::int64_t atMs;
        std::string reply;
    };
    std::mutex mutex;
    std::vector<Failure> failures;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            // Each client keeps its connection to the balancer, as a game does.
            httplib::Client client("127.0.0.1", balancer.port());
            client.set_keep_alive(true);
            client.set_read_timeout(10, 0);
            const std::string id = "player-" + std::to_string(c);
            for (int k = 0; !stop; ++k) {
                const std::string body =
                    k % 4 == 0 ? FormBody(TeamFields(id, "Player " + std::to_string(c), 1 + c % 3,
                                                     10 + k % 50))
                               : FormBody({{"race", std::to_string(1 + k % 3)},
                                           {"level", std::to_string(10 + k % 50)},
                                           {"gameid", id}});
                auto reply = client.Post(k % 4 == 0 ? "/game/InsertData.php" : "/game/GetEnemy.php",
                                         body, "application/x-www-form-urlencoded");
                if (reply && reply->status == 200) {
                    ++ok;
                    okAfterKill += goneAtMs.load() >= 0;
                } else {
                    std::lock_guard lock(mutex);
                    failures.push_back(
                        {c, msSinceBegin(), reply ? std::to_string(reply->status) : "none"});
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    killedAtMs = msSinceBegin();
    servers[1]->Kill();  // returns once the process is gone, its sockets closed
    goneAtMs = msSinceBegin();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    stop = true;
    for (std::thread& client : clients) {
        client.join();
    }
    // What the players lose is what the balancer sent to the process while it died: the
    // requests it was serving, and those that reached its listening socket while the kernel
    // tore the process down (its memory goes before its files; the connections queued on its
    // socket until then are reset with it, 10-40 ms for the release build, 100-170 ms for the
    // sanitizer build at load 60). A client waits on one such request at a time, and is reset
    // at the end: once, or twice when it came back before the socket was closed. After that,
    // a connection to the dead process is refused and the balancer sends it elsewhere: nothing
    // more fails. The slack covers a client thread that notices its reset late on a busy
    // machine.
    std::map<int, int> perClient;
    std::string listed;
    for (const Failure& failure : failures) {
        ++perClient[failure.client];
        listed += " client " + std::to_string(failure.client) + " at " +
                  std::to_string(failure.atMs - killedAtMs) + " ms: " + failure.reply + ";";
    }
    const std::string told = std::to_string(ok.load()) + " served; killed in " +
                             std::to_string(goneAtMs - killedAtMs) + " ms; failed:" + listed;
    for (const Failure& failure : failures) {
        EXPECT_GE(failure.atMs, killedAtMs.load()) << told;
        EXPECT_LE(failure.atMs, goneAtMs.load() + 1000) << told;
    }
    for (const auto& [client, count] : perClient) {
        EXPECT_LE(count, 2) << "client " << client << "; " << told;
    }
    EXPECT_GT(okAfterKill.load(), 20) << "the other two processes went on serving";
}

}  // namespace
}  // namespace server_tests
