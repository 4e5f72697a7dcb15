#pragma once

namespace realmtap_server {

// The schema, one step per version: step i takes a database from version i to i + 1. A step is
// never edited once released; a change of schema is a new step at the end.
struct SqliteMigration {
    int version;      // the version after this step
    const char* sql;  // fixed statements only
};

extern const SqliteMigration kSqliteMigrations[];
extern const int kSqliteMigrationCount;

}  // namespace realmtap_server
