#pragma once

// Shared set-up of the server suites: the backends every suite runs against, and small clients
// that speak the game's form posts and the platform service's sealed envelope.

#include <cjson/cJSON.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "helpers/PostgresTestDatabase.h"
#include "helpers/RealmtapServerProcess.h"
#include "net/crypto/MadLumenCrypto.h"
#include "storage/OpenStorage.h"
#include "storage/Storage.h"

namespace server_tests {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Every backend the suites run against; a suite is instantiated once per name. The strict
// PostgreSQL run of tests/CMakeLists.txt picks the cases of the second one by its index.
inline std::vector<std::string> Backends() {
    return {"sqlite", "postgresql"};
}

// The config lines that select the backend (the helper's own server_database line serves
// SQLite). For PostgreSQL each call names a fresh schema of the test cluster: servers given the
// same lines share one database.
inline std::vector<std::pair<std::string, std::string>> BackendSettings(
    const std::string& backend) {
    if (backend == "postgresql") {
        using testing_helpers::PostgresTestDatabase;
        PostgresTestDatabase::Schema schema = PostgresTestDatabase::FreshSchemaWithStandby();
        std::vector<std::pair<std::string, std::string>> lines = {
            {"storage", backend},
            {"postgresql_connection", schema.primary},
            {"postgresql_pool_size", "8"}};
        if (!schema.standby.empty()) {
            lines.emplace_back("postgresql_read_connection", schema.standby);
        }
        if (!PostgresTestDatabase::Isolation().empty()) {
            lines.emplace_back("postgresql_isolation", PostgresTestDatabase::Isolation());
        }
        return lines;
    }
    return {{"storage", backend}};
}

// The settings of a fresh database of the backend: files in `folder`, or a fresh PostgreSQL
// schema. Opening the same settings twice opens the same database.
inline realmtap_server::ServerConfig BackendConfig(const std::string& backend,
                                                   const std::filesystem::path& folder) {
    realmtap_server::ServerConfig config;
    config.storage = backend;
    config.database = (folder / "storage.sqlite").string();
    if (backend == "postgresql") {
        using testing_helpers::PostgresTestDatabase;
        PostgresTestDatabase::Schema schema = PostgresTestDatabase::FreshSchemaWithStandby();
        config.postgresConnection = schema.primary;
        if (!schema.standby.empty()) {
            config.postgresReadConnections = {schema.standby};
        }
        config.postgresSerializable = PostgresTestDatabase::Isolation() == "serializable";
        config.postgresPoolSize = 8;
    }
    return config;
}

// The storage of a backend opened in-process, on a fresh database in `folder`.
inline std::unique_ptr<realmtap_server::Storage> OpenBackend(const std::string& backend,
                                                             const std::filesystem::path& folder) {
    return realmtap_server::OpenStorage(BackendConfig(backend, folder));
}

inline std::string FormEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

inline std::string FormBody(const Fields& fields) {
    std::string body;
    for (const auto& [key, value] : fields) {
        if (!body.empty()) {
            body += "&";
        }
        body += FormEncode(key) + "=" + FormEncode(value);
    }
    return body;
}

// A platform reply's JSON, with absent members read as markers a test can see.
struct Json {
    explicit Json(const std::string& text) : root(cJSON_Parse(text.c_str())) {}
    ~Json() { cJSON_Delete(root); }
    const cJSON* Member(const char* key) const {
        return cJSON_GetObjectItemCaseSensitive(root, key);
    }
    bool Success() const { return cJSON_IsTrue(Member("success")); }
    double Number(const char* key) const {
        const cJSON* item = Member(key);
        return cJSON_IsNumber(item) ? item->valuedouble : -999;
    }
    std::string Text(const char* key) const {
        const cJSON* item = Member(key);
        return cJSON_IsString(item) ? item->valuestring : "<absent>";
    }
    cJSON* root;
};

struct Reply {
    int status = 0;  // 0: no reply at all
    std::string body;
};

inline Reply PostRaw(int port, const std::string& path, const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto result = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
    if (!result) {
        return {};
    }
    return {result->status, result->body};
}

inline Reply PostPage(const testing_helpers::RealmtapServerProcess& server, const std::string& page,
                      const Fields& fields) {
    return PostRaw(server.port(), "/game/" + page, FormBody(fields));
}

// The body the game's platform client posts for `function` with `data`.
inline std::string PlatformBody(const std::string& service, const std::string& function,
                                const std::string& sealed, std::size_t length) {
    return "serviceName=" + service + "&function=" + function + "&data=" + FormEncode(sealed) +
           "&length=" + std::to_string(length);
}

struct PlatformReply {
    int status = 0;
    bool opened = false;  // the body opened with the pass phrase
    std::string text;     // the opened reply, or the raw body when it did not open
};

inline PlatformReply OpenPlatformReply(const std::string& passPhrase, const Reply& reply) {
    PlatformReply result;
    result.status = reply.status;
    Lumen::MadLumenCrypto crypto(passPhrase);
    std::string opened;
    if (reply.status == 200 && crypto.aesDecrypt256(reply.body, opened) > 0) {
        result.opened = true;
        result.text = Lumen::MadLumenCrypto::PlaintextOf(opened);
    } else {
        result.text = reply.body;
    }
    return result;
}

inline std::string Seal(const std::string& passPhrase, const std::string& text) {
    Lumen::MadLumenCrypto crypto(passPhrase);
    std::string sealed;
    crypto.aesEncrypt256(text, sealed);
    return sealed;
}

inline PlatformReply CallPlatform(const testing_helpers::RealmtapServerProcess& server,
                                  const std::string& function, const std::string& data) {
    std::string body =
        PlatformBody(server.ServiceName(), function, Seal(server.PassPhrase(), data), data.size());
    return OpenPlatformReply(server.PassPhrase(), PostRaw(server.port(), "/platform", body));
}

}  // namespace server_tests

namespace server_tests {

// A server of the backend for one test, with wars started and ended by the test (admin
// schedule) unless the test's settings say otherwise.
inline testing_helpers::ServerSettings SettingsFor(
    const std::string& backend, std::vector<std::pair<std::string, std::string>> extra = {}) {
    testing_helpers::ServerSettings settings;
    settings.extra = BackendSettings(backend);
    settings.extra.emplace_back("war_schedule", "admin");
    // The suites play many players from one loopback address; the per-address rate limits are
    // tested on their own (ForgedRequestsTest), with settings that come later and so win.
    for (const char* key :
         {"rate_name_checks_per_minute", "rate_coupons_per_minute", "rate_lookups_per_minute"}) {
        settings.extra.emplace_back(key, "0");
    }
    // They also read back at once what they just wrote; the opponent search's cache, which may
    // answer from a second ago, is tested on its own (OpponentCacheTest).
    settings.extra.emplace_back("opponent_cache_ms", "0");
    for (auto& line : extra) {
        settings.extra.push_back(std::move(line));
    }
    return settings;
}

// The server's storage opened in this process from its config file, as an admin command does.
inline std::unique_ptr<realmtap_server::Storage> OpenServerStorage(
    const testing_helpers::RealmtapServerProcess& server) {
    realmtap_server::ServerConfig config;
    std::string error;
    if (!realmtap_server::LoadServerConfig(server.ConfigPath(), true, config, error)) {
        throw std::runtime_error(error);
    }
    return realmtap_server::OpenStorage(config);
}

// Every row of every table, in a stable order: two equal fingerprints mean nothing changed.
std::string StateFingerprint(const testing_helpers::RealmtapServerProcess& server);

// A well-formed team upload of `userId`.
inline Fields TeamFields(const std::string& userId, const std::string& name, int race, int level,
                         bool withCompanion = true) {
    std::string companions =
        withCompanion ? "{\"nItemId\":0,\"nRaceId\":2,\"nRaceType\":2,\"nChrLevel\":3,\"nGrade\":1,"
                        "\"nStep\":0,\"nReborn\":0,\"nName\":1,\"nAttack\":12.5,\"bBuy\":true,"
                        "\"bAttackMode\":true,\"nPriceType\":1,\"nPrice\":10,\"nCooltime\":5}"
                      : "";
    return {{"gameid", userId},
            {"name", name},
            {"race", std::to_string(race)},
            {"level", std::to_string(level)},
            {"statdata",
             "{\"nImgId\":2,\"nStep\":0,\"nGrade\":1,\"nHPMax\":300,\"nHPNow\":300,"
             "\"nLevel\":" +
                 std::to_string(level) + ",\"nAttack\":15.5}"},
            {"frienddata", "{\"arFriendList\":[" + companions + "],\"bFirstFriend\":true}"},
            {"buffstr", "1.5#2#0#3#0#1"},
            {"g_date", "1700000000"}};
}

inline Fields Without(Fields fields, const std::string& key) {
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&](const auto& field) { return field.first == key; }),
                 fields.end());
    return fields;
}

inline Fields With(Fields fields, const std::string& key, const std::string& value) {
    for (auto& field : fields) {
        if (field.first == key) {
            field.second = value;
            return fields;
        }
    }
    fields.emplace_back(key, value);
    return fields;
}

}  // namespace server_tests
