// A deployment as an operator runs one: three server processes on one PostgreSQL database
// behind a real load balancer (HAProxy, from Debian; scripts/setup installs it) that checks each
// process's /health. One process is killed under load; the players see no error beyond the
// requests that were in flight to it (and a connection to the balancer closed once), and the
// balancer stops sending to it.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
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
    std::atomic<bool> stop{false}, killed{false};
    std::atomic<int> ok{0}, failed{0}, okAfterKill{0};
    std::mutex mutex;
    std::string failures;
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
                    okAfterKill += killed.load();
                } else {
                    ++failed;
                    std::lock_guard lock(mutex);
                    failures += " " + (reply ? std::to_string(reply->status) : "none");
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    servers[1]->Kill();
    killed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    stop = true;
    for (std::thread& client : clients) {
        client.join();
    }
    // Each client has one request in flight at most, and about a third of them were on the
    // process that died. A client whose connection to the balancer was carried through the
    // killed process may also find that connection closed once (no reply at all, seen on a
    // busy machine): twice the clients bounds both.
    EXPECT_LE(failed.load(), 2 * kClients) << ok.load() << " served; failed:" << failures;
    EXPECT_GT(okAfterKill.load(), 20) << "the other two processes went on serving";
}

}  // namespace
}  // namespace server_tests
