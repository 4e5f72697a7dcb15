// The opponent search's cache over a real (SQLite) storage: each asker gets exactly the
// candidates the storage's own search gives them, a change is seen once the cache's age has
// passed and not before, and the cache keeps to its byte bound.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "ServerTestSupport.h"
#include "common/BattleTexts.h"
#include "game/OpponentCache.h"

namespace server_tests {
namespace {

using namespace realmtap_server;

class OpponentCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("realmtap-opponent-cache-test-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        storage_ = OpenBackend("sqlite", folder_);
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
    std::unique_ptr<Storage> storage_;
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
