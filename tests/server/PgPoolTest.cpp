#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "helpers/PostgresTestDatabase.h"
#include "storage/postgres/PgConnection.h"

// The PostgreSQL backend's connection pool: many request threads share a few connections, each
// lease gets a working connection of its own, the pool never opens more than its size, and a
// connection that breaks is replaced.
namespace {

using realmtap_server::PgPool;

TEST(PgPool, ManyThreadsShareFewConnectionsWithoutOpeningMore) {
    PgPool pool(testing_helpers::PostgresTestDatabase::ClusterConnection(), 2);
    std::mutex mutex;
    std::set<std::string> backends;
    std::atomic<int> served{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                PgPool::Lease lease = pool.Acquire();
                std::string backend =
                    lease->Execute("backend", "SELECT pg_backend_pid()").Text(0, 0);
                std::lock_guard lock(mutex);
                backends.insert(backend);
                ++served;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(served, 16 * 25);
    EXPECT_LE(backends.size(), 2u);
}

TEST(PgPool, ABrokenConnectionIsReplacedOnTheNextLease) {
    const std::string cluster = testing_helpers::PostgresTestDatabase::ClusterConnection();
    PgPool pool(cluster, 1);
    std::string first;
    {
        PgPool::Lease lease = pool.Acquire();
        first = lease->Execute("backend", "SELECT pg_backend_pid()").Text(0, 0);
        // Another session ends this one, as a database restart or an idle timeout would.
        realmtap_server::PgConnection admin(cluster);
        admin.Execute("terminate", "SELECT pg_terminate_backend($1::int)", {first});
        EXPECT_THROW(lease->Execute("backend", "SELECT pg_backend_pid()"),
                     realmtap_server::PgError);
    }
    PgPool::Lease again = pool.Acquire();
    EXPECT_NE(again->Execute("backend", "SELECT pg_backend_pid()").Text(0, 0), first);
}

}  // namespace
