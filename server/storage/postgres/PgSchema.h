#pragma once

#include "storage/SchemaMigration.h"

namespace realmtap_server {

// The PostgreSQL schema, one step per version; its version is kept in the table schema_version.
// The steps run under an advisory lock, so several server processes starting at once migrate once.
extern const SchemaMigration kPgMigrations[];
extern const int kPgMigrationCount;

}  // namespace realmtap_server
