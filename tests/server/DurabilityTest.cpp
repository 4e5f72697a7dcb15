// A server killed with SIGKILL in the middle of a load of team uploads and backups keeps every
// write it acknowledged, and none it refused.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "ServerTestSupport.h"

namespace server_tests {
namespace {

class Durability : public ::testing::TestWithParam<std::string> {};

// What one writer knows of one kind of write (its team, its backup): each write carries the next
// sequence number, and the writer stops at the first request that gets no reply (the kill).
struct WriteLog {
    int acknowledged = 0;  // the last sequence number answered as saved
    int unanswered = 0;    // the one that got no reply, if any: it may or may not have landed
    // What the server holds afterwards is the acknowledged write or the unanswered one after it.
    // A write answered with a refusal (503, 429) between them must not have happened, or a
    // client told that its write failed could find it saved after all (and one told it was
    // saved could find an older one).
    bool Holds(int stored) const {
        return stored == acknowledged || (unanswered > acknowledged && stored == unanswered);
    }
};

TEST_P(Durability, EveryAcknowledgedWriteSurvivesAKill) {
    testing_helpers::RealmtapServerProcess server(SettingsFor(GetParam()));
    constexpr int kWriters = 8;
    std::vector<WriteLog> teams(kWriters), backups(kWriters);
    std::vector<int> refused(kWriters, 0);
    std::atomic<int> acknowledged{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            httplib::Client client("127.0.0.1", server.port());
            client.set_read_timeout(10, 0);
            std::string id = "writer-" + std::to_string(w);
            for (int seq = 1; !stop.load(); ++seq) {
                std::string body =
                    FormBody(TeamFields(id, "Writer " + std::to_string(w), w % 3 + 1, seq));
                auto team =
                    client.Post("/game/InsertData.php", body, "application/x-www-form-urlencoded");
                if (!team) {
                    teams[w].unanswered = seq;
                    return;  // the server is gone
                }
                if (team->status == 200) {
                    teams[w].acknowledged = seq;
                    ++acknowledged;
                } else {
                    ++refused[w];
                }
                std::string data =
                    "{\"uid\": \"" + id + "\", \"data\": \"save " + std::to_string(seq) + "\"}";
                std::string request = PlatformBody(server.ServiceName(), "userDataBackup",
                                                   Seal(server.PassPhrase(), data), data.size());
                auto backup =
                    client.Post("/platform", request, "application/x-www-form-urlencoded");
                if (!backup) {
                    backups[w].unanswered = seq;
                    return;
                }
                if (OpenPlatformReply(server.PassPhrase(), {backup->status, backup->body})
                        .text.find("\"success\": true") != std::string::npos) {
                    backups[w].acknowledged = seq;
                    ++acknowledged;
                } else {
                    ++refused[w];
                }
            }
        });
    }
    // Kill in mid-load: once plenty of writes are in, while every writer is still sending.
    while (acknowledged.load() < 400) {
        std::this_thread::yield();
    }
    server.Kill();
    stop = true;
    for (std::thread& writer : writers) {
        writer.join();
    }

    server.Start();
    std::unique_ptr<realmtap_server::Storage> storage = OpenServerStorage(server);
    for (int w = 0; w < kWriters; ++w) {
        std::string id = "writer-" + std::to_string(w);
        SCOPED_TRACE(id + ": team acknowledged " + std::to_string(teams[w].acknowledged) +
                     ", unanswered " + std::to_string(teams[w].unanswered) +
                     "; backup acknowledged " + std::to_string(backups[w].acknowledged) +
                     ", unanswered " + std::to_string(backups[w].unanswered) + "; " +
                     std::to_string(refused[w]) + " refused");
        std::optional<realmtap_server::Team> team = storage->LoadTeam(id);
        EXPECT_TRUE(teams[w].Holds(team ? team->level : 0)) << (team ? team->level : 0);
        PlatformReply restored =
            CallPlatform(server, "userDataRestore", "{\"uid\": \"" + id + "\"}");
        int saved = 0;
        const std::string detail = "\"detail\": \"save ";
        if (std::size_t at = restored.text.find(detail); at != std::string::npos) {
            saved = std::atoi(restored.text.c_str() + at + detail.size());
        }
        EXPECT_TRUE(backups[w].Holds(saved)) << restored.text;
    }
    EXPECT_EQ(PostPage(server, "GetTime.php", {}).status, 200) << "the restarted server serves";
}

INSTANTIATE_TEST_SUITE_P(Backends, Durability, ::testing::ValuesIn(Backends()));

}  // namespace
}  // namespace server_tests
