#pragma once

namespace realmtap_server {

// One step of a backend's schema: it takes a database from version - 1 to `version`. A step is
// never edited once released; a change of schema is a new step at the end.
struct SchemaMigration {
    int version;      // the version after this step
    const char* sql;  // fixed statements only
};

}  // namespace realmtap_server
