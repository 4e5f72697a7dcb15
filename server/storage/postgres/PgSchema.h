#pragma once

#include "storage/SchemaMigration.h"

namespace realmtap_server {

// The PostgreSQL schema, one statement per step, each step a transaction of its own: engines
// that speak PostgreSQL's protocol over a distributed store often refuse several schema changes
// in one transaction. The version is kept in the table schema_version; the steps run while the
// one row of schema_lock is locked, so several server processes starting at once migrate once.
extern const SchemaMigration kPgMigrations[];
extern const int kPgMigrationCount;

}  // namespace realmtap_server
