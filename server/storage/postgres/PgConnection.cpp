#include "storage/postgres/PgConnection.h"

#include <cstdlib>

namespace realmtap_server {

namespace {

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
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return PgError(message, state);
}

void Check(PGconn* connection, PGresult* result, const std::string& what) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgError error = ErrorOf(connection, result, what);
        PQclear(result);
        throw error;
    }
}

}  // namespace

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

PgConnection::PgConnection(const std::string& connectionString) {
    connection_ = PQconnectdb(connectionString.c_str());
    if (PQstatus(connection_) != CONNECTION_OK) {
        // The connection string holds the password: the message never repeats it.
        PgError error = ErrorOf(connection_, nullptr, "cannot connect to PostgreSQL");
        PQfinish(connection_);
        connection_ = nullptr;
        throw error;
    }
    Run("SET client_min_messages = warning");
    // Every statement here is a short indexed lookup or write. Compiling one to machine code
    // (PostgreSQL's JIT, chosen by cost estimates that are wild before the first ANALYZE of a
    // fresh table) takes far longer than running it, and it happens again on every connection.
    Run("SET jit = off");
}

PgConnection::~PgConnection() {
    if (connection_ != nullptr) {
        PQfinish(connection_);
    }
}

bool PgConnection::Broken() const {
    return connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK;
}

PgResult PgConnection::Execute(const char* name, const char* sql,
                               const std::vector<PgParam>& params) {
    if (!prepared_.count(name)) {
        PGresult* prepared =
            PQprepare(connection_, name, sql, static_cast<int>(params.size()), nullptr);
        Check(connection_, prepared, std::string("prepare ") + name);
        PQclear(prepared);
        prepared_.insert(name);
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const PgParam& param : params) {
        values.push_back(param ? param->c_str() : nullptr);
    }
    PGresult* result = PQexecPrepared(connection_, name, static_cast<int>(values.size()),
                                      values.data(), nullptr, nullptr, 0);
    Check(connection_, result, name);
    return PgResult(result);
}

void PgConnection::RollBackQuietly() {
    if (!Broken() && PQtransactionStatus(connection_) != PQTRANS_IDLE) {
        PQclear(PQexec(connection_, "ROLLBACK"));
    }
}

void PgConnection::Run(const char* sql) {
    PGresult* result = PQexec(connection_, sql);
    Check(connection_, result, sql);
    PQclear(result);
}

PgPool::PgPool(std::string connectionString, int size)
    : connectionString_(std::move(connectionString)), unopened_(size < 1 ? 1 : size) {}

PgPool::Lease::~Lease() {
    if (pool_ != nullptr && connection_ != nullptr) {
        pool_->Return(std::move(connection_));
    }
}

PgPool::Lease PgPool::Acquire() {
    std::unique_lock lock(mutex_);
    if (waiters_.empty() && !idle_.empty()) {
        std::unique_ptr<PgConnection> connection = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(connection));
    }
    bool open = waiters_.empty() && unopened_ > 0;
    if (open) {
        --unopened_;
    } else {
        Waiter waiter;
        waiters_.push_back(&waiter);
        waiter.woken.wait(lock, [&] { return waiter.handed != nullptr || waiter.mayOpen; });
        if (waiter.handed) {
            return Lease(*this, std::move(waiter.handed));
        }
    }
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<PgConnection>(connectionString_));
    } catch (...) {
        HandOver(nullptr);  // the place this lease would have taken goes to the next in line
        throw;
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
