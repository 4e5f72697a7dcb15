#pragma once

#include <libpq-fe.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "storage/Storage.h"

namespace realmtap_server {

// A failure of the database: the connection, a statement, or a constraint. `state` is the
// five-character SQLSTATE when the server gave one ("23505" a unique violation, "40001" a
// serialization failure), empty for a lost connection.
class PgError : public StorageError {
public:
    PgError(const std::string& message, std::string state)
        : StorageError(message), state_(std::move(state)) {}
    const std::string& State() const { return state_; }
    // A transaction that lost a race with another one; running it again is safe.
    bool Retryable() const { return state_ == "40001" || state_ == "40P01"; }

private:
    std::string state_;
};

// The rows of one statement. Values are texts as libpq hands them over; a null is absent.
class PgResult {
public:
    explicit PgResult(PGresult* result) : result_(result, PQclear) {}
    int Rows() const { return PQntuples(result_.get()); }
    bool IsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
    std::string Text(int row, int column) const;
    std::int64_t Int(int row, int column) const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    std::int64_t Affected() const;

private:
    std::shared_ptr<PGresult> result_;
};

using PgParam = std::optional<std::string>;  // nullopt is SQL NULL

// One connection. Statements are always prepared (named, with numbered parameters); each name is
// prepared once per connection, on first use, so callers write the SQL beside its call and never
// build SQL from values.
class PgConnection {
public:
    explicit PgConnection(const std::string& connectionString);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    PgResult Execute(const char* name, const char* sql, const std::vector<PgParam>& params = {});
    // A fixed statement without parameters: BEGIN, COMMIT, the schema.
    void Run(const char* sql);
    bool Broken() const;
    // Ends an open transaction, if any, without a word: the caller is already failing.
    void RollBackQuietly();

private:
    PGconn* connection_ = nullptr;
    std::unordered_set<std::string> prepared_;
};

// A fixed number of connections shared by the threads of one server process. `Lease` hands one
// out for the length of a request or transaction and returns it afterwards, first come first
// served; a connection found broken is replaced by a fresh one on its next lease.
class PgPool {
public:
    PgPool(std::string connectionString, int size);

    class Lease {
    public:
        Lease(PgPool& pool, std::unique_ptr<PgConnection> connection)
            : pool_(&pool), connection_(std::move(connection)) {}
        Lease(Lease&&) = default;
        ~Lease();
        PgConnection& operator*() { return *connection_; }
        PgConnection* operator->() { return connection_.get(); }

    private:
        PgPool* pool_;
        std::unique_ptr<PgConnection> connection_;
    };

    Lease Acquire();

private:
    friend class Lease;
    void Return(std::unique_ptr<PgConnection> connection);

    std::string connectionString_;
    std::mutex mutex_;
    // A request waiting for a connection. A connection coming back goes straight to the longest
    // waiter (or its place, when it came back broken: the waiter opens a new one), so with more
    // request threads than connections no request is passed over again and again, and only the
    // one thread served wakes up.
    struct Waiter {
        std::condition_variable woken;
        std::unique_ptr<PgConnection> handed;
        bool mayOpen = false;
    };
    void HandOver(std::unique_ptr<PgConnection> connection);

    std::vector<std::unique_ptr<PgConnection>> idle_;
    int unopened_ = 0;
    std::deque<Waiter*> waiters_;
};

// Runs `work(connection)` inside one transaction and commits it; a transaction that lost a race
// (serialization failure, deadlock) is run again from the start, a few times. Any other failure
// rolls back and is thrown on, so a connection never goes back to the pool inside a transaction.
template <class Work>
auto InTransaction(PgPool& pool, Work&& work) {
    for (int attempt = 1;; ++attempt) {
        PgPool::Lease lease = pool.Acquire();
        try {
            lease->Run("BEGIN");
            if constexpr (std::is_void_v<decltype(work(*lease))>) {
                work(*lease);
                lease->Run("COMMIT");
                return;
            } else {
                auto result = work(*lease);
                lease->Run("COMMIT");
                return result;
            }
        } catch (...) {
            lease->RollBackQuietly();
            bool again = false;
            try {
                throw;
            } catch (const PgError& error) {
                again = error.Retryable() && attempt < 5;
                if (!again) {
                    throw;
                }
            }
        }
    }
}

}  // namespace realmtap_server
