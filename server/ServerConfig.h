#pragma once

// The server's settings, read from the same kind of "key = value" config file as the game's.
//
//   server_listen           HOST:PORT to serve on (port 0: any free port)            required
//   storage                 "sqlite" (the default) or "postgresql"
//   server_database         the SQLite file (relative: beside the config) required with sqlite
//   postgresql_connection   a libpq connection string or URI     required with storage = postgresql
//   postgresql_pool_size    connections each process keeps open at most (default 16), to the
//                           primary and to each standby
//   postgresql_read_connection  hot standbys that serve the read-only pages: connection
//                           strings separated by ';' (none by default)
//   postgresql_isolation    "read committed" (default) or "serializable": what every
//                           transaction asks for
//   postgresql_statement_timeout_ms  longest statement (default 2000)
//   postgresql_lock_timeout_ms       longest wait for a row lock (default 1000)
//   postgresql_pool_wait_ms          longest wait for a free connection (default 1000)
//   postgresql_connect_timeout_seconds  longest wait to connect (default 3, at least 2)
//   postgresql_tcp_user_timeout_ms   longest time sent data may stay unacknowledged (5000)
//   platform_service        the game's name at the platform service                   required
//   platform_pass_phrase    the sealing pass phrase (never logged or shown)           required
//   war_schedule            "auto" (a new war starts when none runs; default) or "admin"
//   war_length_seconds      how long a war runs (default 86400)
//   name_supporters_max     supporters counted per player at most (default 20)
//   name_hold_seconds       how long a checked name stays reserved for its first upload (0)
//   server_threads          threads that run requests (the storage calls; default 32)
//   server_io_threads       threads that read and write connections (0, the default: one per
//                           core the process may run on, at most 8)
//   server_queue_length     requests waiting for a free request thread at most; past it 503
//                           (default 1024)
//   server_max_body_bytes   largest request body taken (default 2097152)
//   opponent_seed           seeds the random choice among fitting opponents (0, the default:
//                           a fresh seed at start), so a test can repeat a run of choices
//   opponent_cache_ms       how old an opponent search's answer may be when it is served
//                           again (default 1000; 0: every search reads the database)
//   server_max_header_bytes largest request line and headers together (default 8192)
//   server_max_headers      most header fields in one request (default 64)
//   server_idle_seconds     longest wait for a request on an open connection (default 5)
//   server_header_seconds   longest time for a request line and headers (default 10)
//   server_body_seconds     longest time for a request body (default 30)
//   server_write_seconds    longest time a client may take to read a reply (default 30)
//   server_connections_per_address  open connections of one client address (default 256; 0: any)
//   server_max_connections  open connections in all (default 10000)
//   server_buffer_budget_bytes  bytes of bodies and replies held at once (default 268435456)
//   server_trusted_proxies  addresses (separated by ',') whose X-Forwarded-For names the client
//   rate_name_checks_per_minute  name checks per client address and minute (default 20; 0: any)
//   rate_coupons_per_minute      coupon codes tried per client address and minute (default 10)
//   rate_lookups_per_minute      backups, restores and mail lists per address and minute (120)

#include <cstdint>
#include <string>
#include <vector>

#include "http/RateLimiter.h"
#include "storage/Storage.h"

namespace realmtap_server {

struct ServerConfig {
    std::string listenHost;
    int listenPort = 0;
    std::string storage = "sqlite";
    std::string database;
    std::string postgresConnection;  // holds the database password: never logged or shown
    int postgresPoolSize = 16;
    std::vector<std::string> postgresReadConnections;  // hold passwords too
    bool postgresSerializable = false;
    int postgresStatementTimeoutMs = 2000;
    int postgresLockTimeoutMs = 1000;
    int postgresPoolWaitMs = 1000;
    int postgresConnectTimeoutSeconds = 3;
    int postgresTcpUserTimeoutMs = 5000;
    std::string platformService;
    std::string passPhrase;
    WarSchedule warSchedule{true, 86400LL * 1000};
    int supportersMax = 20;
    // No hold by default: the name check carries no user id, so a hold would also refuse the
    // player who checked the name when they check it again (after a supporter was not found, or a
    // reply that did not arrive), and a new player could not get past the title. A name is taken
    // from its owner's first team upload on.
    std::int64_t nameHoldMs = 0;
    int threads = 32;
    int ioThreads = 0;
    std::size_t queueLength = 1024;
    std::size_t maxBodyBytes = 2 * 1024 * 1024;
    std::uint32_t opponentSeed = 0;
    std::int64_t opponentCacheMs = 1000;
    std::size_t maxHeaderBytes = 8 * 1024;
    int maxHeaders = 64;
    int idleSeconds = 5;
    int headerSeconds = 10;
    int bodySeconds = 30;
    int writeSeconds = 30;
    // Players behind one carrier's address translation share an address, each with a connection
    // or two; a balancer in front of the server shows one address for all (set 0 there).
    int connectionsPerAddress = 256;
    int maxConnections = 10000;
    std::size_t bufferBudgetBytes = 256 * 1024 * 1024;
    RateLimits rateLimits;
    std::vector<std::string> trustedProxies;
};

// Every key a server config may hold (packaging/server.conf documents each one).
const std::vector<std::string>& ServerSettingKeys();

// Reads and checks the config file. False when the file cannot be read, a required setting is
// missing, a value is malformed or a key is not a setting; `error` then holds one line per fault,
// each naming the file and the setting, all of them at once. A relative server_database is taken
// from the config file's folder. With `forAdmin` the listen address is not required (admin
// commands only open the storage).
bool LoadServerConfig(const std::string& path, bool forAdmin, ServerConfig& config,
                      std::string& error);

}  // namespace realmtap_server
