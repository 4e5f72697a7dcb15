/*
 * Turns the `storage` setting into a backend object that the caller owns. SQLite needs only the
 * database setting; for PostgreSQL the connection, pool, isolation and limits are first copied
 * into a PgSettings.
 */
#include "storage/OpenStorage.h"

#include "storage/postgres/PgStorage.h"
#include "storage/sqlite/SqliteStorage.h"

namespace realmtap_server {

std::unique_ptr<Storage> OpenStorage(const ServerConfig& config) {
    // Names are compared exactly, so "SQLite" matches neither backend.
    if (config.storage == "sqlite") {
        return std::make_unique<SqliteStorage>(config.database);
    }
    if (config.storage == "postgresql") {
        PgSettings settings;
        settings.connection = config.postgresConnection;
        settings.readConnections = config.postgresReadConnections;
        settings.poolSize = config.postgresPoolSize;
        settings.isolation =
            config.postgresSerializable ? PgIsolation::Serializable : PgIsolation::ReadCommitted;
        // Units differ among the limits: the connect timeout is in seconds, the others in
        // milliseconds.
        settings.limits.statementTimeoutMs = config.postgresStatementTimeoutMs;
        settings.limits.lockTimeoutMs = config.postgresLockTimeoutMs;
        settings.limits.poolWaitMs = config.postgresPoolWaitMs;
        settings.limits.connectTimeoutSeconds = config.postgresConnectTimeoutSeconds;
        settings.limits.tcpUserTimeoutMs = config.postgresTcpUserTimeoutMs;
        return std::make_unique<PgStorage>(settings);
    }
    // No default backend: a misspelled name stops here.
    throw StorageError("unknown storage backend: " + config.storage);
}

}  // namespace realmtap_server
