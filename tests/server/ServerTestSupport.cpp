/*
 * Turns the whole content of a server's database into one string, so that a test can compare the
 * state before and after a step. StateFingerprint loads the server's own config to learn the
 * backend, then reads the tables directly through libpq or SQLite instead of through Storage. Both
 * ways list the tables by name and write a "[table]" line followed by one line per row, each value
 * ended by "|". Failures to load the config or open the database are thrown as std::runtime_error.
 */
#include "ServerTestSupport.h"

#include <libpq-fe.h>
#include <sqlite3.h>

namespace server_tests {

namespace {

std::string PostgresFingerprint(const std::string& connection) {
    PGconn* db = PQconnectdb(connection.c_str());
    if (PQstatus(db) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish, which is needed
        // even after a failed connect.
        std::string message = PQerrorMessage(db);
        PQfinish(db);
        throw std::runtime_error("cannot reach PostgreSQL: " + message);
    }
    // On failure this frees both the result and the connection before it throws, so callers clear
    // only the results they receive and must hold no other result during a call.
    auto query = [&](const std::string& sql) {
        PGresult* result = PQexec(db, sql.c_str());
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            std::string message = PQresultErrorMessage(result);
            PQclear(result);
            PQfinish(db);
            throw std::runtime_error(sql + ": " + message);
        }
        return result;
    };
    std::vector<std::string> tables;
    // current_schema() keeps the list to the schema the connection string selects, so tables of
    // other test schemas stay out.
    PGresult* names = query(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
        "ORDER BY table_name");
    for (int row = 0; row < PQntuples(names); ++row) {
        tables.emplace_back(PQgetvalue(names, row, 0));
    }
    PQclear(names);
    std::string fingerprint;
    for (const std::string& table : tables) {
        // Table names come from the database's own catalogue, not from outside input.
        PGresult* rows = query("SELECT * FROM \"" + table + "\" ORDER BY 1");
        fingerprint += "[" + table + "]\n";
        for (int row = 0; row < PQntuples(rows); ++row) {
            for (int column = 0; column < PQnfields(rows); ++column) {
                // PQgetvalue gives an empty string for a null, hence the separate test: a row of
                // 7, null and an empty text becomes "7|NULL||".
                fingerprint +=
                    PQgetisnull(rows, row, column) ? "NULL" : PQgetvalue(rows, row, column);
                fingerprint += "|";
            }
            fingerprint += "\n";
        }
        PQclear(rows);
    }
    PQfinish(db);
    return fingerprint;
}

}  // namespace

std::string StateFingerprint(const testing_helpers::RealmtapServerProcess& server) {
    realmtap_server::ServerConfig config;
    std::string error;
    if (!realmtap_server::LoadServerConfig(server.ConfigPath(), true, config, error)) {
        throw std::runtime_error(error);
    }
    if (config.storage == "postgresql") {
        return PostgresFingerprint(config.postgresConnection);
    }
    sqlite3* db = nullptr;
    // Opened read-only, so taking a fingerprint cannot change the state it describes, and a
    // missing file is an error instead of a new empty database.
    if (sqlite3_open_v2(server.DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + server.DatabasePath());
    }
    std::vector<std::string> tables;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                       &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    std::string fingerprint;
    for (const std::string& table : tables) {
        // Table names come from the database's own catalogue, not from outside input.
        std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY 1";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        fingerprint += "[" + table + "]\n";
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // SQLite converts numbers to text here and returns a null pointer for an SQL null.
                const unsigned char* text = sqlite3_column_text(statement, i);
                fingerprint += text ? reinterpret_cast<const char*>(text) : "NULL";
                fingerprint += "|";
            }
            fingerprint += "\n";
        }
        // Each statement is finalized before its handle is reused; sqlite3_close refuses to close
        // a connection that still has one open.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return fingerprint;
}

}  // namespace server_tests
