#include "storage/postgres/PgStorage.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "storage/MailId.h"
#include "storage/postgres/PgSchema.h"

namespace realmtap_server {

namespace {

// The database's time in milliseconds since the epoch: the start of the transaction, so that
// every statement of one decision sees the same moment.
#define REALMTAP_DATABASE_NOW "(EXTRACT(EPOCH FROM now()) * 1000)::bigint"

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

PgParam Time(DecisionTime now) {
    return now ? PgParam(Number(*now)) : std::nullopt;
}

War ReadWar(const PgResult& rows, int row) {
    War war;
    war.id = rows.Int(row, 0);
    war.startedAt = rows.Int(row, 1);
    war.endsAt = rows.Int(row, 2);
    if (!rows.IsNull(row, 3)) {
        war.endedAt = rows.Int(row, 3);
    }
    return war;
}

// A player's team as its columns come, in this order, from "SELECT " REALMTAP_TEAM_COLUMNS.
#define REALMTAP_TEAM_COLUMNS                                                               \
    "user_id, name, race, level, stat_data, skill_data, buff_text, fighters, client_time, " \
    "saved_at"

Team ReadTeam(const PgResult& rows, int row) {
    Team team;
    team.userId = rows.Text(row, 0);
    team.name = rows.Text(row, 1);
    team.race = static_cast<int>(rows.Int(row, 2));
    team.level = static_cast<int>(rows.Int(row, 3));
    team.statData = rows.Text(row, 4);
    team.skillData = rows.Text(row, 5);
    team.buffText = rows.Text(row, 6);
    team.fighters = static_cast<int>(rows.Int(row, 7));
    team.clientTime = rows.Int(row, 8);
    team.savedAt = rows.Int(row, 9);
    return team;
}

// The opponent candidates: two index range scans, one up and one down from the asked level, so
// the cost does not grow with the number of players of the race.
#define REALMTAP_OPPONENT_SEARCH(columns)                                   \
    "(SELECT " columns                                                      \
    " FROM players p "                                                      \
    "  WHERE race = $1::integer AND level >= $2::integer "                  \
    "  AND level <= $2::integer + $3::integer AND fighters >= $4::integer " \
    "  AND user_id <> $5::text "                                            \
    "  AND NOT EXISTS (SELECT 1 FROM bans b WHERE b.user_id = p.user_id) "  \
    "  ORDER BY level ASC LIMIT $6::integer) "                              \
    "UNION ALL "                                                            \
    "(SELECT " columns                                                      \
    " FROM players p "                                                      \
    "  WHERE race = $1::integer AND level < $2::integer "                   \
    "  AND level >= $2::integer - $3::integer AND fighters >= $4::integer " \
    "  AND user_id <> $5::text "                                            \
    "  AND NOT EXISTS (SELECT 1 FROM bans b WHERE b.user_id = p.user_id) "  \
    "  ORDER BY level DESC LIMIT $6::integer)"
#define REALMTAP_OPPONENT_CANDIDATES REALMTAP_OPPONENT_SEARCH("user_id, level")

std::vector<PgParam> OpponentParams(const OpponentQuery& query) {
    return {Number(query.race),        Number(query.level), Number(query.levelWindow),
            Number(query.minFighters), query.askerId,       Number(query.limit)};
}

// The running war at `now`, with the time it was decided at (the database's when `now` is
// unset).
std::optional<War> RunningWar(PgConnection& db, DecisionTime now, std::int64_t& decidedAt) {
    PgResult rows = db.Execute("running_war",
                               "SELECT w.id, w.started_at, w.ends_at, w.ended_at, t.now FROM "
                               "(SELECT COALESCE($1::bigint, " REALMTAP_DATABASE_NOW
                               ") AS now) t "
                               "LEFT JOIN wars w ON w.ended_at IS NULL AND w.ends_at > t.now "
                               "ORDER BY w.id DESC LIMIT 1",
                               {Time(now)});
    decidedAt = rows.Int(0, 4);
    if (rows.IsNull(0, 0)) {
        return std::nullopt;
    }
    return ReadWar(rows, 0);
}

std::optional<War> LastWar(PgConnection& db) {
    PgResult rows = db.Execute(
        "last_war", "SELECT id, started_at, ends_at, ended_at FROM wars ORDER BY id DESC LIMIT 1");
    if (rows.Rows() == 0) {
        return std::nullopt;
    }
    return ReadWar(rows, 0);
}

std::array<std::int64_t, 3> RaceKills(PgConnection& db, std::int64_t warId) {
    std::array<std::int64_t, 3> kills{};
    PgResult rows = db.Execute(
        "race_kills",
        "SELECT race, SUM(kills) FROM war_scores WHERE war_id = $1::bigint GROUP BY race",
        {Number(warId)});
    for (int row = 0; row < rows.Rows(); ++row) {
        const std::int64_t race = rows.Int(row, 0);
        if (race >= 1 && race <= 3) {
            kills[race - 1] = rows.Int(row, 1);
        }
    }
    return kills;
}

// Takes the war schedule's lock for the rest of the transaction and gives the time of the
// decision.
std::int64_t LockSchedule(PgConnection& db, DecisionTime now) {
    PgResult rows = db.Execute("lock_war_schedule",
                               "SELECT COALESCE($1::bigint, " REALMTAP_DATABASE_NOW
                               ") FROM war_schedule WHERE id = 1 FOR UPDATE",
                               {Time(now)});
    if (rows.Rows() != 1) {
        throw StorageError("the war schedule's row is missing from the database");
    }
    return rows.Int(0, 0);
}

// A war whose time ran out is ended at its planned end.
void EndExpiredWars(PgConnection& db, std::int64_t now) {
    db.Execute(
        "end_expired_wars",
        "UPDATE wars SET ended_at = ends_at WHERE ended_at IS NULL AND ends_at <= $1::bigint",
        {Number(now)});
}

// Under the schedule's lock: the next id is one more than the last war's.
War InsertWar(PgConnection& db, std::int64_t now, std::int64_t lengthMs) {
    PgResult rows = db.Execute("insert_war",
                               "INSERT INTO wars (id, started_at, ends_at) "
                               "SELECT COALESCE(MAX(id), 0) + 1, $1::bigint, $2::bigint FROM wars "
                               "RETURNING id, started_at, ends_at, ended_at",
                               {Number(now), Number(now + lengthMs)});
    return ReadWar(rows, 0);
}

WarStanding ReadStanding(const PgResult& rows, int row) {
    WarStanding standing;
    standing.userId = rows.Text(row, 0);
    standing.name = rows.Text(row, 1);
    standing.race = static_cast<int>(rows.Int(row, 2));
    standing.kills = rows.Int(row, 3);
    return standing;
}

// What the start-up line may show of a connection string: where the database is, never the
// password.
std::string DescribeConnection(const std::string& connectionString) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), &error);
    if (options == nullptr) {
        PQfreemem(error);
        return "postgresql (connection string not readable)";
    }
    std::string host, port, dbname, user;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (option->val == nullptr) {
            continue;
        }
        const std::string keyword = option->keyword;
        if (keyword == "host" || keyword == "hostaddr") {
            host = option->val;
        } else if (keyword == "port") {
            port = option->val;
        } else if (keyword == "dbname") {
            dbname = option->val;
        } else if (keyword == "user") {
            user = option->val;
        }
    }
    PQconninfoFree(options);
    std::string text = "postgresql ";
    if (!user.empty()) {
        text += user + "@";
    }
    text += host.empty() ? "localhost" : host;
    if (!port.empty()) {
        text += ":" + port;
    }
    if (!dbname.empty()) {
        text += "/" + dbname;
    }
    return text;
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long an unreachable standby is left alone before its reads are tried again.
constexpr std::int64_t kStandbyRestMs = 5000;

// A statement of the schema's bootstrap, in a transaction of its own. Two processes creating the
// same table at the same moment can both pass IF NOT EXISTS and one then fails on the catalog's
// unique index; run again, it finds the table.
void RunSchemaBootstrap(PgPool& pool, const char* sql) {
    for (int attempt = 1;; ++attempt) {
        try {
            InTransaction(pool, [&](PgConnection& db) { db.Run(sql); });
            return;
        } catch (const PgError& error) {
            const bool raced = error.State() == "23505" || error.State() == "42P07";
            if (!raced || attempt >= 5) {
                throw;
            }
        }
    }
}

}  // namespace

PgStorage::PgStorage(const PgSettings& settings)
    : description_(DescribeConnection(settings.connection)),
      pool_(std::make_shared<PgPool>(settings.connection, settings.poolSize, settings.limits,
                                     settings.isolation)),
      readPool_(pool_) {
    for (const std::string& standby : settings.readConnections) {
        if (std::string fault = ConnectionStringFault(standby); !fault.empty()) {
            throw StorageError("postgresql_read_connection: " + fault);
        }
        replicas_.push_back(std::unique_ptr<PgStorage>(
            new PgStorage(*this, std::make_shared<PgPool>(standby, settings.poolSize,
                                                          settings.limits, settings.isolation))));
    }
    Migrate(settings);
}

PgStorage::PgStorage(PgStorage& primary, std::shared_ptr<PgPool> standby)
    : description_(primary.description_), pool_(primary.pool_), readPool_(std::move(standby)) {}

PgStorage::~PgStorage() = default;

int PgStorage::CurrentSchemaVersion() {
    return LatestSchemaVersion(kPgMigrations, kPgMigrationCount);
}

std::string PgStorage::Describe() const {
    std::string text = description_;
    if (!replicas_.empty()) {
        text += ", reads of the read-only pages on " + std::to_string(replicas_.size()) +
                " standby" + (replicas_.size() == 1 ? "" : "s");
    }
    return text;
}

Storage& PgStorage::ReadReplica() {
    if (replicas_.empty()) {
        return *this;
    }
    return *replicas_[nextReplica_.fetch_add(1, std::memory_order_relaxed) % replicas_.size()];
}

template <class Work>
auto PgStorage::Read(Work&& work) {
    if (readPool_ != pool_ && SteadyMs() >= standbyDownUntilMs_.load()) {
        try {
            return WithConnection(*readPool_, work);
        } catch (const PgError& error) {
            if (error.What() == PgError::Kind::Statement) {
                throw;
            }
            standbyDownUntilMs_ = SteadyMs() + kStandbyRestMs;
        }
    }
    return WithConnection(*pool_, work);
}

bool PgStorage::TakeSharedRateToken(const std::string& bucket, int perMinute) {
    // A row untouched for a minute has refilled to its whole budget, which is what no row
    // means: such rows are removed now and then, so the table holds only the addresses of the
    // last minute.
    if (rateCalls_.fetch_add(1, std::memory_order_relaxed) % 1024 == 0) {
        WithConnection(*pool_, [](PgConnection& db) {
            db.Execute("prune_rate_buckets",
                       "DELETE FROM rate_buckets WHERE updated_ms <= " REALMTAP_DATABASE_NOW
                       " - 60000");
        });
    }
    // One statement, so the bucket's row is read and changed under its lock; by the database's
    // clock, which every process shares. A request refused changes nothing. Run again after a
    // lost connection it may take a second token, which errs towards refusing.
    return WithConnection(*pool_, [&](PgConnection& db) {
        return db.Execute(
                     "take_rate_token",
                     "INSERT INTO rate_buckets AS b (bucket, tokens, updated_ms) "
                     "SELECT $1::text, $2::float8 - 1, " REALMTAP_DATABASE_NOW
                     " ON CONFLICT (bucket) DO UPDATE SET tokens = LEAST($2::float8, b.tokens + "
                     "GREATEST(excluded.updated_ms - b.updated_ms, 0) * $2::float8 / 60000.0) "
                     "- 1, updated_ms = excluded.updated_ms "
                     "WHERE LEAST($2::float8, b.tokens + GREATEST(excluded.updated_ms - "
                     "b.updated_ms, 0) * $2::float8 / 60000.0) >= 1 "
                     "RETURNING b.tokens",
                     {bucket, Number(perMinute)})
                   .Rows() == 1;
    });
}

void PgStorage::Migrate(const PgSettings& settings) {
    // Schema changes may take long on a big table: their own connection, without the bounds
    // meant for requests.
    PgLimits patient = settings.limits;
    patient.statementTimeoutMs = 30 * 60 * 1000;
    patient.lockTimeoutMs = 5 * 60 * 1000;
    patient.poolWaitMs = 60 * 1000;
    PgPool schema(settings.connection, 1, patient, settings.isolation);
    RunSchemaBootstrap(schema, "CREATE TABLE IF NOT EXISTS schema_lock (id INTEGER PRIMARY KEY)");
    RunSchemaBootstrap(schema,
                       "INSERT INTO schema_lock (id) VALUES (1) ON CONFLICT (id) DO NOTHING");
    RunSchemaBootstrap(schema,
                       "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    // One step per transaction, each under the lock, each checking the version again: another
    // process may have gone further meanwhile.
    for (bool current = false; !current;) {
        InTransaction(schema, [&](PgConnection& db) {
            db.Run("SELECT id FROM schema_lock WHERE id = 1 FOR UPDATE");
            PgResult rows = db.Execute("schema_version_read", "SELECT version FROM schema_version");
            const int version = rows.Rows() == 0 ? 0 : static_cast<int>(rows.Int(0, 0));
            if (rows.Rows() == 0) {
                db.Run("INSERT INTO schema_version (version) VALUES (0)");
            }
            const SchemaMigration* step =
                NextSchemaStep(version, kPgMigrations, kPgMigrationCount, description_);
            current = step == nullptr;
            if (step != nullptr) {
                db.Run(step->sql);
                db.Execute("schema_version_write",
                           "UPDATE schema_version SET version = $1::integer",
                           {Number(step->version)});
            }
        });
    }
}

int PgStorage::SchemaVersion() {
    return Read([&](PgConnection& db) {
        PgResult rows = db.Execute("schema_version_read", "SELECT version FROM schema_version");
        return rows.Rows() == 0 ? 0 : static_cast<int>(rows.Int(0, 0));
    });
}

bool PgStorage::Answers() {
    try {
        PgPool::Lease db = pool_->Acquire();
        return db->Execute("health", "SELECT 1").Rows() == 1;
    } catch (const StorageError&) {
        return false;
    }
}

// ---- Players and teams ----

bool PgStorage::SaveTeam(const Team& team) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        PgResult saved = db.Execute(
            "save_team",
            "INSERT INTO players (user_id, name, race, level, stat_data, skill_data, "
            "buff_text, fighters, client_time, saved_at) "
            "SELECT $1::text, $2::text, $3::integer, $4::integer, $5::text, $6::text, "
            "$7::text, $8::integer, $9::bigint, $10::bigint "
            "WHERE NOT EXISTS (SELECT 1 FROM bans WHERE user_id = $1::text) "
            "ON CONFLICT (user_id) DO UPDATE SET name = excluded.name, "
            "race = excluded.race, level = excluded.level, stat_data = excluded.stat_data, "
            "skill_data = excluded.skill_data, buff_text = excluded.buff_text, "
            "fighters = excluded.fighters, client_time = excluded.client_time, "
            "saved_at = excluded.saved_at",
            {team.userId, team.name, Number(team.race), Number(team.level), team.statData,
             team.skillData, team.buffText, Number(team.fighters), Number(team.clientTime),
             Number(team.savedAt)});
        if (saved.Affected() == 0) {
            db.KeepNothing();
            return false;
        }
        db.Execute("claim_name",
                   "INSERT INTO names (name, user_id, reserved_at) "
                   "VALUES ($1::text, $2::text, $3::bigint) "
                   "ON CONFLICT (name) DO UPDATE SET user_id = excluded.user_id "
                   "WHERE names.user_id IS NULL",
                   {team.name, team.userId, Number(team.savedAt)});
        return true;
    });
}

std::optional<Team> PgStorage::LoadTeam(const std::string& userId) {
    return Read([&](PgConnection& db) -> std::optional<Team> {
        PgResult rows = db.Execute(
            "load_team", "SELECT " REALMTAP_TEAM_COLUMNS " FROM players WHERE user_id = $1::text",
            {userId});
        return rows.Rows() == 0 ? std::nullopt : std::optional<Team>(ReadTeam(rows, 0));
    });
}

std::vector<OpponentCandidate> PgStorage::FindOpponents(const OpponentQuery& query) {
    return Read([&](PgConnection& db) {
        PgResult rows =
            db.Execute("find_opponents", REALMTAP_OPPONENT_CANDIDATES, OpponentParams(query));
        std::vector<OpponentCandidate> candidates;
        for (int row = 0; row < rows.Rows(); ++row) {
            candidates.push_back({rows.Text(row, 0), static_cast<int>(rows.Int(row, 1))});
        }
        return candidates;
    });
}

std::vector<Team> PgStorage::OpponentTeams(const OpponentQuery& query) {
    // The search itself with the teams' columns: one statement, so one trip to the database
    // (a standby, for the opponent page) per search the cache loads, and one snapshot.
    return Read([&](PgConnection& db) {
        PgResult rows =
            db.Execute("opponent_teams", REALMTAP_OPPONENT_SEARCH(REALMTAP_TEAM_COLUMNS),
                       OpponentParams(query));
        std::vector<Team> teams;
        teams.reserve(rows.Rows());
        for (int row = 0; row < rows.Rows(); ++row) {
            teams.push_back(ReadTeam(rows, row));
        }
        return teams;
    });
}

std::optional<Team> PgStorage::PickOpponent(const OpponentQuery& query, std::uint32_t choice) {
    return Read([&](PgConnection& db) -> std::optional<Team> {
        std::vector<PgParam> params = OpponentParams(query);
        params.push_back(Number(choice));
        PgResult rows = db.Execute("pick_opponent",
                                   "WITH candidates AS (" REALMTAP_OPPONENT_CANDIDATES
                                   "), "
                                   "numbered AS (SELECT user_id, row_number() OVER () - 1 AS n, "
                                   "  count(*) OVER () AS total FROM candidates) "
                                   "SELECT " REALMTAP_TEAM_COLUMNS
                                   " FROM numbered c JOIN players p USING (user_id) "
                                   "WHERE c.n = $7::bigint % c.total",
                                   params);
        return rows.Rows() == 0 ? std::nullopt : std::optional<Team>(ReadTeam(rows, 0));
    });
}

void PgStorage::DeletePlayer(const std::string& userId, std::int64_t now) {
    InTransaction(*pool_, [&](PgConnection& db) {
        db.Execute("delete_player", "DELETE FROM players WHERE user_id = $1::text", {userId});
        db.Execute("release_names",
                   "UPDATE names SET user_id = NULL, reserved_at = $2::bigint "
                   "WHERE user_id = $1::text",
                   {userId, Number(now)});
    });
}

std::vector<PlayerSummary> PgStorage::ListPlayers(int limit) {
    return Read([&](PgConnection& db) {
        PgResult rows = db.Execute(
            "list_players",
            "SELECT p.user_id, p.name, p.race, p.level, p.saved_at, "
            "CASE WHEN EXISTS (SELECT 1 FROM bans b WHERE b.user_id = p.user_id) THEN 1 ELSE 0 "
            "END FROM players p ORDER BY p.saved_at DESC, p.user_id LIMIT $1::integer",
            {Number(limit)});
        std::vector<PlayerSummary> players;
        for (int row = 0; row < rows.Rows(); ++row) {
            PlayerSummary player;
            player.userId = rows.Text(row, 0);
            player.name = rows.Text(row, 1);
            player.race = static_cast<int>(rows.Int(row, 2));
            player.level = static_cast<int>(rows.Int(row, 3));
            player.savedAt = rows.Int(row, 4);
            player.banned = rows.Int(row, 5) != 0;
            players.push_back(std::move(player));
        }
        return players;
    });
}

std::int64_t PgStorage::CountPlayers() {
    return Read([&](PgConnection& db) {
        return db.Execute("count_players", "SELECT COUNT(*) FROM players").Int(0, 0);
    });
}

// ---- Names and supporters ----

namespace {

// Whether the supports of `supporterId` already decide the check: this asker counted before (a
// reply that did not arrive: answered the same, counted once) or the supporter is full.
bool SupportDecided(PgConnection& db, const std::string& supporterId,
                    const NameCheckRequest& request, NameCheckResult& result) {
    PgResult supports =
        db.Execute("count_supports_of_asker",
                   "SELECT COUNT(*), COUNT(*) FILTER (WHERE name = $2::text) FROM supports "
                   "WHERE supporter_id = $1::text",
                   {supporterId, request.name});
    if (supports.Int(0, 1) > 0) {
        result.supporter = NameCheckResult::Supporter::Counted;
        result.supporterId = supporterId;
        return true;
    }
    if (supports.Int(0, 0) >= request.supportersMax) {
        result.supporter = NameCheckResult::Supporter::Full;
        return true;
    }
    return false;
}

// The name check inside its transaction; `wrote` says whether it changed anything.
NameCheckResult CheckNameIn(PgConnection& db, const NameCheckRequest& request, bool& wrote) {
    wrote = request.holdMs > 0;  // a hold reserves the name and prunes old reservations
    NameCheckResult result;
    if (request.holdMs > 0) {
        // Reservations past their hold are removed, so checks cannot grow the table.
        db.Execute("prune_reservations",
                   "DELETE FROM names WHERE user_id IS NULL AND reserved_at <= $1::bigint "
                   "AND name <> $2::text",
                   {Number(request.now - request.holdMs), request.name});
        // One statement decides and reserves: of two checks of the same free name at once,
        // the second waits for the first's row and then finds it reserved.
        PgResult reserved = db.Execute(
            "reserve_name",
            "INSERT INTO names (name, user_id, reserved_at) VALUES ($1::text, NULL, "
            "$2::bigint) ON CONFLICT (name) DO UPDATE SET reserved_at = excluded.reserved_at "
            "WHERE names.user_id IS NULL AND names.reserved_at <= $2::bigint - $3::bigint "
            "RETURNING name",
            {request.name, Number(request.now), Number(request.holdMs)});
        result.nameTaken = reserved.Rows() == 0;
    } else {
        // Without a hold a check reserves nothing and writes no row: a name is taken only by
        // its owner.
        result.nameTaken =
            db.Execute("name_owned",
                       "SELECT 1 FROM names WHERE name = $1::text AND user_id IS NOT NULL",
                       {request.name})
                .Rows() > 0;
    }
    if (result.nameTaken || request.supporterName.empty()) {
        return result;
    }
    // The supports are counted per player, and a player may own several names: every name
    // of the supporter is locked (in one order, so two checks never wait for each other in
    // a circle), then the named one is checked to still be theirs.
    PgResult owner = db.Execute(
        "supporter_of", "SELECT user_id FROM names WHERE name = $1::text AND user_id IS NOT NULL",
        {request.supporterName});
    if (owner.Rows() == 0) {
        result.supporter = NameCheckResult::Supporter::NotFound;
        return result;
    }
    const std::string supporterId = owner.Text(0, 0);
    // A support once counted stays and supports are never taken back, so "counted" and "full"
    // read without a lock are final: only a check that may still add one queues for the
    // supporter's rows. When many players name one supporter at once, the queue is the few
    // that can still be counted.
    if (SupportDecided(db, supporterId, request, result)) {
        return result;
    }
    PgResult names = db.Execute(
        "lock_supporter",
        "SELECT name FROM names WHERE user_id = $1::text ORDER BY name FOR UPDATE", {supporterId});
    bool stillTheirs = false;
    for (int row = 0; row < names.Rows(); ++row) {
        stillTheirs = stillTheirs || names.Text(row, 0) == request.supporterName;
    }
    if (!stillTheirs) {
        result.supporter = NameCheckResult::Supporter::NotFound;
        return result;
    }
    if (SupportDecided(db, supporterId, request, result)) {
        return result;
    }
    wrote = true;
    db.Execute("add_support",
               "INSERT INTO supports (supporter_id, name, at) "
               "VALUES ($1::text, $2::text, $3::bigint)",
               {supporterId, request.name, Number(request.now)});
    result.supporter = NameCheckResult::Supporter::Counted;
    result.supporterId = supporterId;
    return result;
}

}  // namespace

NameCheckResult PgStorage::CheckName(const NameCheckRequest& request) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        bool wrote = false;
        NameCheckResult result = CheckNameIn(db, request, wrote);
        // A check that changed nothing (no hold, no support added) but may hold the supporter's
        // row locks ends without a durable commit, so those queued behind it wait less.
        if (!wrote) {
            db.KeepNothing();
        }
        return result;
    });
}

// ---- Race wars ----

WarState PgStorage::CurrentWar(DecisionTime now, const WarSchedule& schedule) {
    // The common case, a war that runs, takes no lock (and may read a standby).
    std::optional<WarState> running = Read([&](PgConnection& db) -> std::optional<WarState> {
        WarState state;
        state.running = RunningWar(db, now, state.now);
        if (!state.running) {
            return std::nullopt;
        }
        state.last = state.running;
        state.raceKills = RaceKills(db, state.running->id);
        return state;
    });
    if (running) {
        return *running;
    }
    return InTransaction(*pool_, [&](PgConnection& db) {
        WarState state;
        state.now = LockSchedule(db, now);
        EndExpiredWars(db, state.now);
        std::int64_t ignored = 0;
        state.running = RunningWar(db, state.now, ignored);
        if (!state.running && schedule.automatic) {
            state.running = InsertWar(db, state.now, schedule.lengthMs);
        }
        state.last = state.running ? state.running : LastWar(db);
        if (state.last) {
            state.raceKills = RaceKills(db, state.last->id);
        }
        return state;
    });
}

War PgStorage::StartWar(DecisionTime now, std::int64_t lengthMs) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        const std::int64_t at = LockSchedule(db, now);
        EndExpiredWars(db, at);
        db.Execute("end_running_wars",
                   "UPDATE wars SET ended_at = $1::bigint WHERE ended_at IS NULL", {Number(at)});
        return InsertWar(db, at, lengthMs);
    });
}

std::optional<War> PgStorage::EndWar(DecisionTime now) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        const std::int64_t at = LockSchedule(db, now);
        EndExpiredWars(db, at);
        std::int64_t ignored = 0;
        std::optional<War> running = RunningWar(db, at, ignored);
        if (running) {
            db.Execute("end_war", "UPDATE wars SET ended_at = $2::bigint WHERE id = $1::bigint",
                       {Number(running->id), Number(at)});
            running->endedAt = at;
        }
        return running;
    });
}

std::optional<War> PgStorage::FindWar(std::int64_t warId) {
    return Read([&](PgConnection& db) -> std::optional<War> {
        PgResult rows = db.Execute(
            "find_war", "SELECT id, started_at, ends_at, ended_at FROM wars WHERE id = $1::bigint",
            {Number(warId)});
        if (rows.Rows() == 0) {
            return std::nullopt;
        }
        return ReadWar(rows, 0);
    });
}

std::optional<War> PgStorage::FinishedWar(std::int64_t warId, DecisionTime now) {
    return InTransaction(*pool_, [&](PgConnection& db) -> std::optional<War> {
        // Waits for reports that still hold the war's row (AddKills), so their kills are in
        // before the war is over.
        db.Execute("end_expired_war",
                   "UPDATE wars SET ended_at = ends_at WHERE id = $1::bigint "
                   "AND ended_at IS NULL AND ends_at <= COALESCE($2::bigint, " REALMTAP_DATABASE_NOW
                   ")",
                   {Number(warId), Time(now)});
        PgResult rows = db.Execute(
            "find_war", "SELECT id, started_at, ends_at, ended_at FROM wars WHERE id = $1::bigint",
            {Number(warId)});
        if (rows.Rows() == 0) {
            return std::nullopt;
        }
        return ReadWar(rows, 0);
    });
}

bool PgStorage::AddKills(std::int64_t warId, const KillReport& report) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        // The war row is held (shared) until the kills are in, so a war that another process or
        // the admin ends meanwhile is either still running for this report or already over.
        PgResult running = db.Execute(
            "hold_running_war",
            "SELECT t.at FROM wars w, "
            "(SELECT COALESCE($2::bigint, " REALMTAP_DATABASE_NOW
            ") AS at) t "
            "WHERE w.id = $1::bigint AND w.ended_at IS NULL AND w.ends_at > t.at FOR SHARE OF w",
            {Number(warId), Time(report.at)});
        if (running.Rows() == 0) {
            return false;
        }
        const std::string at = running.Text(0, 0);
        db.Execute(
            "add_war_kills",
            "INSERT INTO war_kills (war_id, user_id, god_race, kills, at) "
            "VALUES ($1::bigint, $2::text, $3::integer, $4::integer, $5::bigint)",
            {Number(warId), report.userId, Number(report.godRace), Number(report.kills), at});
        db.Execute("add_war_score",
                   "INSERT INTO war_scores (war_id, user_id, name, race, kills, updated_at) "
                   "VALUES ($1::bigint, $2::text, $3::text, $4::integer, $5::bigint, $6::bigint) "
                   "ON CONFLICT (war_id, user_id) DO UPDATE SET "
                   "name = excluded.name, race = excluded.race, "
                   "kills = war_scores.kills + excluded.kills, updated_at = excluded.updated_at",
                   {Number(warId), report.userId, report.name, Number(report.playerRace),
                    Number(report.kills), at});
        return true;
    });
}

WarStandings PgStorage::Standings(const War& war, const std::string& userId, int perRace) {
    WarStandings standings = Read([&](PgConnection& db) {
        WarStandings top;
        top.war = war;
        top.raceKills = RaceKills(db, war.id);
        for (int race = 1; race <= 3 && perRace > 0; ++race) {
            PgResult rows =
                db.Execute("race_top",
                           "SELECT user_id, name, race, kills FROM war_scores "
                           "WHERE war_id = $1::bigint AND race = $2::integer "
                           "ORDER BY kills DESC, updated_at ASC, user_id ASC LIMIT $3::integer",
                           {Number(war.id), Number(race), Number(perRace)});
            for (int row = 0; row < rows.Rows(); ++row) {
                WarStanding standing = ReadStanding(rows, row);
                standing.rank = row + 1;
                top.top.push_back(std::move(standing));
            }
        }
        return top;
    });
    standings.own = StandingOf(war.id, userId);
    return standings;
}

std::optional<WarStanding> PgStorage::StandingOf(std::int64_t warId, const std::string& userId) {
    return Read([&](PgConnection& db) -> std::optional<WarStanding> {
        PgResult rows = db.Execute(
            "standing_of",
            "SELECT s.user_id, s.name, s.race, s.kills, 1 + (SELECT COUNT(*) FROM war_scores o "
            "  WHERE o.war_id = s.war_id AND o.race = s.race AND (o.kills > s.kills OR "
            "  (o.kills = s.kills AND (o.updated_at < s.updated_at OR "
            "  (o.updated_at = s.updated_at AND o.user_id < s.user_id))))) "
            "FROM war_scores s WHERE s.war_id = $1::bigint AND s.user_id = $2::text",
            {Number(warId), userId});
        if (rows.Rows() == 0) {
            return std::nullopt;
        }
        WarStanding standing = ReadStanding(rows, 0);
        standing.rank = static_cast<int>(rows.Int(0, 4));
        return standing;
    });
}

bool PgStorage::PayWarReward(std::int64_t warId, const std::string& userId, std::int64_t gems,
                             std::int64_t now) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        return db.Execute("pay_war_reward",
                          "INSERT INTO war_rewards (war_id, user_id, gems, paid_at) "
                          "VALUES ($1::bigint, $2::text, $3::bigint, $4::bigint) "
                          "ON CONFLICT (war_id, user_id) DO NOTHING",
                          {Number(warId), userId, Number(gems), Number(now)})
                   .Affected() == 1;
    });
}

// ---- Coupons ----

bool PgStorage::AddCoupon(const Coupon& coupon, std::int64_t now) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        return db.Execute("add_coupon",
                          "INSERT INTO coupons (code, item, uses_max, uses, created_at) "
                          "VALUES ($1::text, $2::text, $3::integer, 0, $4::bigint) "
                          "ON CONFLICT (code) DO NOTHING",
                          {coupon.code, coupon.item, Number(coupon.usesMax), Number(now)})
                   .Affected() == 1;
    });
}

CouponRedemption PgStorage::RedeemCoupon(const std::string& code, const std::string& userId,
                                         std::int64_t now) {
    return InTransaction(*pool_, [&](PgConnection& db) -> CouponRedemption {
        // The coupon's row is locked first: redemptions of one coupon run one after the other in
        // whatever process they arrive, so its count never passes its maximum.
        PgResult coupon = db.Execute(
            "lock_coupon",
            "SELECT item, uses_max, uses FROM coupons WHERE code = $1::text FOR UPDATE", {code});
        if (coupon.Rows() == 0) {
            return {CouponOutcome::Unknown, {}};
        }
        const std::string item = coupon.Text(0, 0);
        const std::int64_t usesMax = coupon.Int(0, 1), uses = coupon.Int(0, 2);
        PgResult used = db.Execute(
            "coupon_used",
            "SELECT 1 FROM coupon_redemptions WHERE code = $1::text AND user_id = $2::text",
            {code, userId});
        if (used.Rows() != 0) {
            return {CouponOutcome::AlreadyUsed, {}};
        }
        if (usesMax > 0 && uses >= usesMax) {
            return {CouponOutcome::Exhausted, {}};
        }
        db.Execute("redeem_coupon",
                   "INSERT INTO coupon_redemptions (code, user_id, at) "
                   "VALUES ($1::text, $2::text, $3::bigint)",
                   {code, userId, Number(now)});
        db.Execute("count_coupon_use", "UPDATE coupons SET uses = uses + 1 WHERE code = $1::text",
                   {code});
        return {CouponOutcome::Granted, item};
    });
}

// ---- Mail ----

std::string PgStorage::SendMail(const Mail& mail) {
    const std::string mailId = NewMailId();
    InTransaction(*pool_, [&](PgConnection& db) {
        db.Execute(
            "send_mail",
            "INSERT INTO mail (mail_id, user_id, sender_name, message, item, sent_at) "
            "VALUES ($1::text, $2::text, $3::text, $4::text, $5::text, $6::bigint)",
            {mailId, mail.userId, mail.senderName, mail.message, mail.item, Number(mail.sentAt)});
    });
    return mailId;
}

std::optional<std::string> PgStorage::SendSupporterGift(const Mail& mail) {
    return InTransaction(*pool_, [&](PgConnection& db) -> std::optional<std::string> {
        // The receiver's names are locked as the name check locks them to count a support, so
        // two gifts at once cannot both take the last one due.
        db.Execute("lock_gift_receiver",
                   "SELECT name FROM names WHERE user_id = $1::text ORDER BY name FOR UPDATE",
                   {mail.userId});
        const std::int64_t supports =
            db.Execute("count_supports",
                       "SELECT COUNT(*) FROM supports WHERE supporter_id = $1::text", {mail.userId})
                .Int(0, 0);
        const std::int64_t gifts =
            db.Execute("count_gifts",
                       "SELECT COUNT(*) FROM mail WHERE user_id = $1::text AND item = $2::text",
                       {mail.userId, kSupporterGift})
                .Int(0, 0);
        if (gifts >= supports) {
            return std::nullopt;
        }
        const std::string mailId = NewMailId();
        db.Execute("send_mail",
                   "INSERT INTO mail (mail_id, user_id, sender_name, message, item, sent_at) "
                   "VALUES ($1::text, $2::text, $3::text, $4::text, $5::text, $6::bigint)",
                   {mailId, mail.userId, mail.senderName, mail.message, kSupporterGift,
                    Number(mail.sentAt)});
        return mailId;
    });
}

std::vector<Mail> PgStorage::ListMail(const std::string& userId, int limit) {
    return Read([&](PgConnection& db) {
        // Oldest first by the time sent; mails of the same millisecond in a fixed order.
        PgResult rows =
            db.Execute("list_mail",
                       "SELECT mail_id, user_id, sender_name, message, item, sent_at FROM mail "
                       "WHERE user_id = $1::text AND deleted_at IS NULL ORDER BY sent_at, mail_id "
                       "LIMIT $2::integer",
                       {userId, Number(limit)});
        std::vector<Mail> mails;
        for (int row = 0; row < rows.Rows(); ++row) {
            Mail mail;
            mail.mailId = rows.Text(row, 0);
            mail.userId = rows.Text(row, 1);
            mail.senderName = rows.Text(row, 2);
            mail.message = rows.Text(row, 3);
            mail.item = rows.Text(row, 4);
            mail.sentAt = rows.Int(row, 5);
            mails.push_back(std::move(mail));
        }
        return mails;
    });
}

bool PgStorage::DeleteMail(const std::string& mailId, std::int64_t now) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        // Kept as a deleted row rather than removed: who was granted what stays on record.
        return db.Execute("delete_mail",
                          "UPDATE mail SET deleted_at = $2::bigint "
                          "WHERE mail_id = $1::text AND deleted_at IS NULL",
                          {mailId, Number(now)})
                   .Affected() == 1;
    });
}

// ---- Cloud backups ----

void PgStorage::SaveBackup(const Backup& backup) {
    InTransaction(*pool_, [&](PgConnection& db) {
        db.Execute("save_backup",
                   "INSERT INTO backups (user_id, data, saved_at) "
                   "VALUES ($1::text, $2::text, $3::bigint) "
                   "ON CONFLICT (user_id) DO UPDATE SET data = excluded.data, "
                   "saved_at = excluded.saved_at",
                   {backup.userId, backup.data, Number(backup.savedAt)});
    });
}

std::optional<Backup> PgStorage::LoadBackup(const std::string& userId) {
    return Read([&](PgConnection& db) -> std::optional<Backup> {
        PgResult rows = db.Execute(
            "load_backup", "SELECT user_id, data, saved_at FROM backups WHERE user_id = $1::text",
            {userId});
        if (rows.Rows() == 0) {
            return std::nullopt;
        }
        return Backup{rows.Text(0, 0), rows.Text(0, 1), rows.Int(0, 2)};
    });
}

// ---- Bans ----

bool PgStorage::SetBanned(const std::string& userId, bool banned, std::int64_t now) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        PgResult changed =
            banned ? db.Execute("ban",
                                "INSERT INTO bans (user_id, banned_at) "
                                "VALUES ($1::text, $2::bigint) ON CONFLICT (user_id) DO NOTHING",
                                {userId, Number(now)})
                   : db.Execute("unban", "DELETE FROM bans WHERE user_id = $1::text", {userId});
        return changed.Affected() == 1;
    });
}

bool PgStorage::IsBanned(const std::string& userId) {
    return Read([&](PgConnection& db) {
        return db.Execute("is_banned", "SELECT 1 FROM bans WHERE user_id = $1::text", {userId})
                   .Rows() != 0;
    });
}

#undef REALMTAP_DATABASE_NOW

}  // namespace realmtap_server
