// The opponent search's cache over a real (SQLite) storage: each asker gets exactly the
// candidates the storage's own search gives them, a change is seen once the cache's age has
// passed and not before, an expired entry is reloaded once however many ask for it meanwhile,
// and the cache keeps to its byte bound.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "ServerTestSupport.h"
#include "common/BattleTexts.h"
#include "game/OpponentCache.h"
#include "storage/sqlite/SqliteStorage.h"

namespace server_tests {
namespace {

using namespace realmtap_server;

// Counts the cache's loads; a load can be held until the test lets it go.
class CountingStorage : public SqliteStorage {
public:
    using SqliteStorage::SqliteStorage;
    std::vector<Team> OpponentTeams(const OpponentQuery& query) override {
        ++loads;
        {
            std::unique_lock lock(mutex);
            released.wait_for(lock, std::chrono::seconds(10), [&] { return !holding; });
        }
        return SqliteStorage::OpponentTeams(query);
    }
    void Hold(bool hold) {
        std::lock_guard lock(mutex);
        holding = hold;
        released.notify_all();
    }
    std::atomic<int> loads{0};

private:
    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
};

class OpponentCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("realmtap-opponent-cache-test-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        storage_ = std::make_unique<CountingStorage>((folder_ / "storage.sqlite").string());
    }
    void TearDown() override {
        storage_.reset();
        std::filesystem::remove_all(folder_);
    }

    void Save(const std::string& id, int level) {
        Team team;
        team.userId = id;
        team.name = id;
        team.race = 1;
        team.level = level;
        team.statData = "{}";
        team.skillData = "{\"arFriendList\":[]}";
        team.buffText = "0#0#0#0#0#0";
        team.savedAt = 1;
        storage_->SaveTeam(team);
    }

    // The names of every team the cache offers `query`'s asker at `now`.
    std::set<std::string> Offered(OpponentCache& cache, const OpponentQuery& query,
                                  std::int64_t now) {
        std::set<std::string> names;
        for (std::uint32_t choice = 0; choice < 40; ++choice) {
            if (std::optional<std::string> text = cache.Pick(*storage_, query, choice, now)) {
                names.insert(text->substr(0, text->find('|')));
            }
        }
        return names;
    }
    std::set<std::string> Searched(const OpponentQuery& query) {
        std::set<std::string> names;
        for (const OpponentCandidate& candidate : storage_->FindOpponents(query)) {
            names.insert(candidate.userId);
        }
        return names;
    }

    std::filesystem::path folder_;
    std::unique_ptr<CountingStorage> storage_;
};

TEST_F(OpponentCacheTest, EachAskerGetsTheStoragesOwnCandidates) {
    // Four teams each way of level 50, two of them taken by a search of limit 3.
    for (int level : {42, 44, 46, 48, 50, 52, 54, 56}) {
        Save("p" + std::to_string(level), level);
    }
    OpponentCache cache(1000);
    // Askers among the nearest above, among the nearest below, beyond the limit, and none of
    // them: all share one entry.
    for (const char* asker : {"p50", "p52", "p48", "p44", "p56", "stranger"}) {
        const OpponentQuery query{asker, 1, 50, 20, 0, 3};
        EXPECT_EQ(Offered(cache, query, 10), Searched(query)) << asker;
    }
    EXPECT_FALSE(cache.Pick(*storage_, {"x", 2, 50, 20, 0, 3}, 0, 10)) << "no team of race 2";
}

TEST_F(OpponentCacheTest, AChangeIsSeenOnceTheAgeHasPassedAndNotBefore) {
    Save("old", 50);
    OpponentCache cache(1000);
    const OpponentQuery query{"x", 1, 50, 20, 0, 5};
    const std::set<std::string> before{"old"};
    EXPECT_EQ(Offered(cache, query, 5000), before);
    Save("new", 51);
    storage_->DeletePlayer("old", 2);
    EXPECT_EQ(Offered(cache, query, 5999), before) << "at most the cache's age old";
    EXPECT_EQ(Offered(cache, query, 6000), std::set<std::string>{"new"});
    Save("newer", 49);
    // A clock set back does not keep an entry for longer.
    EXPECT_EQ(Offered(cache, query, 5500), (std::set<std::string>{"new", "newer"}));
}

TEST_F(OpponentCacheTest, AnExpiredEntryIsReloadedOnceWhileTheOthersAreServedTheOldOne) {
    Save("old", 50);
    OpponentCache cache(1000);
    const OpponentQuery query{"x", 1, 50, 20, 0, 5};
    ASSERT_TRUE(cache.Pick(*storage_, query, 0, 0));
    ASSERT_EQ(storage_->loads, 1);
    Save("new", 50);
    // Expired at 1500: the first asker's reload is held while seven more ask.
    storage_->Hold(true);
    std::thread reloader([&] { cache.Pick(*storage_, query, 0, 1500); });
    while (storage_->loads < 2) {
        std::this_thread::yield();
    }
    std::vector<std::thread> askers;
    std::atomic<int> servedOld{0};
    for (int i = 0; i < 7; ++i) {
        askers.emplace_back([&] {
            if (Offered(cache, query, 1500) == std::set<std::string>{"old"}) {
                ++servedOld;
            }
        });
    }
    for (std::thread& asker : askers) {
        asker.join();
    }
    storage_->Hold(false);
    reloader.join();
    EXPECT_EQ(storage_->loads, 2) << "one reload for eight askers of the expired entry";
    EXPECT_EQ(servedOld, 7);
    EXPECT_EQ(Offered(cache, query, 1600), (std::set<std::string>{"new", "old"}));
    // Twice the age old, an entry is not served: the asker reads.
    EXPECT_EQ(Offered(cache, query, 1500 + 2000), (std::set<std::string>{"new", "old"}));
    EXPECT_EQ(storage_->loads, 3);
}

TEST_F(OpponentCacheTest, TheCacheKeepsToItsByteBound) {
    for (int level = 1; level <= 200; ++level) {
        Save("p" + std::to_string(level), level);
    }
    const std::size_t bound = 8 * 1024;
    OpponentCache cache(60000, bound);
    for (int level = 1; level <= 200; ++level) {
        const OpponentQuery query{"x", 1, level, 20, 0, 5};
        EXPECT_EQ(Offered(cache, query, 1), Searched(query)) << level;
        EXPECT_LE(cache.bytes(), bound) << level;
    }
    EXPECT_GT(cache.bytes(), 0u);
}

}  // namespace
}  // namespace server_tests
