// What only the SQLite backend has: its schema version, and writes that commit in groups.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "storage/sqlite/SqliteStorage.h"

namespace server_tests {
namespace {

using namespace realmtap_server;

class SqliteStorageTest : public ::testing::Test {
protected:
    SqliteStorageTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("realmtap-sqlite-test-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(folder_);
    }
    ~SqliteStorageTest() override { std::filesystem::remove_all(folder_); }

    std::string Path() const { return (folder_ / "server.sqlite").string(); }

    // Runs fixed SQL on the file from a connection of its own, as another process would.
    void Execute(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    static Team MakeTeam(const std::string& id) {
        Team team;
        team.userId = id;
        team.name = "N " + id;
        team.race = 1;
        team.level = 1;
        team.statData = team.skillData = "{}";
        return team;
    }

    // A waiting save of a team of its own: whether it was acknowledged (a lost one throws).
    static bool Acknowledged(SqliteStorage& storage, const std::string& id) {
        try {
            storage.SaveTeam(MakeTeam(id));
            return true;
        } catch (const StorageError&) {
            return false;
        }
    }

    std::filesystem::path folder_;
};

TEST_F(SqliteStorageTest, ADatabaseOfANewerSchemaIsRefused) {
    { SqliteStorage storage(Path()); }
    Execute("PRAGMA user_version = " + std::to_string(SqliteStorage::CurrentSchemaVersion() + 1));
    try {
        SqliteStorage storage(Path());
        FAIL() << "a newer schema opened";
    } catch (const StorageError& error) {
        EXPECT_NE(std::string(error.what()).find("newer than this server"), std::string::npos);
    }
}

TEST_F(SqliteStorageTest, AFailingWriteChangesNothingAndTheOthersOfItsBatchLand) {
    SqliteStorage storage(Path());
    // A statement refused in the middle of a batch: only its own operation fails.
    Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON players WHEN NEW.user_id LIKE 'refused%' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 10; ++k) {
                std::string id =
                    (k == 5 ? "refused-" : "kept-") + std::to_string(t) + "-" + std::to_string(k);
                try {
                    storage.SaveTeam(MakeTeam(id));
                } catch (const StorageError&) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 16);
    EXPECT_EQ(storage.CountPlayers(), 16 * 9);
    EXPECT_FALSE(storage.LoadTeam("refused-3-5"));
}

TEST_F(SqliteStorageTest, AWriteThatLosesItsWholeBatchSaysSoAndEveryAnswerIsTheTruth) {
    SqliteStorage storage(Path());
    // RAISE(ROLLBACK) undoes the whole shared transaction, as a full disk would: every
    // operation of that batch must fail, and every one that returned must have landed.
    Execute(
        "CREATE TRIGGER lose BEFORE INSERT ON players WHEN NEW.user_id LIKE 'lose%' "
        "BEGIN SELECT RAISE(ROLLBACK, 'lost'); END");
    std::mutex mutex;
    std::set<std::string> acknowledged, failed;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 10; ++k) {
                std::string id = (k == 7 && t % 4 == 0 ? "lose-" : "w-") + std::to_string(t) + "-" +
                                 std::to_string(k);
                const bool ok = Acknowledged(storage, id);
                std::lock_guard lock(mutex);
                (ok ? acknowledged : failed).insert(id);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_GE(failed.size(), 4u);
    for (const std::string& id : acknowledged) {
        EXPECT_TRUE(storage.LoadTeam(id)) << id << " was acknowledged";
    }
    for (const std::string& id : failed) {
        EXPECT_FALSE(storage.LoadTeam(id)) << id << " was reported failed";
    }
    storage.SaveTeam(MakeTeam("after"));
    EXPECT_TRUE(storage.LoadTeam("after")) << "the writer recovers";
}

// Saves handed in without waiting (as an upload's connection thread does) share batches with
// saves that wait: with whole batches lost among them, each `done` comes exactly once and tells
// the truth, and a banned player's team is never saved.
TEST_F(SqliteStorageTest, SubmittedSavesAreAnsweredOnceAndTruthfullyBesideWaitingOnes) {
    SqliteStorage storage(Path());
    Execute(
        "CREATE TRIGGER lose BEFORE INSERT ON players WHEN NEW.user_id LIKE 'lose%' "
        "BEGIN SELECT RAISE(ROLLBACK, 'lost'); END");
    storage.SetBanned("banned", true, 1);
    std::mutex mutex;
    std::condition_variable answered;
    std::map<std::string, int> answers;
    std::set<std::string> saved, failed, refused;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 20; ++k) {
                const std::string seq = std::to_string(t) + "-" + std::to_string(k);
                std::string id = "s-" + seq;
                if ((k == 7 && t % 4 == 0) || (k == 8 && t % 4 == 1)) {
                    id = "lose-" + seq;  // its whole batch is lost, waiting or submitted
                } else if (k == 3 && t == 1) {
                    id = "banned";
                }
                if (k % 2 == 0) {
                    // A waiting save between the submitted ones.
                    const bool ok = Acknowledged(storage, id);
                    std::lock_guard lock(mutex);
                    ++answers[id];
                    (ok ? saved : failed).insert(id);
                    continue;
                }
                storage.SaveTeamThen(MakeTeam(id), [&, id](std::exception_ptr error, bool done) {
                    std::lock_guard lock(mutex);
                    ++answers[id];
                    (error ? failed : done ? saved : refused).insert(id);
                    answered.notify_all();
                });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(30),
                                      [&] { return answers.size() == 8 * 20; }));
    }
    for (const auto& [id, count] : answers) {
        EXPECT_EQ(count, 1) << id;
    }
    // The banned player's save is refused, or fails with the rest of its batch when that batch
    // held a lost save too: either way it is answered once and never saved.
    EXPECT_TRUE(refused.empty() || refused == std::set<std::string>{"banned"});
    EXPECT_EQ(refused.count("banned") + failed.count("banned"), 1u);
    EXPECT_EQ(saved.count("banned"), 0u);
    EXPECT_GE(failed.size(), 2u);
    for (const std::string& id : saved) {
        EXPECT_TRUE(storage.LoadTeam(id)) << id << " was acknowledged";
    }
    for (const std::string& id : failed) {
        EXPECT_FALSE(storage.LoadTeam(id)) << id << " was reported failed";
    }
    EXPECT_FALSE(storage.LoadTeam("banned"));
}

// A save handed in just before the storage closes is still run, durable and answered first.
TEST_F(SqliteStorageTest, ClosingRunsTheSavesHandedInBeforeIt) {
    std::atomic<int> saved{0};
    {
        SqliteStorage storage(Path());
        for (int i = 0; i < 50; ++i) {
            storage.SaveTeamThen(MakeTeam("t" + std::to_string(i)),
                                 [&](std::exception_ptr error, bool done) {
                                     if (!error && done) {
                                         ++saved;
                                     }
                                 });
        }
    }
    EXPECT_EQ(saved.load(), 50);
    SqliteStorage reopened(Path());
    EXPECT_EQ(reopened.CountPlayers(), 50);
}

}  // namespace
}  // namespace server_tests
