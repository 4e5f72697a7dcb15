#include "storage/postgres/PgConnection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <thread>

namespace realmtap_server {

namespace {

std::string Trimmed(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

PgError ErrorOf(PGconn* connection, const PGresult* result, const std::string& what) {
    std::string state;
    std::string message = what;
    if (result != nullptr) {
        if (const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE)) {
            state = code;
        }
        if (const char* text = PQresultErrorMessage(result); text && *text) {
            message += ": " + std::string(text);
        }
    } else if (connection != nullptr) {
        message += ": " + std::string(PQerrorMessage(connection));
    }
    const bool lost = connection == nullptr || PQstatus(connection) != CONNECTION_OK;
    return PgError(
        Trimmed(message), state,
        lost && state.empty() ? PgError::Kind::ConnectionLost : PgError::Kind::Statement);
}

void Check(PGconn* connection, PGresult* result, const std::string& what) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgError error = ErrorOf(connection, result, what);
        PQclear(result);
        throw error;
    }
}

std::int64_t MsUntil(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
        .count();
}

}  // namespace

std::string ConnectionStringFault(const std::string& connectionString) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), &error);
    if (options != nullptr) {
        PQconninfoFree(options);
        return "";
    }
    PQfreemem(error);
    return "the PostgreSQL connection string is malformed (a key without '=', an unclosed "
           "quote, a bad %-escape in a URI, an unknown key); it is not shown, since it may hold "
           "the password";
}

std::string PgResult::Text(int row, int column) const {
    return IsNull(row, column) ? std::string() : PQgetvalue(result_.get(), row, column);
}

std::int64_t PgResult::Int(int row, int column) const {
    return IsNull(row, column) ? 0
                               : std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10);
}

std::int64_t PgResult::Affected() const {
    const char* count = PQcmdTuples(result_.get());
    return count && *count ? std::strtoll(count, nullptr, 10) : 0;
}

PgConnection::PgConnection(const std::string& connectionString, const PgLimits& limits)
    : limits_(limits) {
    if (std::string fault = ConnectionStringFault(connectionString); !fault.empty()) {
        throw PgError(fault, "", PgError::Kind::Statement);
    }
    // The bounds come first and the operator's string last, expanded: a value it sets itself
    // (its own connect_timeout, say) wins.
    const std::string connectTimeout = std::to_string(limits.connectTimeoutSeconds);
    const std::string tcpUserTimeout = std::to_string(limits.tcpUserTimeoutMs);
    const char* keys[] = {"connect_timeout", "tcp_user_timeout", "keepalives",
                          "keepalives_idle", "dbname",           nullptr};
    const char* values[] = {connectTimeout.c_str(),
                            tcpUserTimeout.c_str(),
                            "1",
                            "30",
                            connectionString.c_str(),
                            nullptr};
    connection_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(connection_) != CONNECTION_OK) {
        // The server's answers ("password authentication failed", "connection refused") name
        // host, port and user, never the password.
        PgError error = ErrorOf(connection_, nullptr, "cannot connect to PostgreSQL");
        Close();
        throw PgError(error.what(), "", PgError::Kind::Unreachable);
    }
    TrySetting("SET client_min_messages = warning");
    // Every statement here is a short indexed lookup or write. Compiling one to machine code
    // (PostgreSQL's JIT, chosen by cost estimates that are wild before the first ANALYZE of a
    // fresh table) takes far longer than running it, and it happens again on every connection.
    TrySetting("SET jit = off");
    const std::string statement =
        "SET statement_timeout = " + std::to_string(limits.statementTimeoutMs);
    const std::string lock = "SET lock_timeout = " + std::to_string(limits.lockTimeoutMs);
    TrySetting(statement.c_str());
    TrySetting(lock.c_str());
    backendPid_ = PQbackendPID(connection_);
    // Whether this engine can tell afterwards what became of a transaction (PostgreSQL 10 and
    // later can; engines over distributed stores may not).
    try {
        Run("SELECT txid_status(txid_current_if_assigned())");
        tracesCommits_ = true;
    } catch (const PgError& error) {
        if (error.What() != PgError::Kind::Statement) {
            throw;
        }
    }
}

PgConnection::~PgConnection() {
    Close();
}

void PgConnection::Close() {
    if (connection_ != nullptr) {
        PQfinish(connection_);
        connection_ = nullptr;
    }
}

bool PgConnection::Broken() const {
    return connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK;
}

bool PgConnection::StillOpen() {
    if (Broken()) {
        return false;
    }
    pollfd socket{PQsocket(connection_), POLLIN, 0};
    if (::poll(&socket, 1, 0) <= 0) {
        return true;  // nothing arrived: the server has said nothing since the last answer
    }
    // An idle connection hears from the server only when it goes away (its last words, then the
    // end of the stream) or for a notice; reading tells which.
    return PQconsumeInput(connection_) == 1 && !Broken();
}

PGresult* PgConnection::Answer(const std::string& what) {
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(limits_.statementTimeoutMs + limits_.answerGraceMs);
    PGresult* kept = nullptr;
    for (;;) {
        while (PQisBusy(connection_)) {
            const std::int64_t left = MsUntil(deadline);
            pollfd socket{PQsocket(connection_), POLLIN, 0};
            const int ready = left > 0 ? ::poll(&socket, 1, static_cast<int>(left)) : 0;
            if (ready == 0) {
                PQclear(kept);
                Close();
                throw PgError(
                    what + ": no answer from PostgreSQL within " +
                        std::to_string(limits_.statementTimeoutMs + limits_.answerGraceMs) +
                        " ms; the connection is given up",
                    "", PgError::Kind::TimedOut);
            }
            if ((ready < 0 && errno != EINTR) || (ready > 0 && PQconsumeInput(connection_) != 1)) {
                PQclear(kept);
                PgError error = ErrorOf(connection_, nullptr, what);
                throw PgError(error.what(), "", PgError::Kind::ConnectionLost);
            }
        }
        PGresult* result = PQgetResult(connection_);
        if (result == nullptr) {
            return kept;
        }
        // Of several results the first failure is what happened.
        const ExecStatusType status = PQresultStatus(result);
        const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
        if (kept == nullptr || (failed && PQresultStatus(kept) != PGRES_FATAL_ERROR)) {
            PQclear(kept);
            kept = result;
        } else {
            PQclear(result);
        }
    }
}

PgResult PgConnection::Execute(const char* name, const char* sql,
                               const std::vector<PgParam>& params) {
    if (Broken()) {
        throw PgError(std::string(name) + ": the connection is closed", "",
                      PgError::Kind::ConnectionLost);
    }
    if (!prepared_.count(name)) {
        if (PQsendPrepare(connection_, name, sql, static_cast<int>(params.size()), nullptr) != 1) {
            throw ErrorOf(connection_, nullptr, std::string("prepare ") + name);
        }
        PGresult* prepared = Answer(std::string("prepare ") + name);
        Check(connection_, prepared, std::string("prepare ") + name);
        PQclear(prepared);
        prepared_.insert(name);
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const PgParam& param : params) {
        values.push_back(param ? param->c_str() : nullptr);
    }
    if (PQsendQueryPrepared(connection_, name, static_cast<int>(values.size()), values.data(),
                            nullptr, nullptr, 0) != 1) {
        throw ErrorOf(connection_, nullptr, name);
    }
    PGresult* result = Answer(name);
    Check(connection_, result, name);
    return PgResult(result);
}

void PgConnection::RollBackQuietly() {
    if (!Broken() && PQtransactionStatus(connection_) != PQTRANS_IDLE) {
        try {
            Run("ROLLBACK");
        } catch (const PgError&) {
            // Already failing; a connection left broken is replaced by the pool.
        }
    }
}

void PgConnection::Run(const char* sql) {
    if (Broken()) {
        throw PgError(std::string(sql) + ": the connection is closed", "",
                      PgError::Kind::ConnectionLost);
    }
    if (PQsendQuery(connection_, sql) != 1) {
        throw ErrorOf(connection_, nullptr, sql);
    }
    PGresult* result = Answer(sql);
    Check(connection_, result, sql);
    PQclear(result);
}

PgConnection::CommitMark PgConnection::MarkCommit() {
    CommitMark mark;
    mark.traceable = tracesCommits_;
    mark.backendPid = backendPid_;
    if (tracesCommits_) {
        // An extra round trip before each COMMIT: the id must be here before the COMMIT leaves,
        // since an answer sent after it may be lost with it. Empty for a transaction that wrote
        // nothing (no id was assigned), which has nothing to lose or to do twice.
        mark.transactionId =
            Execute("transaction_id", "SELECT txid_current_if_assigned()").Text(0, 0);
    }
    return mark;
}

void PgConnection::TrySetting(const char* sql) {
    try {
        Run(sql);
    } catch (const PgError& error) {
        if (error.What() != PgError::Kind::Statement) {
            throw;
        }
    }
}

bool RunAgain(const PgError& error, bool commitSent, int attempt) {
    const bool lostBeforeCommit = error.What() == PgError::Kind::ConnectionLost && !commitSent;
    return (error.LostARace() || lostBeforeCommit) && PauseBeforeAttempt(attempt);
}

bool PauseBeforeAttempt(int attempt) {
    constexpr int kAttempts = 6;
    if (attempt >= kAttempts) {
        return false;
    }
    // 5, 10, 20, 40, 80 ms at most, drawn uniformly below that.
    thread_local std::minstd_rand random{std::random_device{}()};
    const int ceilingMs = 5 << (attempt - 1);
    std::uniform_int_distribution<int> pause(0, ceilingMs * 1000);
    std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
    return true;
}

PgPool::PgPool(std::string connectionString, int size, PgLimits limits, PgIsolation isolation)
    : connectionString_(std::move(connectionString)),
      limits_(limits),
      isolation_(isolation),
      unopened_(size < 1 ? 1 : size) {}

PgPool::Lease::~Lease() {
    if (pool_ != nullptr && connection_ != nullptr) {
        pool_->Return(std::move(connection_));
    }
}

const char* PgPool::BeginStatement() const {
    return isolation_ == PgIsolation::Serializable ? "BEGIN ISOLATION LEVEL SERIALIZABLE"
                                                   : "BEGIN ISOLATION LEVEL READ COMMITTED";
}

std::unique_ptr<PgConnection> PgPool::Open() {
    try {
        return std::make_unique<PgConnection>(connectionString_, limits_);
    } catch (...) {
        HandOver(nullptr);  // the place this lease would have taken goes to the next in line
        throw;
    }
}

PgPool::Lease PgPool::Acquire() {
    std::unique_lock lock(mutex_);
    std::unique_ptr<PgConnection> connection;
    if (waiters_.empty() && !idle_.empty()) {
        connection = std::move(idle_.back());
        idle_.pop_back();
    } else if (waiters_.empty() && unopened_ > 0) {
        --unopened_;
    } else {
        Waiter waiter;
        waiters_.push_back(&waiter);
        const bool served =
            waiter.woken.wait_for(lock, std::chrono::milliseconds(limits_.poolWaitMs),
                                  [&] { return waiter.handed != nullptr || waiter.mayOpen; });
        if (!served) {
            waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
            throw PgError("no PostgreSQL connection of the pool was free within " +
                              std::to_string(limits_.poolWaitMs) + " ms",
                          "", PgError::Kind::TimedOut);
        }
        connection = std::move(waiter.handed);
    }
    lock.unlock();
    // An idle connection may have been closed by the server since it came back (a restart
    // closes them all): it is replaced now rather than failing the request that gets it.
    if (connection && !connection->StillOpen()) {
        connection.reset();
    }
    if (!connection) {
        connection = Open();
    }
    return Lease(*this, std::move(connection));
}

PgPool::CommitFate PgPool::FateOf(const PgConnection::CommitMark& mark) {
    if (!mark.traceable) {
        return CommitFate::Unknown;
    }
    if (mark.transactionId.empty()) {
        return CommitFate::RolledBack;  // it wrote nothing: running it again does nothing twice
    }
    const auto bound =
        std::chrono::milliseconds(limits_.statementTimeoutMs + limits_.answerGraceMs);
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (bool secondRound = false;; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        const bool late = std::chrono::steady_clock::now() >= deadline;
        try {
            Lease lease = Acquire();
            const std::string status =
                lease
                    ->Execute("transaction_fate", "SELECT txid_status($1::bigint)",
                              {mark.transactionId})
                    .Text(0, 0);
            if (status == "committed") {
                return CommitFate::Committed;
            }
            if (status == "aborted") {
                return CommitFate::RolledBack;
            }
            if (status != "in progress") {
                return CommitFate::Unknown;  // too old to be known any more
            }
            if (late && !secondRound) {
                // Still open after the longest a statement may take: its session (stalled, or
                // never told that its client left) is ended, which commits or rolls it back
                // for good. Only while it is still that transaction's: a session number can
                // be taken again by a new session.
                lease->Execute("end_stuck_session",
                               "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                               "WHERE pid = $1::integer "
                               "AND backend_xid::text = ($2::bigint % 4294967296)::text",
                               {std::to_string(mark.backendPid), mark.transactionId});
            }
        } catch (const PgError&) {
            // The database is away for a moment (a restart, a full pool): asked again.
        }
        if (late) {
            if (secondRound) {
                return CommitFate::Unknown;
            }
            secondRound = true;
            deadline = std::chrono::steady_clock::now() + bound;
        }
    }
}

void PgPool::Return(std::unique_ptr<PgConnection> connection) {
    if (connection->Broken()) {
        connection.reset();  // a fresh one is opened in its place on the next lease
    }
    HandOver(std::move(connection));
}

void PgPool::HandOver(std::unique_ptr<PgConnection> connection) {
    std::lock_guard lock(mutex_);
    if (!waiters_.empty()) {
        Waiter* next = waiters_.front();
        waiters_.pop_front();
        if (connection) {
            next->handed = std::move(connection);
        } else {
            next->mayOpen = true;
        }
        next->woken.notify_one();
    } else if (connection) {
        idle_.push_back(std::move(connection));
    } else {
        ++unopened_;
    }
}

}  // namespace realmtap_server
