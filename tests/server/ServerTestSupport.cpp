#include "ServerTestSupport.h"

#include <sqlite3.h>

namespace server_tests {

std::string StateFingerprint(const testing_helpers::RealmtapServerProcess& server) {
    sqlite3* db = nullptr;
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
                const unsigned char* text = sqlite3_column_text(statement, i);
                fingerprint += text ? reinterpret_cast<const char*>(text) : "NULL";
                fingerprint += "|";
            }
            fingerprint += "\n";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return fingerprint;
}

}  // namespace server_tests
