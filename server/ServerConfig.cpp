/*
 * Turns a "key = value" config file into a checked ServerConfig. LoadServerConfig reads the file
 * through Settings, refuses keys that ServerSettingKeys does not list, then checks the values and
 * stores them in the caller's config as it goes. The helpers before it parse whole numbers, place
 * a relative path and split connection strings. Faults gather in one list that decides the result
 * only at the end, so after a false return some fields may already be changed and the config must
 * not be used. Optional settings that are absent mostly leave their field alone, which is how the
 * defaults in ServerConfig take effect.
 */
#include "ServerConfig.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <vector>

#include "common/Settings.h"

namespace realmtap_server {

namespace {

// Accepts the text only when all of it is one decimal number from low to high, both included.
// from_chars skips no spaces and takes no leading '+', and it reports empty text and numbers
// beyond 64 bits through status. Comparing `end` with the end of the text refuses a tail: "80x"
// parses as 80 but stops at 'x'. On failure `value` is left as it was.
bool ParseInteger(const std::string& text, std::int64_t low, std::int64_t high,
                  std::int64_t& value) {
    std::int64_t parsed = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (status != std::errc() || end != text.data() + text.size() || parsed < low ||
        parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

// A relative database path is taken from the config file's folder, so the server finds the same
// file whatever folder it is started from (a service starts in /).
std::string ResolveBeside(const std::string& configPath, const std::string& file) {
    std::filesystem::path given(file);
    if (given.is_absolute()) {
        return file;
    }
    // The config path may itself be relative, so it is first made absolute against the current
    // folder. The error_code overload reports trouble in `code` instead of throwing.
    // lexically_normal works on the text alone, so the database file need not exist yet:
    // "../data/game.db" beside /etc/realm/server.conf becomes /etc/data/game.db.
    std::error_code code;
    std::filesystem::path folder =
        std::filesystem::absolute(std::filesystem::path(configPath), code).parent_path();
    return (folder / given).lexically_normal().string();
}

// Several connection strings in one setting, separated by ';'. A ';' inside a quoted value
// (password='a;b') belongs to the value.
std::vector<std::string> SplitConnections(const std::string& text) {
    std::vector<std::string> connections;
    std::string current;
    bool quoted = false;
    // Trims spaces around the piece and drops it when nothing else is left, so "a; ;b;" gives two
    // connections and an empty setting gives none.
    auto flush = [&] {
        const std::size_t first = current.find_first_not_of(' ');
        const std::size_t last = current.find_last_not_of(' ');
        if (first != std::string::npos) {
            connections.push_back(current.substr(first, last - first + 1));
        }
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes a backslash and the character after it are copied together, so an escaped
        // quote does not end the quoted value: password='a\';b' stays one piece. The backslash is
        // kept because libpq undoes the escape itself.
        if (c == '\\' && quoted && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == '\'') {
            quoted = !quoted;
        }
        if (c == ';' && !quoted) {
            flush();
        } else {
            current += c;
        }
    }
    // The last piece has no ';' after it, so it is still waiting in `current` here.
    flush();
    return connections;
}

}  // namespace

const std::vector<std::string>& ServerSettingKeys() {
    // Built once, on the first call, and shared by later ones. A key that LoadServerConfig reads
    // must also stand here, or a file that uses it is refused as holding an unknown setting.
    static const std::vector<std::string> keys = {
        "server_listen",
        "server_threads",
        "server_io_threads",
        "server_queue_length",
        "server_max_body_bytes",
        "storage",
        "server_database",
        "postgresql_connection",
        "postgresql_pool_size",
        "platform_service",
        "platform_pass_phrase",
        "war_schedule",
        "war_length_seconds",
        "name_supporters_max",
        "name_hold_seconds",
        "opponent_seed",
        "opponent_cache_ms",
        "postgresql_read_connection",
        "postgresql_isolation",
        "postgresql_statement_timeout_ms",
        "postgresql_lock_timeout_ms",
        "postgresql_pool_wait_ms",
        "postgresql_connect_timeout_seconds",
        "postgresql_tcp_user_timeout_ms",
        "server_max_header_bytes",
        "server_max_headers",
        "server_idle_seconds",
        "server_header_seconds",
        "server_body_seconds",
        "server_write_seconds",
        "server_connections_per_address",
        "server_max_connections",
        "server_buffer_budget_bytes",
        "server_trusted_proxies",
        "rate_name_checks_per_minute",
        "rate_coupons_per_minute",
        "rate_lookups_per_minute",
    };
    return keys;
}

bool LoadServerConfig(const std::string& path, bool forAdmin, ServerConfig& config,
                      std::string& error) {
    Settings settings;
    // Without a readable file there is nothing to check, so this failure returns at once, with the
    // path added to the reason LoadFile gave.
    if (!settings.LoadFile(path, &error)) {
        error += " (" + path + ")";
        return false;
    }
    // Every fault of the file is collected, so that one run tells the operator all there is to
    // mend rather than one setting per start.
    std::vector<std::string> faults;
    auto missing = [&](const char* key) {
        faults.push_back(path + ": the setting " + std::string(key) + " is missing");
    };
    auto bad = [&](const char* key, const std::string& expected) {
        faults.push_back(path + ": the setting " + std::string(key) + " must be " + expected);
    };

    // A misspelt key would otherwise go unnoticed and leave its setting at the default. Keys of
    // the storage that is not chosen are still known keys, so one file may hold both sets.
    for (const std::string& key : settings.Keys()) {
        const auto& known = ServerSettingKeys();
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            faults.push_back(path + ": " + key + " is not a setting of the server");
        }
    }

    std::string listen = settings.Get("server_listen");
    if (!listen.empty()) {
        // The last ':' splits host from port, so an IPv6 host keeps its own colons: "[::1]:8080"
        // gives "[::1]" and 8080. A colon at position 0 would mean an empty host and is refused.
        // An admin run may leave the setting out, but one that is given is checked all the same.
        std::size_t colon = listen.rfind(':');
        std::int64_t port = 0;
        if (colon == std::string::npos || colon == 0 ||
            !ParseInteger(listen.substr(colon + 1), 0, 65535, port)) {
            bad("server_listen", "HOST:PORT, for example 127.0.0.1:0");
        } else {
            config.listenHost = listen.substr(0, colon);
            config.listenPort = static_cast<int>(port);
        }
    } else if (!forAdmin) {
        missing("server_listen");
    }

    std::string storage = settings.Get("storage");
    if (!storage.empty()) {
        config.storage = storage;
    }
    // Only the chosen storage's database and connection settings are read and required here. The
    // numeric postgresql_ settings are in the table further down and are range-checked whichever
    // storage is chosen.
    if (config.storage == "sqlite") {
        config.database = settings.Get("server_database");
        if (config.database.empty()) {
            missing("server_database");
        } else {
            config.database = ResolveBeside(path, config.database);
        }
    } else if (config.storage == "postgresql") {
        config.postgresConnection = settings.Get("postgresql_connection");
        if (config.postgresConnection.empty()) {
            missing("postgresql_connection");
        }
        config.postgresReadConnections =
            SplitConnections(settings.Get("postgresql_read_connection"));
        // An absent setting and "read committed" both leave postgresSerializable as it was, which
        // is false in a fresh config.
        const std::string isolation = settings.Get("postgresql_isolation");
        if (isolation == "serializable") {
            config.postgresSerializable = true;
        } else if (!isolation.empty() && isolation != "read committed") {
            bad("postgresql_isolation", "read committed or serializable");
        }
    } else {
        bad("storage", "sqlite or postgresql");
    }

    config.platformService = settings.Get("platform_service");
    config.passPhrase = settings.Get("platform_pass_phrase");
    // The two values are copied for admin runs too, but only a serving process is refused for
    // lacking them.
    if (!forAdmin) {
        if (config.platformService.empty()) {
            missing("platform_service");
        }
        // The empty pass phrase would seal with a key anyone can compute.
        if (config.passPhrase.empty()) {
            missing("platform_pass_phrase");
        }
    }

    // Addresses as the server sees its peers (IPv4 dotted, IPv6 without brackets), by ','.
    {
        const std::string proxies = settings.Get("server_trusted_proxies");
        std::size_t start = 0;
        while (start < proxies.size()) {
            std::size_t end = std::min(proxies.find(',', start), proxies.size());
            std::string address = proxies.substr(start, end - start);
            // A piece of nothing but spaces is emptied by the first erase, since npos erases to
            // the end. In the second, npos + 1 wraps to 0, which is harmless on the empty string,
            // and the check below then skips the piece.
            address.erase(0, address.find_first_not_of(' '));
            address.erase(address.find_last_not_of(' ') + 1);
            if (!address.empty()) {
                config.trustedProxies.push_back(address);
            }
            start = end + 1;
        }
    }

    std::string schedule = settings.Get("war_schedule");
    // Only "admin" changes anything; "auto" and an absent setting keep the schedule the config
    // came with.
    if (schedule == "admin") {
        config.warSchedule.automatic = false;
    } else if (!schedule.empty() && schedule != "auto") {
        bad("war_schedule", "auto or admin");
    }
    // One row per numeric setting: its key, the lowest and highest value allowed, and the step
    // that stores it. A new row also needs its key in ServerSettingKeys.
    struct IntegerSetting {
        const char* key;
        std::int64_t low, high;
        std::function<void(std::int64_t)> apply;
    };
    // The ranges also protect the conversions: every value cast to int has an upper bound that
    // fits one, and opponent_seed ends at UINT32_MAX. Settings in seconds that feed a millisecond
    // field are multiplied in 64 bits, as 365 days come to 31536000000 ms, more than 32 bits hold.
    // The lambdas refer to the caller's config, so the table is of use only during this call.
    const IntegerSetting integers[] = {
        {"war_length_seconds", 1, 365LL * 86400,
         [&](std::int64_t v) { config.warSchedule.lengthMs = v * 1000; }},
        {"name_supporters_max", 0, 1000000,
         [&](std::int64_t v) { config.supportersMax = static_cast<int>(v); }},
        {"name_hold_seconds", 0, 365LL * 86400,
         [&](std::int64_t v) { config.nameHoldMs = v * 1000; }},
        {"postgresql_pool_size", 1, 1000,
         [&](std::int64_t v) { config.postgresPoolSize = static_cast<int>(v); }},
        {"postgresql_statement_timeout_ms", 100, 3600LL * 1000,
         [&](std::int64_t v) { config.postgresStatementTimeoutMs = static_cast<int>(v); }},
        {"postgresql_lock_timeout_ms", 10, 3600LL * 1000,
         [&](std::int64_t v) { config.postgresLockTimeoutMs = static_cast<int>(v); }},
        {"postgresql_pool_wait_ms", 10, 3600LL * 1000,
         [&](std::int64_t v) { config.postgresPoolWaitMs = static_cast<int>(v); }},
        {"postgresql_connect_timeout_seconds", 2, 3600,
         [&](std::int64_t v) { config.postgresConnectTimeoutSeconds = static_cast<int>(v); }},
        {"postgresql_tcp_user_timeout_ms", 100, 3600LL * 1000,
         [&](std::int64_t v) { config.postgresTcpUserTimeoutMs = static_cast<int>(v); }},
        {"server_threads", 1, 4096, [&](std::int64_t v) { config.threads = static_cast<int>(v); }},
        {"server_io_threads", 0, 256,
         [&](std::int64_t v) { config.ioThreads = static_cast<int>(v); }},
        {"server_queue_length", 1, 1000000,
         [&](std::int64_t v) { config.queueLength = static_cast<std::size_t>(v); }},
        {"server_max_body_bytes", 1024, 256LL * 1024 * 1024,
         [&](std::int64_t v) { config.maxBodyBytes = static_cast<std::size_t>(v); }},
        {"opponent_seed", 0, UINT32_MAX,
         [&](std::int64_t v) { config.opponentSeed = static_cast<std::uint32_t>(v); }},
        {"opponent_cache_ms", 0, 60000, [&](std::int64_t v) { config.opponentCacheMs = v; }},
        {"server_max_header_bytes", 1024, 1024 * 1024,
         [&](std::int64_t v) { config.maxHeaderBytes = static_cast<std::size_t>(v); }},
        {"server_max_headers", 1, 10000,
         [&](std::int64_t v) { config.maxHeaders = static_cast<int>(v); }},
        {"server_idle_seconds", 1, 3600,
         [&](std::int64_t v) { config.idleSeconds = static_cast<int>(v); }},
        {"server_header_seconds", 1, 3600,
         [&](std::int64_t v) { config.headerSeconds = static_cast<int>(v); }},
        {"server_body_seconds", 1, 3600,
         [&](std::int64_t v) { config.bodySeconds = static_cast<int>(v); }},
        {"server_write_seconds", 1, 3600,
         [&](std::int64_t v) { config.writeSeconds = static_cast<int>(v); }},
        {"server_connections_per_address", 0, 1000000,
         [&](std::int64_t v) { config.connectionsPerAddress = static_cast<int>(v); }},
        {"server_max_connections", 1, 1000000,
         [&](std::int64_t v) { config.maxConnections = static_cast<int>(v); }},
        {"server_buffer_budget_bytes", 1024 * 1024, 64LL * 1024 * 1024 * 1024,
         [&](std::int64_t v) { config.bufferBudgetBytes = static_cast<std::size_t>(v); }},
        {"rate_name_checks_per_minute", 0, 1000000,
         [&](std::int64_t v) { config.rateLimits.nameChecksPerMinute = static_cast<int>(v); }},
        {"rate_coupons_per_minute", 0, 1000000,
         [&](std::int64_t v) { config.rateLimits.couponsPerMinute = static_cast<int>(v); }},
        {"rate_lookups_per_minute", 0, 1000000,
         [&](std::int64_t v) { config.rateLimits.lookupsPerMinute = static_cast<int>(v); }},
    };
    for (const IntegerSetting& setting : integers) {
        std::string text = settings.Get(setting.key);
        // An absent setting skips its row, so the field keeps its default and no range is applied
        // to it.
        if (text.empty()) {
            continue;
        }
        std::int64_t value = 0;
        // `apply` runs only on a value within its range. A bad one is noted and the loop goes on,
        // so later rows are checked too.
        if (!ParseInteger(text, setting.low, setting.high, value)) {
            bad(setting.key, "a whole number from " + std::to_string(setting.low) + " to " +
                                 std::to_string(setting.high));
            continue;
        }
        setting.apply(value);
    }
    // Faults are joined with line breaks between them and none after the last. Clearing first
    // removes whatever the caller's string held.
    if (!faults.empty()) {
        error.clear();
        for (const std::string& fault : faults) {
            error += (error.empty() ? "" : "\n") + fault;
        }
        return false;
    }
    return true;
}

}  // namespace realmtap_server
