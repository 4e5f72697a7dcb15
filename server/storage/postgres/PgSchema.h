#pragma once

namespace realmtap_server {

// The PostgreSQL schema, one step per version: step i takes a database from version i to i + 1.
// A step is never edited once released; a change of schema is a new step at the end. The steps
// run under an advisory lock, so several server processes starting at once migrate once.
struct PgMigration {
    int version;      // the version after this step
    const char* sql;  // fixed statements only
};

extern const PgMigration kPgMigrations[];
extern const int kPgMigrationCount;

}  // namespace realmtap_server
