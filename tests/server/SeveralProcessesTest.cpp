#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RawConnection.h"
#include "ServerTestSupport.h"

// Several stateless server processes over one PostgreSQL database, as a deployment behind a load
// balancer runs them: whichever process a request reaches, the once-only operations happen once
// and every process sees what any other one wrote.
namespace server_tests {
namespace {

using testing_helpers::RealmtapServerProcess;
using testing_helpers::ServerSettings;

// The member `key` of a platform reply: true for "success": true, the text of a string member.
bool Succeeded(const PlatformReply& reply) {
    cJSON* json = cJSON_Parse(reply.text.c_str());
    const bool success = json && cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(json, "success"));
    cJSON_Delete(json);
    return reply.opened && success;
}

std::string Member(const PlatformReply& reply, const char* key) {
    cJSON* json = cJSON_Parse(reply.text.c_str());
    const cJSON* item = json ? cJSON_GetObjectItemCaseSensitive(json, key) : nullptr;
    std::string text = cJSON_IsString(item) ? item->valuestring : "";
    cJSON_Delete(json);
    return text;
}

class SeveralProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        // Many players from one loopback address: without the per-address rate limits, which
        // are one budget across the processes (tested on their own below).
        ServerSettings settings = SettingsFor("postgresql");
        first_ = std::make_unique<RealmtapServerProcess>(settings);
        second_ = std::make_unique<RealmtapServerProcess>(settings);
    }

    // Runs `call(server, i)` for i in 0..n-1 on n threads at once, alternating the processes.
    template <class Call>
    int CountSuccesses(int n, Call call) {
        std::atomic<int> successes{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i) {
            threads.emplace_back([&, i] {
                while (!go) {
                    std::this_thread::yield();
                }
                if (Succeeded(call(i % 2 == 0 ? *first_ : *second_, i))) {
                    ++successes;
                }
            });
        }
        go = true;
        for (auto& thread : threads) {
            thread.join();
        }
        return successes;
    }

    std::unique_ptr<RealmtapServerProcess> first_, second_;
};

TEST_F(SeveralProcesses, ACouponRedeemedThroughBothAtOnceIsGrantedOncePerPlayerAndUpToItsUses) {
    ASSERT_EQ(first_->Admin({"coupon", "add", "SHARED", "Gem_100"}).exitCode, 0);
    ASSERT_EQ(first_->Admin({"coupon", "add", "FEW", "Orb_5", "--uses", "3"}).exitCode, 0);
    EXPECT_EQ(CountSuccesses(16,
                             [](const RealmtapServerProcess& server, int) {
                                 return CallPlatform(server, "confirmCoupon",
                                                     R"({"coupon": "SHARED", "userId": "same"})");
                             }),
              1);
    EXPECT_EQ(CountSuccesses(16,
                             [](const RealmtapServerProcess& server, int i) {
                                 return CallPlatform(server, "confirmCoupon",
                                                     R"({"coupon": "FEW", "userId": "player)" +
                                                         std::to_string(i) + "\"}");
                             }),
              3);
}

TEST_F(SeveralProcesses, AMailDeletedThroughBothAtOnceIsGrantedOnce) {
    RealmtapServerProcess::AdminResult sent =
        second_->Admin({"mail", "send", "reader", "Gem_50", "welcome"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    PlatformReply listed =
        CallPlatform(*first_, "getMailList", R"({"userId": "reader", "listCount": 10})");
    ASSERT_TRUE(Succeeded(listed)) << listed.text;
    const std::size_t at = listed.text.find("\"mailId\": \"");
    ASSERT_NE(at, std::string::npos) << listed.text;
    const std::string mailId = listed.text.substr(at + 11, 32);
    EXPECT_EQ(CountSuccesses(16,
                             [&](const RealmtapServerProcess& server, int) {
                                 return CallPlatform(server, "deleteMail",
                                                     R"({"mailId": ")" + mailId + "\"}");
                             }),
              1);
}

TEST_F(SeveralProcesses, ABackupWrittenThroughOneIsRestoredThroughTheOther) {
    ASSERT_TRUE(Succeeded(CallPlatform(*first_, "userDataBackup",
                                       R"({"uid": "traveller", "data": "{\"G_D\": 1}"})")));
    ASSERT_TRUE(Succeeded(CallPlatform(*first_, "userDataBackup",
                                       R"({"uid": "traveller", "data": "{\"G_D\": 2}"})")));
    PlatformReply restored = CallPlatform(*second_, "userDataRestore", R"({"uid": "traveller"})");
    ASSERT_TRUE(Succeeded(restored)) << restored.text;
    EXPECT_EQ(Member(restored, "detail"), R"({"G_D": 2})");
}

// The per-address budgets are one budget for every process of the database: behind a balancer
// a client gets the limit once, not once per process, whichever process each request reaches.
TEST_F(SeveralProcesses, ARateLimitIsOneBudgetForEveryProcess) {
    ServerSettings settings;
    settings.extra = BackendSettings("postgresql");
    settings.extra.push_back({"rate_name_checks_per_minute", "4"});
    RealmtapServerProcess one(settings), other(settings);
    int served = 0, refused = 0;
    for (int i = 0; i < 12; ++i) {
        const int status = PostFrom((i % 2 == 0 ? one : other).port(), "127.0.0.2",
                                    "/game/NameChk.php", "name=Guess" + std::to_string(i));
        served += status == 200;
        refused += status == 429;
    }
    EXPECT_EQ(served, 4);
    EXPECT_EQ(refused, 8);
    EXPECT_EQ(PostFrom(other.port(), "127.0.0.3", "/game/NameChk.php", "name=Guess"), 200)
        << "another address has its own budget";
}

TEST_F(SeveralProcesses, AWarStartedByTheAdminIsSeenByBoth) {
    const std::string before = PostPage(*first_, "GetTime.php", {{"temp", "1"}}).body;
    ASSERT_EQ(first_->Admin({"war", "start"}).exitCode, 0);
    const Reply one = PostPage(*first_, "GetTime.php", {{"temp", "2"}});
    const Reply other = PostPage(*second_, "GetTime.php", {{"temp", "3"}});
    ASSERT_EQ(one.status, 200);
    EXPECT_NE(one.body, before);
    EXPECT_EQ(other.body.substr(0, other.body.find('|')), one.body.substr(0, one.body.find('|')));
    ASSERT_EQ(second_->Admin({"war", "end"}).exitCode, 0);
    EXPECT_NE(PostPage(*first_, "GetTime.php", {{"temp", "4"}}).body, one.body);
}

// Writers back up numbered versions through both processes while the first is killed; every
// version a process acknowledged is in the database afterwards (or a later one of the same
// player, written after it).
TEST_F(SeveralProcesses, AProcessKilledUnderLoadLosesNoAcknowledgedWrite) {
    constexpr int kWriters = 8;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::map<std::string, int> acknowledged;  // player -> last version acknowledged
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            const std::string player = "writer" + std::to_string(w);
            RealmtapServerProcess& server = w % 2 == 0 ? *first_ : *second_;
            for (int version = 1; !stop; ++version) {
                PlatformReply reply = CallPlatform(
                    server, "userDataBackup",
                    R"({"uid": ")" + player + R"(", "data": ")" + std::to_string(version) + "\"}");
                if (Succeeded(reply)) {
                    std::lock_guard lock(mutex);
                    acknowledged[player] = version;
                }
            }
        });
    }
    // The kill comes once every writer has had a write acknowledged (on a busy machine the
    // first ones can take a while), and a moment of load after that.
    for (int wait = 0; wait < 200; ++wait) {
        {
            std::lock_guard lock(mutex);
            if (acknowledged.size() == static_cast<std::size_t>(kWriters)) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    first_->Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (auto& writer : writers) {
        writer.join();
    }
    first_->Start();
    ASSERT_EQ(acknowledged.size(), static_cast<std::size_t>(kWriters));
    for (const auto& [player, version] : acknowledged) {
        PlatformReply restored =
            CallPlatform(*first_, "userDataRestore", R"({"uid": ")" + player + "\"}");
        ASSERT_TRUE(Succeeded(restored)) << player;
        EXPECT_GE(std::stoi(Member(restored, "detail")), version) << player;
    }
}

}  // namespace
}  // namespace server_tests
