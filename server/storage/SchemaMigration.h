#pragma once

#include <functional>
#include <string>

namespace realmtap_server {

// One step of a backend's schema: it takes a database from version - 1 to `version`. A step is
// never edited once released; a change of schema is a new step at the end.
struct SchemaMigration {
    int version;      // the version after this step
    const char* sql;  // fixed statements only
};

// The version the last of `count` steps leaves a database at.
inline int LatestSchemaVersion(const SchemaMigration* steps, int count) {
    return steps[count - 1].version;
}

// The first step past `version`, or nullptr when the database is current. A database newer than
// the steps is refused with a StorageError naming `where`, so an older server never writes a
// schema it does not know.
const SchemaMigration* NextSchemaStep(int version, const SchemaMigration* steps, int count,
                                      const std::string& where);

// Runs, in order, every step past `version` through `apply` (which runs the step's statements and
// records its version). A database newer than the steps is refused with a StorageError naming
// `where`, so an older server never writes a schema it does not know.
void MigrateFrom(int version, const SchemaMigration* steps, int count, const std::string& where,
                 const std::function<void(const SchemaMigration&)>& apply);

}  // namespace realmtap_server
