#pragma once

#include "storage/SchemaMigration.h"

namespace realmtap_server {

// The SQLite schema, one step per version; its version is kept in PRAGMA user_version.
extern const SchemaMigration kSqliteMigrations[];
extern const int kSqliteMigrationCount;

}  // namespace realmtap_server
