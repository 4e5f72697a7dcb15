#include "storage/sqlite/SqliteConnection.h"

#include <fcntl.h>
#include <unistd.h>

#include "storage/Storage.h"

namespace realmtap_server {

SqliteStatement::SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement)
    : connection_(connection), statement_(statement) {}

SqliteStatement::~SqliteStatement() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) {
        connection_.Fail("bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK) {
        connection_.Fail("bind");
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) {
        connection_.Fail("bind");
    }
    return *this;
}

bool SqliteStatement::Step() {
    int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    connection_.Fail("step");
}

int SqliteStatement::Run() {
    while (Step()) {
    }
    return sqlite3_changes(connection_.handle());
}

std::int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    int length = sqlite3_column_bytes(statement_, column);
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(text), length);
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

SqliteConnection::SqliteConnection(const std::string& path, bool create) {
    // SQLite creates a database readable by everyone (0644 less the umask), and its -wal and
    // -shm files take the database's mode: created here first, the database holds players' saves
    // and ids readable by the server's user only. An existing file keeps the mode it has.
    if (create) {
        const int made = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (made >= 0) {
            ::close(made);
        }
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError("cannot open the database " + path + ": " + message);
    }
    // Another process (an admin command, a second server) may hold the write lock for a moment.
    sqlite3_busy_timeout(db_, 10000);
    ExecuteFixed("PRAGMA journal_mode=WAL");
    // FULL: a commit is on disk before the reply that acknowledges it goes out, so an
    // acknowledged write survives a power cut as well as a killed process.
    ExecuteFixed("PRAGMA synchronous=FULL");
    ExecuteFixed("PRAGMA foreign_keys=ON");
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, statement] : statements_) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(db_);
}

SqliteStatement SqliteConnection::Prepare(const char* sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK) {
            Fail("prepare");
        }
        it = statements_.emplace(sql, statement).first;
    }
    return SqliteStatement(*this, it->second);
}

void SqliteConnection::ExecuteFixed(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message != nullptr ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw StorageError(std::string("database: ") + text);
    }
}

void SqliteConnection::Fail(const char* what) const {
    throw StorageError(std::string("database ") + what + ": " + sqlite3_errmsg(db_));
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : connection_(connection) {
    connection_.ExecuteFixed("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (!done_) {
        // The rollback of a failed transaction; nothing more can be done if even that fails.
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SqliteTransaction::Commit() {
    connection_.ExecuteFixed("COMMIT");
    done_ = true;
}

}  // namespace realmtap_server
