#include "storage/OpenStorage.h"

#include "storage/postgres/PgStorage.h"
#include "storage/sqlite/SqliteStorage.h"

namespace realmtap_server {

std::unique_ptr<Storage> OpenStorage(const ServerConfig& config) {
    if (config.storage == "sqlite") {
        return std::make_unique<SqliteStorage>(config.database);
    }
    if (config.storage == "postgresql") {
        return std::make_unique<PgStorage>(config.postgresConnection, config.postgresPoolSize);
    }
    throw StorageError("unknown storage backend: " + config.storage);
}

}  // namespace realmtap_server
