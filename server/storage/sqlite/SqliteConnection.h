#pragma once

// A thin owner of one SQLite connection and its prepared statements. Statements are prepared
// once per connection (keyed by their SQL text) and reused; values reach them only through the
// Bind calls. A connection is used by one thread at a time.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace realmtap_server {

class SqliteConnection;

// One use of a prepared statement: bind, step, read columns; reset when it goes.
class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement);
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, int value) { return Bind(index, std::int64_t{value}); }
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& Bind(int index, const std::string& text) {
        return Bind(index, std::string_view(text));
    }
    SqliteStatement& Bind(int index, const char* text) {
        return Bind(index, std::string_view(text));
    }
    SqliteStatement& BindNull(int index);

    // True while a row is there to read; false when done.
    bool Step();
    // Runs a statement that gives no rows; returns the number of rows it changed.
    int Run();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

private:
    SqliteConnection& connection_;
    sqlite3_stmt* statement_;
};

class SqliteConnection {
public:
    // Opens (creating when `create`) the database file, sets WAL mode, full sync and a wait for
    // locks held by another process.
    SqliteConnection(const std::string& path, bool create);
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    SqliteStatement Prepare(const char* sql);
    // For fixed statements with no values (schema, pragmas, transaction control) only.
    void ExecuteFixed(const char* sql);

    // Throws StorageError with the connection's message.
    [[noreturn]] void Fail(const char* what) const;

    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception. IMMEDIATE takes the write
// lock at the start, so two writers (this process and an admin command) never both read and
// then both write on stale reads.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();
    void Commit();

private:
    SqliteConnection& connection_;
    bool done_ = false;
};

}  // namespace realmtap_server
