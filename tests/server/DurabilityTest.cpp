// A server killed with SIGKILL in the middle of a load of team uploads and backups keeps every
// write it acknowledged.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "ServerTestSupport.h"

namespace server_tests {
namespace {

class Durability : public ::testing::TestWithParam<std::string> {};

TEST_P(Durability, EveryAcknowledgedWriteSurvivesAKill) {
    testing_helpers::RealmtapServerProcess server(SettingsFor(GetParam()));
    constexpr int kWriters = 8;
    // Per writer: the last sequence number whose team upload and whose backup were acknowledged.
    std::vector<int> teamAcked(kWriters, 0), backupAcked(kWriters, 0);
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
                    return;  // the server is gone
                }
                if (team->status == 200) {
                    teamAcked[w] = seq;
                    ++acknowledged;
                }
                std::string data =
                    "{\"uid\": \"" + id + "\", \"data\": \"save " + std::to_string(seq) + "\"}";
                std::string request = PlatformBody(server.ServiceName(), "userDataBackup",
                                                   Seal(server.PassPhrase(), data), data.size());
                auto backup =
                    client.Post("/platform", request, "application/x-www-form-urlencoded");
                if (!backup) {
                    return;
                }
                if (OpenPlatformReply(server.PassPhrase(), {backup->status, backup->body})
                        .text.find("\"success\": true") != std::string::npos) {
                    backupAcked[w] = seq;
                    ++acknowledged;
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
        SCOPED_TRACE(id);
        std::optional<realmtap_server::Team> team = storage->LoadTeam(id);
        ASSERT_TRUE(team || teamAcked[w] == 0);
        if (team) {
            // The write in flight at the kill may or may not have landed; none acknowledged is
            // lost.
            EXPECT_GE(team->level, teamAcked[w]);
            EXPECT_LE(team->level, teamAcked[w] + 1);
        }
        PlatformReply restored =
            CallPlatform(server, "userDataRestore", "{\"uid\": \"" + id + "\"}");
        if (backupAcked[w] > 0) {
            std::string acked = "\"detail\": \"save " + std::to_string(backupAcked[w]) + "\"";
            std::string inFlight =
                "\"detail\": \"save " + std::to_string(backupAcked[w] + 1) + "\"";
            EXPECT_TRUE(restored.text.find(acked) != std::string::npos ||
                        restored.text.find(inFlight) != std::string::npos)
                << restored.text;
        }
    }
    EXPECT_EQ(PostPage(server, "GetTime.php", {}).status, 200) << "the restarted server serves";
}

INSTANTIATE_TEST_SUITE_P(Backends, Durability, ::testing::ValuesIn(Backends()));

}  // namespace
}  // namespace server_tests
