/*
 * Works out which schema steps a database lacks and runs them one at a time. MigrateFrom advances
 * its own copy of the version only after `apply` returns, so an exception ends the run at that
 * step.
 */
#include "storage/SchemaMigration.h"

#include "storage/Storage.h"

namespace realmtap_server {

const SchemaMigration* NextSchemaStep(int version, const SchemaMigration* steps, int count,
                                      const std::string& where) {
    // Reads the last step, so `count` must be at least 1.
    const int latest = LatestSchemaVersion(steps, count);
    if (version > latest) {
        throw StorageError("the database " + where + " has schema version " +
                           std::to_string(version) + ", newer than this server's " +
                           std::to_string(latest));
    }
    for (int i = 0; i < count; ++i) {
        // Relies on ascending versions: at version 2 of 4, this gives step 3.
        if (steps[i].version > version) {
            return &steps[i];
        }
    }
    return nullptr;
}

void MigrateFrom(int version, const SchemaMigration* steps, int count, const std::string& where,
                 const std::function<void(const SchemaMigration&)>& apply) {
    while (const SchemaMigration* step = NextSchemaStep(version, steps, count, where)) {
        apply(*step);
        version = step->version;
    }
}

}  // namespace realmtap_server
