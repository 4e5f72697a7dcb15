#pragma once

#include <libpq-fe.h>

#include <chrono>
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
#include <utility>
#include <vector>

#include "storage/Storage.h"

namespace realmtap_server {

// A failure of the database: the connection, a statement, or a constraint. `state` is the
// five-character SQLSTATE when the server gave one ("23505" a unique violation, "40001" a
// serialization failure), empty for a failure of the connection itself.
class PgError : public StorageError {
public:
    enum class Kind {
        Statement,       // the server refused or failed the statement (see State())
        ConnectionLost,  // the server closed the connection (a restart, an administrator)
        TimedOut,        // no answer within the bound; the connection has been closed
        Unreachable,     // no connection could be opened (refused, timed out, not allowed)
    };
    PgError(const std::string& message, std::string state, Kind kind = Kind::Statement)
        : StorageError(message), state_(std::move(state)), kind_(kind) {}
    const std::string& State() const { return state_; }
    Kind What() const { return kind_; }
    // A transaction that lost a race with another one, or that a hot standby cancelled while it
    // replayed the primary's changes: running it again is safe.
    bool LostARace() const { return state_ == "40001" || state_ == "40P01"; }

private:
    std::string state_;
    Kind kind_;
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

// How long anything may wait on the database. A database that stops answering, a row lock held
// from outside or a pool with every connection busy fails the request within these bounds (the
// page answers 503) instead of holding a request thread for as long as the fault lasts.
struct PgLimits {
    int connectTimeoutSeconds = 3;  // opening a connection (libpq's connect_timeout; 2 at least)
    int statementTimeoutMs = 2000;  // one statement on the server (statement_timeout)
    int lockTimeoutMs = 1000;       // waiting for a row lock (lock_timeout)
    int poolWaitMs = 1000;          // waiting for a free connection of the pool
    int tcpUserTimeoutMs = 5000;    // unacknowledged data on the socket (tcp_user_timeout)
    // Beyond the statement timeout, how long the client itself waits for any answer before it
    // gives the connection up: a server that is stopped or cut off cannot time itself out.
    int answerGraceMs = 500;
};

// What a connection string may be shown as: never any part of it, since it may hold the
// password. Empty when libpq can read it; otherwise why not, without quoting it (libpq's own
// parse errors quote the text around the fault, which may be the password).
std::string ConnectionStringFault(const std::string& connectionString);

// One connection. Statements are always prepared (named, with numbered parameters); each name is
// prepared once per connection, on first use, so callers write the SQL beside its call and never
// build SQL from values. Every wait for the server is bounded by the limits.
class PgConnection {
public:
    explicit PgConnection(const std::string& connectionString, const PgLimits& limits = {});
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    PgResult Execute(const char* name, const char* sql, const std::vector<PgParam>& params = {});
    // A fixed statement without parameters: BEGIN, COMMIT, the schema.
    void Run(const char* sql);
    // A session setting that this engine may not know or may refuse: a refusal is ignored, the
    // server works without it.
    void TrySetting(const char* sql);
    bool Broken() const;
    // False when the server has closed this idle connection meanwhile (a restart): looks at the
    // socket without waiting.
    bool StillOpen();
    // Ends an open transaction, if any, without a word: the caller is already failing.
    void RollBackQuietly();

    // Tells InTransaction that the work changed nothing worth keeping (it only read, or only
    // locked rows to decide): the transaction ends with ROLLBACK, which frees its row locks
    // without the durable commit (a disk flush, a wait for a synchronous standby) that a
    // transaction holding row locks would otherwise pay, and make everyone queued on them pay.
    void KeepNothing() { keepNothing_ = true; }
    // Whether the work asked for that; asking again says no until it asks again.
    bool TakeKeepNothing() { return std::exchange(keepNothing_, false); }

    // What the fate of a COMMIT can be looked up by once its answer is lost.
    struct CommitMark {
        bool traceable = false;     // the engine tells a transaction's fate (txid_status)
        std::string transactionId;  // empty: the transaction wrote nothing
        int backendPid = 0;         // the server session that ran it
    };
    // Asks the open transaction for its id, just before its COMMIT is sent: once the COMMIT is
    // on its way the answer may never come, and only the id tells afterwards what happened.
    CommitMark MarkCommit();

private:
    // Waits for the answer to what was sent, within the bound; throws on any failure.
    PGresult* Answer(const std::string& what);
    void Close();

    PGconn* connection_ = nullptr;
    PgLimits limits_;
    int backendPid_ = 0;
    bool tracesCommits_ = false;
    bool keepNothing_ = false;
    std::unordered_set<std::string> prepared_;
};

// Which isolation every transaction asks for, explicitly, whatever the engine's default is.
enum class PgIsolation { ReadCommitted, Serializable };

// A fixed number of connections shared by the threads of one server process. `Lease` hands one
// out for the length of a request or transaction and returns it afterwards, first come first
// served, waiting at most the limits' pool wait; a connection found broken is replaced by a
// fresh one on its next lease.
class PgPool {
public:
    PgPool(std::string connectionString, int size, PgLimits limits = {},
           PgIsolation isolation = PgIsolation::ReadCommitted);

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

    // Throws StorageError when no connection is free within the pool wait.
    Lease Acquire();
    const char* BeginStatement() const;

    enum class CommitFate { Committed, RolledBack, Unknown };
    // What became of a transaction whose COMMIT was sent but not answered (the connection was
    // lost, or the answer did not come in time), asked on another connection. A transaction
    // that the server still runs after the longest a statement may take has its session ended,
    // which settles it. Unknown when the engine cannot tell, or the database does not say
    // within that bound again.
    CommitFate FateOf(const PgConnection::CommitMark& mark);

private:
    friend class Lease;
    void Return(std::unique_ptr<PgConnection> connection);
    std::unique_ptr<PgConnection> Open();

    std::string connectionString_;
    PgLimits limits_;
    PgIsolation isolation_;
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

// Whether a failed attempt may run again, and the pause before it. An attempt may run again when
// it lost a race (serialization failure, deadlock, a standby's recovery conflict) or when its
// connection was lost before its COMMIT was sent: the server then rolled it back, so nothing of
// it happened. A lost COMMIT may have committed: it is never run again on its own (InTransaction
// looks up what became of it). A timeout means the database is in trouble: not run again either.
// The pause grows with each attempt, with full jitter, so processes that
// collided do not collide again in step.
bool RunAgain(const PgError& error, bool commitSent, int attempt);
// The pause before another attempt; false when the attempts are used up.
bool PauseBeforeAttempt(int attempt);

// Runs `work(connection)` on a leased connection, outside any explicit transaction (a read of
// one statement, or a few whose result need not agree with each other), again on a failure that
// RunAgain() allows.
template <class Work>
auto WithConnection(PgPool& pool, Work&& work) {
    for (int attempt = 1;; ++attempt) {
        try {
            PgPool::Lease lease = pool.Acquire();
            return work(*lease);
        } catch (const PgError& error) {
            if (!RunAgain(error, false, attempt)) {
                throw;
            }
        }
    }
}

// Runs `work(connection)` inside one transaction of the pool's isolation and commits it, again
// from the start on a failure that RunAgain() allows. Any other failure rolls back and is thrown
// on, so a connection never goes back to the pool inside a transaction.
//
// A COMMIT whose answer is lost (the connection closed, or no answer in time) may have
// committed. It is never simply run again, which could do it twice, nor reported as a failure
// while it may have happened: its fate is looked up. Committed, the work's result is returned;
// rolled back, it runs again like any attempt that never reached its COMMIT; unknown (the
// database does not tell), it fails saying so.
template <class Work>
auto InTransaction(PgPool& pool, Work&& work) {
    using Result = decltype(work(std::declval<PgConnection&>()));
    if constexpr (std::is_void_v<Result>) {
        InTransaction(pool, [&](PgConnection& db) {
            work(db);
            return true;
        });
    } else {
        for (int attempt = 1;; ++attempt) {
            std::optional<Result> result;
            PgConnection::CommitMark mark;
            bool commitSent = false;
            try {
                PgPool::Lease lease = pool.Acquire();
                try {
                    lease->TakeKeepNothing();
                    lease->Run(pool.BeginStatement());
                    result.emplace(work(*lease));
                    if (lease->TakeKeepNothing()) {
                        lease->RollBackQuietly();  // lost, it rolls back all the same
                        return std::move(*result);
                    }
                    mark = lease->MarkCommit();
                    commitSent = true;
                    lease->Run("COMMIT");
                    return std::move(*result);
                } catch (...) {
                    lease->RollBackQuietly();
                    throw;
                }
            } catch (const PgError& error) {
                const bool answerLost = error.What() == PgError::Kind::ConnectionLost ||
                                        error.What() == PgError::Kind::TimedOut;
                if (commitSent && answerLost) {
                    switch (pool.FateOf(mark)) {
                        case PgPool::CommitFate::Committed:
                            return std::move(*result);
                        case PgPool::CommitFate::RolledBack:
                            if (PauseBeforeAttempt(attempt)) {
                                continue;
                            }
                            throw;
                        case PgPool::CommitFate::Unknown:
                            throw PgError(std::string(error.what()) +
                                              "; whether the transaction committed is unknown",
                                          "", PgError::Kind::TimedOut);
                    }
                }
                if (!RunAgain(error, commitSent, attempt)) {
                    throw;
                }
            }
        }
    }
}

}  // namespace realmtap_server
