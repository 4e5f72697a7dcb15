/*
 * Keeps players, names, race wars, coupons, mail, backups and bans in one SQLite file. After the
 * constructor has migrated the schema, changes go through SqliteWriter on a single writer
 * connection, as lambdas that hold a check and the change depending on it in one operation. Reads
 * borrow a query-only connection from a pool, and the lease puts it back when it goes out of
 * scope. What a reader saw may be out of date by the time a write runs, so operations that start
 * with a read test the condition again inside the write.
 */
#include "storage/sqlite/SqliteStorage.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "ServerContext.h"
#include "storage/MailId.h"
#include "storage/sqlite/SqliteConnection.h"
#include "storage/sqlite/SqliteSchema.h"
#include "storage/sqlite/SqliteWriter.h"

namespace realmtap_server {

namespace {

// Takes four adjacent columns from `first` on, which the query must select in the order id,
// started_at, ends_at, ended_at. An unset endedAt means that nobody has closed the war yet, even
// if its planned end has passed.
War ReadWar(const SqliteStatement& row, int first) {
    War war;
    war.id = row.Int(first);
    war.startedAt = row.Int(first + 1);
    war.endsAt = row.Int(first + 2);
    // SQLite gives 0 for a NULL read as an integer, which would look like a war that ended at time
    // 0.
    if (!row.IsNull(first + 3)) {
        war.endedAt = row.Int(first + 3);
    }
    return war;
}

// A player's team as its columns come, in this order, from "SELECT " REALMTAP_TEAM_COLUMNS.
#define REALMTAP_TEAM_COLUMNS                                                               \
    "user_id, name, race, level, stat_data, skill_data, buff_text, fighters, client_time, " \
    "saved_at"

// The numbers are positions in REALMTAP_TEAM_COLUMNS, so a column added or moved there must be
// changed here too. SaveTeamOn binds the same order counted from 1: stat_data is column 4 here and
// ?5 there.
Team ReadTeam(const SqliteStatement& row) {
    Team team;
    team.userId = row.Text(0);
    team.name = row.Text(1);
    team.race = static_cast<int>(row.Int(2));
    team.level = static_cast<int>(row.Int(3));
    team.statData = row.Text(4);
    team.skillData = row.Text(5);
    team.buffText = row.Text(6);
    team.fighters = static_cast<int>(row.Int(7));
    team.clientTime = row.Int(8);
    team.savedAt = row.Int(9);
    return team;
}

// The opponent search, giving COLUMNS of each candidate: two index range scans, one up and one
// down from the asked level, so the cost does not grow with the number of players of the race.
#define REALMTAP_OPPONENT_SEARCH(COLUMNS)                                                    \
    "SELECT " COLUMNS " FROM (SELECT " COLUMNS                                               \
    " FROM players p "                                                                       \
    "  WHERE race = ?1 AND level >= ?2 AND level <= ?2 + ?3 AND fighters >= ?4 "             \
    "  AND user_id <> ?5 AND NOT EXISTS (SELECT 1 FROM bans b WHERE b.user_id = p.user_id) " \
    "  ORDER BY level ASC LIMIT ?6) "                                                        \
    "UNION ALL "                                                                             \
    "SELECT " COLUMNS " FROM (SELECT " COLUMNS                                               \
    " FROM players p "                                                                       \
    "  WHERE race = ?1 AND level < ?2 AND level >= ?2 - ?3 AND fighters >= ?4 "              \
    "  AND user_id <> ?5 AND NOT EXISTS (SELECT 1 FROM bans b WHERE b.user_id = p.user_id) " \
    "  ORDER BY level DESC LIMIT ?6)"

// Several reads on a reader connection as one transaction. BEGIN (deferred) takes no lock; the
// first read takes the WAL's read lock and the end gives it back. A read transaction changes
// nothing, so its end cannot lose anything; if even that fails the connection is left to fail
// its next use, which answers 503.
class ReadSnapshot {
public:
    // From the first read on, the statements on this connection see one state of the database.
    // SQLite does not nest transactions, so none may be open here yet. Declare the snapshot after
    // the lease: it is then destroyed first, and the COMMIT runs before the connection returns to
    // the pool.
    explicit ReadSnapshot(SqliteConnection& db) : db_(db) { db_.Prepare("BEGIN").Run(); }
    // A copy that went out of scope early would end the transaction while the original still
    // relied on it.
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    ~ReadSnapshot() {
        // A destructor is noexcept by default, so an exception that left it would end the process.
        try {
            // Zero means that a transaction is still open. After some errors SQLite has already
            // rolled it back, and a COMMIT would then fail.
            if (sqlite3_get_autocommit(db_.handle()) == 0) {
                db_.Prepare("COMMIT").Run();
            }
        } catch (const StorageError&) {
        }
    }

private:
    // Not owned: the lease that lends the connection has to outlive this object.
    SqliteConnection& db_;
};

// The opponent search's candidates, nearest levels first.
void BindSearch(SqliteStatement& rows, const OpponentQuery& query) {
    // Both halves of the search share these six numbered parameters. With level 50 and a window of
    // 5, the first half covers 50 to 55 and the second 49 down to 45, so a player at the asked
    // level appears once. The limit applies to each half, so up to twice that many rows can come
    // back.
    rows.Bind(1, query.race)
        .Bind(2, query.level)
        .Bind(3, query.levelWindow)
        .Bind(4, query.minFighters)
        .Bind(5, query.askerId)
        .Bind(6, query.limit);
}

// Asks for user_id and level only, and both are in the index players_by_race_level, so the player
// rows themselves need not be read. The connection comes from the caller, which lets PickOpponent
// run this and TeamOn in one snapshot.
std::vector<OpponentCandidate> CandidatesOn(SqliteConnection& db, const OpponentQuery& query) {
    SqliteStatement rows = db.Prepare(REALMTAP_OPPONENT_SEARCH("user_id, level"));
    BindSearch(rows, query);
    std::vector<OpponentCandidate> candidates;
    while (rows.Step()) {
        candidates.push_back({rows.Text(0), static_cast<int>(rows.Int(1))});
    }
    return candidates;
}

// Gives nullopt for an unknown id. Bans are not looked at here, so a banned player's stored team
// still loads by id.
std::optional<Team> TeamOn(SqliteConnection& db, const std::string& userId) {
    SqliteStatement row =
        db.Prepare("SELECT " REALMTAP_TEAM_COLUMNS " FROM players WHERE user_id = ?1");
    row.Bind(1, userId);
    if (!row.Step()) {
        return std::nullopt;
    }
    return ReadTeam(row);
}

// A war runs while it is not closed and its planned end lies after ?1. At exactly ends_at it no
// longer runs, which fits EndExpiredWars, where ends_at <= now is closed.
const char* const kRunningWarSql =
    "SELECT id, started_at, ends_at, ended_at FROM wars "
    "WHERE ended_at IS NULL AND ends_at > ?1 ORDER BY id DESC LIMIT 1";
// The highest id is the newest war, whether it still runs or not.
const char* const kLastWarSql =
    "SELECT id, started_at, ends_at, ended_at FROM wars ORDER BY id DESC LIMIT 1";

std::optional<War> RunningWar(SqliteConnection& db, std::int64_t now) {
    SqliteStatement statement = db.Prepare(kRunningWarSql);
    statement.Bind(1, now);
    if (!statement.Step()) {
        return std::nullopt;
    }
    return ReadWar(statement, 0);
}

std::optional<War> LastWar(SqliteConnection& db) {
    SqliteStatement statement = db.Prepare(kLastWarSql);
    if (!statement.Step()) {
        return std::nullopt;
    }
    return ReadWar(statement, 0);
}

// Adds up the players' totals by race, race 1 going to slot 0 and race 3 to slot 2. GROUP BY gives
// no row for a race without scores, so its slot keeps the 0 it was initialised with.
std::array<std::int64_t, 3> RaceKills(SqliteConnection& db, std::int64_t warId) {
    std::array<std::int64_t, 3> kills{};
    SqliteStatement statement =
        db.Prepare("SELECT race, SUM(kills) FROM war_scores WHERE war_id = ?1 GROUP BY race");
    statement.Bind(1, warId);
    while (statement.Step()) {
        std::int64_t race = statement.Int(0);
        // The race column has no CHECK, and any other value would index outside the array.
        if (race >= 1 && race <= 3) {
            kills[race - 1] = statement.Int(1);
        }
    }
    return kills;
}

// A new war from `now`, planned to last lengthMs.
War InsertWar(SqliteConnection& db, std::int64_t now, std::int64_t lengthMs) {
    // RETURNING gives back the id that SQLite assigned, with the columns in the order ReadWar
    // needs.
    SqliteStatement insert = db.Prepare(
        "INSERT INTO wars (started_at, ends_at) VALUES (?1, ?2) "
        "RETURNING id, started_at, ends_at, ended_at");
    insert.Bind(1, now).Bind(2, now + lengthMs);
    if (!insert.Step()) {
        db.Fail("start war");
    }
    War war = ReadWar(insert, 0);
    // The statement has finished only when a step reports no more rows. The war is read before
    // this, because the row's values are gone after the next step.
    while (insert.Step()) {
    }
    return war;
}

// Runs one statement that gives no rows, its values bound to ?1, ?2, ... in order: the number
// of rows it changed. The statement is reset before this returns.
template <class... Values>
int RunWith(SqliteConnection& db, const char* sql, const Values&... values) {
    SqliteStatement statement = db.Prepare(sql);
    // The comma fold goes from left to right and the index rises before each bind, so the values 7
    // and 9 go to ?1 and ?2.
    int index = 0;
    (statement.Bind(++index, values), ...);
    // Callers compare this count with 0 or 1 to learn whether the statement took effect: an insert
    // that ends in ON CONFLICT DO NOTHING gives 0 when the row was already there.
    return statement.Run();
}

// One statement as a write operation of its own: returns once it is durable, with the number of
// rows it changed.
template <class... Values>
int WriteAlone(SqliteWriter& writes, SqliteConnection& writer, const char* sql,
               const Values&... values) {
    // Capturing by reference works because Run waits until the operation is over. Code already
    // inside a write operation calls RunWith instead, so that its statements stay in that
    // operation.
    return writes.Run([&] { return RunWith(writer, sql, values...); });
}

// A war whose time ran out is ended at its planned end.
void EndExpiredWars(SqliteConnection& db, std::int64_t now) {
    // No timer closes wars: one whose time is up stays open in the table until an operation comes
    // by here or FinishedWar is asked for it. A war planned to end at 1000 and found at 1500 is
    // recorded as ended at 1000.
    RunWith(db, "UPDATE wars SET ended_at = ends_at WHERE ended_at IS NULL AND ends_at <= ?1", now);
}

}  // namespace

// A reader connection borrowed from the pool for one operation.
class SqliteStorage::ReaderLease {
public:
    // The storage must outlive the lease, whose destructor uses the owner's mutex and list.
    ReaderLease(SqliteStorage& owner, std::unique_ptr<SqliteConnection> connection)
        : owner_(owner), connection_(std::move(connection)) {}
    // Leaves the other lease with a null pointer, which its destructor tests, so the connection
    // goes back to the pool once.
    ReaderLease(ReaderLease&& other) noexcept
        : owner_(other.owner_), connection_(std::move(other.connection_)) {}
    // Statements prepared on the connection must be gone by now. The methods declare the lease
    // before the statement, and locals are destroyed in reverse order.
    ~ReaderLease() {
        if (connection_) {
            std::lock_guard lock(owner_.readersMutex_);
            owner_.idleReaders_.push_back(std::move(connection_));
        }
    }
    SqliteConnection* operator->() { return connection_.get(); }
    SqliteConnection& operator*() { return *connection_; }

private:
    SqliteStorage& owner_;
    std::unique_ptr<SqliteConnection> connection_;
};

SqliteStorage::SqliteStorage(std::string path) : path_(std::move(path)) {
    // SQLite's memory statistics take one process-wide lock on every allocation, which many
    // reader threads then queue on; nothing here reads them. This must come before the first
    // connection opens (later it is refused, harmlessly).
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    // The order matters: Migrate uses this connection directly, under a transaction of its own, so
    // it has to finish before SqliteWriter takes the connection over. Readers open later and find
    // the tables in place.
    writer_ = std::make_unique<SqliteConnection>(path_, true);
    Migrate();
    writes_ = std::make_unique<SqliteWriter>(*writer_);
}

// Defined here, where SqliteConnection and SqliteWriter are complete types, as the unique_ptr
// members need in order to delete them.
SqliteStorage::~SqliteStorage() = default;

// The version that the built-in steps lead to, while SchemaVersion reads the one stored in the
// file.
int SqliteStorage::CurrentSchemaVersion() {
    return LatestSchemaVersion(kSqliteMigrations, kSqliteMigrationCount);
}

std::string SqliteStorage::Describe() const {
    return "sqlite " + path_;
}

// Runs the steps that MigrateFrom asks for, each followed by its version number. The tables and
// user_version change in the same transaction, so if a step throws before Commit the file keeps
// its old tables and its old version together.
void SqliteStorage::Migrate() {
    // The version is read inside the write transaction, so two processes starting at once on
    // one file migrate one after the other and the second finds nothing left to do.
    SqliteTransaction transaction(*writer_);
    // SQLite reports 0 for a new file, which is below the first step's version.
    int version = 0;
    {
        // The enclosing block destroys this statement before the steps run, so no read is left
        // open on the connection while the tables change.
        SqliteStatement statement = writer_->Prepare("PRAGMA user_version");
        if (statement.Step()) {
            version = static_cast<int>(statement.Int(0));
        }
    }
    MigrateFrom(
        version, kSqliteMigrations, kSqliteMigrationCount, path_, [&](const SchemaMigration& step) {
            writer_->ExecuteFixed(step.sql);
            // PRAGMA takes no bound values; the version is one of our own constants.
            std::string setVersion = "PRAGMA user_version = " + std::to_string(step.version);
            writer_->ExecuteFixed(setVersion.c_str());
        });
    transaction.Commit();
}

// Lends an idle connection, the one returned last, or opens a new one if there is none. The pool
// has no limit: it grows with the number of leases held at the same time, and its connections stay
// open for later use.
SqliteStorage::ReaderLease SqliteStorage::Reader() {
    {
        // The lock covers the list only. Opening a connection happens after it is released, so a
        // slow open does not hold up threads that return or borrow one.
        std::lock_guard lock(readersMutex_);
        if (!idleReaders_.empty()) {
            std::unique_ptr<SqliteConnection> connection = std::move(idleReaders_.back());
            idleReaders_.pop_back();
            return ReaderLease(*this, std::move(connection));
        }
    }
    auto connection = std::make_unique<SqliteConnection>(path_, false);
    // SQLite then refuses statements that would change the database, so a write sent to a reader
    // by mistake fails instead of going around the writer.
    connection->ExecuteFixed("PRAGMA query_only = 1");
    return ReaderLease(*this, std::move(connection));
}

int SqliteStorage::SchemaVersion() {
    ReaderLease db = Reader();
    SqliteStatement statement = db->Prepare("PRAGMA user_version");
    return statement.Step() ? static_cast<int>(statement.Int(0)) : 0;
}

// Tells whether a reader connection can be had and used. SELECT 1 touches no table, so a true says
// nothing about the data. A StorageError becomes false, while other exceptions pass through.
bool SqliteStorage::Answers() {
    try {
        ReaderLease db = Reader();
        SqliteStatement statement = db->Prepare("SELECT 1");
        return statement.Step();
    } catch (const StorageError&) {
        return false;
    }
}

// ---- Players and teams ----

namespace {

// A team saved on the writer connection, in the operation's transaction: false when its player
// is banned.
bool SaveTeamOn(SqliteConnection& writer, const Team& team) {
    // A player's usual upload keeps its race, level and fighters: updating only the other
    // columns leaves the opponent search's index alone, where the upsert, which sets every
    // column, would take its entry out and put it back (a page more to write and sync).
    const int updated =
        RunWith(writer,
                "UPDATE players SET name = ?2, stat_data = ?5, skill_data = ?6, buff_text = ?7, "
                "client_time = ?9, saved_at = ?10 WHERE user_id = ?1 AND race = ?3 AND level = ?4 "
                "AND fighters = ?8 AND NOT EXISTS (SELECT 1 FROM bans WHERE user_id = ?1)",
                team.userId, team.name, team.race, team.level, team.statData, team.skillData,
                team.buffText, team.fighters, team.clientTime, team.savedAt);
    // The WHERE also keeps SQLite from reading ON CONFLICT as a join's ON.
    if (updated == 0 &&
        RunWith(writer,
                "INSERT INTO players (user_id, name, race, level, stat_data, skill_data, "
                "buff_text, fighters, client_time, saved_at) "
                "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10 "
                "WHERE NOT EXISTS (SELECT 1 FROM bans WHERE user_id = ?1) "
                "ON CONFLICT (user_id) DO UPDATE SET name = excluded.name, "
                "race = excluded.race, level = excluded.level, stat_data = excluded.stat_data, "
                "skill_data = excluded.skill_data, buff_text = excluded.buff_text, "
                "fighters = excluded.fighters, client_time = excluded.client_time, "
                "saved_at = excluded.saved_at",
                team.userId, team.name, team.race, team.level, team.statData, team.skillData,
                team.buffText, team.fighters, team.clientTime, team.savedAt) == 0) {
        // The first update also changes nothing for a new player or one whose race, level or
        // fighters differ: going from level 9 to 10 leads to the upsert. That one skips nobody but
        // the banned, so zero rows here can have no other cause.
        return false;  // banned
    }
    // Claims the name if it is new or only reserved. A name with an owner keeps that owner, and
    // the team is saved all the same. Names the player used earlier are not released here.
    RunWith(writer,
            "INSERT INTO names (name, user_id, reserved_at) VALUES (?1, ?2, ?3) "
            "ON CONFLICT (name) DO UPDATE SET user_id = excluded.user_id "
            "WHERE names.user_id IS NULL",
            team.name, team.userId, team.savedAt);
    return true;
}

}  // namespace

bool SqliteStorage::SaveTeam(const Team& team) {
    return writes_->Run([&] { return SaveTeamOn(*writer_, team); });
}

// Nobody waits for this commit: the writer's commit thread calls `done`.
void SqliteStorage::SaveTeamThen(Team team, SaveDone done) {
    // The work and the callback are separate closures that run after this method has returned, so
    // they share the result through the heap. The team is moved into the closure for the same
    // reason. The storage itself must live until `done` has been called.
    auto saved = std::make_shared<bool>(false);
    writes_->Submit([this, team = std::move(team), saved] { *saved = SaveTeamOn(*writer_, team); },
                    [saved, done = std::move(done)](std::exception_ptr error) {
                        // The flag may be set although the commit failed later, so an error
                        // overrides it. No error with false means that the player is banned.
                        done(error, !error && *saved);
                    });
}

std::optional<Team> SqliteStorage::LoadTeam(const std::string& userId) {
    ReaderLease db = Reader();
    return TeamOn(*db, userId);
}

std::vector<OpponentCandidate> SqliteStorage::FindOpponents(const OpponentQuery& query) {
    ReaderLease db = Reader();
    return CandidatesOn(*db, query);
}

// The caller supplies the number that makes the choice, so the same number on unchanged data is
// meant for the same place in the list.
std::optional<Team> SqliteStorage::PickOpponent(const OpponentQuery& query, std::uint32_t choice) {
    ReaderLease db = Reader();
    // The search and the load share one read transaction: one snapshot, and one taking of the
    // WAL's read lock instead of two (that lock is the dearest part of a short read here).
    ReadSnapshot snapshot(*db);
    const std::vector<OpponentCandidate> candidates = CandidatesOn(*db, query);
    // Without this return the modulo below would divide by zero.
    if (candidates.empty()) {
        return std::nullopt;
    }
    // Any number selects a valid place: 23 with 7 candidates gives index 2. Because of the
    // snapshot the player found by the search is still there for the load.
    return TeamOn(*db, candidates[choice % candidates.size()].userId);
}

std::vector<Team> SqliteStorage::OpponentTeams(const OpponentQuery& query) {
    // One statement: each candidate's row is read where the index scan finds it, instead of a
    // second search of the players by id for each.
    ReaderLease db = Reader();
    // The macro puts the column list into the outer and inner SELECT of both halves, so ReadTeam
    // finds its usual order.
    SqliteStatement rows = db->Prepare(REALMTAP_OPPONENT_SEARCH(REALMTAP_TEAM_COLUMNS));
    BindSearch(rows, query);
    std::vector<Team> teams;
    while (rows.Step()) {
        teams.push_back(ReadTeam(rows));
    }
    return teams;
}

// The player's names turn into reservations dated `now`, so others can take them once the hold
// given to CheckName has passed. War scores, mail, the backup and a ban stay, and an unknown id
// changes nothing.
void SqliteStorage::DeletePlayer(const std::string& userId, std::int64_t now) {
    return writes_->Run([&]() -> void {
        RunWith(*writer_, "DELETE FROM players WHERE user_id = ?1", userId);
        RunWith(*writer_, "UPDATE names SET user_id = NULL, reserved_at = ?2 WHERE user_id = ?1",
                userId, now);
    });
}

// The latest saves come first, with user_id deciding between equal times so that the order is
// fixed. Banned players are listed too, with their flag set, but a banned id without a stored team
// does not appear.
std::vector<PlayerSummary> SqliteStorage::ListPlayers(int limit) {
    ReaderLease db = Reader();
    SqliteStatement rows = db->Prepare(
        "SELECT p.user_id, p.name, p.race, p.level, p.saved_at, "
        "EXISTS (SELECT 1 FROM bans b WHERE b.user_id = p.user_id) "
        "FROM players p ORDER BY p.saved_at DESC, p.user_id LIMIT ?1");
    rows.Bind(1, limit);
    std::vector<PlayerSummary> players;
    while (rows.Step()) {
        PlayerSummary player;
        player.userId = rows.Text(0);
        player.name = rows.Text(1);
        player.race = static_cast<int>(rows.Int(2));
        player.level = static_cast<int>(rows.Int(3));
        player.savedAt = rows.Int(4);
        player.banned = rows.Int(5) != 0;
        players.push_back(std::move(player));
    }
    return players;
}

// Counts stored teams, those of banned players included.
std::int64_t SqliteStorage::CountPlayers() {
    ReaderLease db = Reader();
    SqliteStatement row = db->Prepare("SELECT COUNT(*) FROM players");
    return row.Step() ? row.Int(0) : 0;
}

// ---- Names and supporters ----

NameCheckResult SqliteStorage::CheckName(const NameCheckRequest& request) {
    NameCheckResult result;
    // The whole check is one write operation, so two askers for one name take turns and the second
    // finds the first one's reservation.
    return writes_->Run([&]() -> NameCheckResult {
        {
            SqliteStatement row =
                writer_->Prepare("SELECT user_id, reserved_at FROM names WHERE name = ?1");
            row.Bind(1, request.name);
            if (row.Step()) {
                // A name with an owner is taken, whoever asks. A reservation made at 1000 with a
                // hold of 500 is taken at 1499 and free at 1500.
                result.nameTaken = !row.IsNull(0) || row.Int(1) > request.now - request.holdMs;
            }
        }
        // Leaves before the steps below, so a taken name neither renews a reservation nor counts
        // as support.
        if (result.nameTaken) {
            return result;
        }
        // A reservation is a row only while a hold keeps it: without one, a name check writes no
        // row, and reservations past their hold are removed, so checks cannot grow the table.
        if (request.holdMs > 0) {
            // The asked name is left out because the next statement renews its row.
            RunWith(*writer_,
                    "DELETE FROM names WHERE user_id IS NULL AND reserved_at <= ?1 AND name <> ?2",
                    request.now - request.holdMs, request.name);
            // A conflict here can only be with a reservation past its hold, since owned and held
            // names have returned above. Renewing the time is therefore enough.
            RunWith(*writer_,
                    "INSERT INTO names (name, user_id, reserved_at) VALUES (?1, NULL, ?2) "
                    "ON CONFLICT (name) DO UPDATE SET reserved_at = excluded.reserved_at",
                    request.name, request.now);
        }
        if (!request.supporterName.empty()) {
            std::string supporterId;
            {
                // A reserved name has no player behind it who could be credited, so it counts as
                // not found.
                SqliteStatement row = writer_->Prepare(
                    "SELECT user_id FROM names WHERE name = ?1 AND user_id IS NOT NULL");
                row.Bind(1, request.supporterName);
                if (row.Step()) {
                    supporterId = row.Text(0);
                }
            }
            if (supporterId.empty()) {
                result.supporter = NameCheckResult::Supporter::NotFound;
            } else {
                std::int64_t count = 0;
                bool counted = false;
                {
                    // In SQLite name = ?2 is 1 or 0, so the sum counts the rows of this asker:
                    // with supports from A and B, asker B gives 2 and 1. COALESCE turns the NULL
                    // sum of no rows into 0.
                    SqliteStatement row = writer_->Prepare(
                        "SELECT COUNT(*), COALESCE(SUM(name = ?2), 0) FROM supports "
                        "WHERE supporter_id = ?1");
                    row.Bind(1, supporterId).Bind(2, request.name);
                    if (row.Step()) {
                        count = row.Int(0);
                        counted = row.Int(1) > 0;
                    }
                }
                // One support per asker: the same name checked again (a reply that did not arrive)
                // is answered the same and counted once.
                if (counted) {
                    // Tested before the limit, so an asker who was counted earlier does not get
                    // Full once the supporter's places are gone.
                    result.supporter = NameCheckResult::Supporter::Counted;
                    result.supporterId = supporterId;
                } else if (count >= request.supportersMax) {
                    // The count does not include this asker: with a maximum of 5, a count of 4
                    // still lets one in and a count of 5 does not.
                    result.supporter = NameCheckResult::Supporter::Full;
                } else {
                    RunWith(*writer_,
                            "INSERT INTO supports (supporter_id, name, at) VALUES (?1, ?2, ?3)",
                            supporterId, request.name, request.now);
                    result.supporter = NameCheckResult::Supporter::Counted;
                    result.supporterId = supporterId;
                }
            }
        }
        return result;
    });
}

// ---- Race wars ----

namespace {

// One process owns the file, so its clock is the database's.
std::int64_t DecidedAt(DecisionTime now) {
    // A time given by the caller wins over the clock. CurrentWar, StartWar, EndWar and AddKills
    // take it once, before the write operation, so the time they test with and the time they store
    // are the same.
    return now ? *now : SystemNowMs();
}

}  // namespace

WarState SqliteStorage::CurrentWar(DecisionTime when, const WarSchedule& schedule) {
    const std::int64_t now = DecidedAt(when);
    {
        // The common case, a war that runs, needs no write lock.
        ReaderLease db = Reader();
        if (std::optional<War> running = RunningWar(*db, now)) {
            WarState state;
            state.now = now;
            state.running = running;
            // A running war is also the last one, so raceKills belongs to `last` on both paths.
            state.last = running;
            state.raceKills = RaceKills(*db, running->id);
            return state;
        }
    }
    // Looks again on the writer, because another caller may have started a war since the read
    // above. Two callers who both saw none thus end up with one new war instead of two.
    return writes_->Run([&]() -> WarState {
        EndExpiredWars(*writer_, now);
        WarState state;
        state.now = now;
        state.running = RunningWar(*writer_, now);
        if (!state.running && schedule.automatic) {
            // Starts at `now` and not at the previous war's end, so time in which nobody asked
            // becomes a gap between wars.
            state.running = InsertWar(*writer_, now, schedule.lengthMs);
        }
        // Without a running war this is the newest finished one. It stays empty if there has never
        // been a war, and the kills are then left as they were initialised.
        state.last = state.running ? state.running : LastWar(*writer_);
        if (state.last) {
            state.raceKills = RaceKills(*writer_, state.last->id);
        }
        return state;
    });
}

War SqliteStorage::StartWar(DecisionTime when, std::int64_t lengthMs) {
    const std::int64_t now = DecidedAt(when);
    return writes_->Run([&]() -> War {
        // Has to come before the update below. A war planned to end at 1000 is closed at 1000
        // here, whereas the update would give it the time of this call. What is still open after
        // this is a war cut short.
        EndExpiredWars(*writer_, now);
        RunWith(*writer_, "UPDATE wars SET ended_at = ?1 WHERE ended_at IS NULL", now);
        War war = InsertWar(*writer_, now, lengthMs);
        return war;
    });
}

std::optional<War> SqliteStorage::EndWar(DecisionTime when) {
    const std::int64_t now = DecidedAt(when);
    return writes_->Run([&]() -> std::optional<War> {
        // A war whose time is up is closed here at its planned end, so the call then returns
        // nullopt rather than claiming to have ended it.
        EndExpiredWars(*writer_, now);
        std::optional<War> running = RunningWar(*writer_, now);
        if (running) {
            RunWith(*writer_, "UPDATE wars SET ended_at = ?2 WHERE id = ?1", running->id, now);
            // The copy was read before the update, so it is brought into line with the stored row.
            running->endedAt = now;
        }
        return running;
    });
}

// Reads the row as it stands: endedAt can be empty although the war's time is up. FinishedWar also
// settles that case.
std::optional<War> SqliteStorage::FindWar(std::int64_t warId) {
    ReaderLease db = Reader();
    SqliteStatement row =
        db->Prepare("SELECT id, started_at, ends_at, ended_at FROM wars WHERE id = ?1");
    row.Bind(1, warId);
    if (!row.Step()) {
        return std::nullopt;
    }
    return ReadWar(row, 0);
}

// Closes this one war if its time has run out. A war that still runs is returned as well, without
// endedAt, so callers must look at that field.
std::optional<War> SqliteStorage::FinishedWar(std::int64_t warId, DecisionTime when) {
    std::optional<War> war = FindWar(warId);
    if (war && !war->endedAt && war->endsAt <= DecidedAt(when)) {
        // The WHERE repeats the test made on the reader: if another operation closed the war in
        // between, its ended_at is kept. The war is then read again, to return what is really
        // stored.
        WriteAlone(*writes_, *writer_,
                   "UPDATE wars SET ended_at = ends_at "
                   "WHERE id = ?1 AND ended_at IS NULL AND ends_at <= ?2",
                   warId, DecidedAt(when));
        war = FindWar(warId);
    }
    return war;
}

bool SqliteStorage::AddKills(std::int64_t warId, const KillReport& report) {
    const std::int64_t at = DecidedAt(report.at);
    return writes_->Run([&]() -> bool {
        {
            // The war may have ended (by another process, or the admin) since the caller looked.
            SqliteStatement row = writer_->Prepare(
                "SELECT 1 FROM wars WHERE id = ?1 AND ended_at IS NULL AND ends_at > ?2");
            row.Bind(1, warId).Bind(2, at);
            if (!row.Step()) {
                // Nothing has been written at this point, so false means that the report left no
                // trace.
                return false;
            }
        }
        // Keeps the single report, while war_scores below holds the running total that the
        // rankings read. Both change in one operation, so they stay in step.
        RunWith(*writer_,
                "INSERT INTO war_kills (war_id, user_id, god_race, kills, at) "
                "VALUES (?1, ?2, ?3, ?4, ?5)",
                warId, report.userId, report.godRace, report.kills, at);
        // In the update a bare `kills` is the stored value and excluded.kills the new one: 10
        // stored and 5 reported make 15. Name and race are taken from the latest report, so the
        // player's whole total moves with a change of race.
        RunWith(*writer_,
                "INSERT INTO war_scores (war_id, user_id, name, race, kills, updated_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (war_id, user_id) DO UPDATE SET "
                "name = excluded.name, race = excluded.race, kills = kills + excluded.kills, "
                "updated_at = excluded.updated_at",
                warId, report.userId, report.name, report.playerRace, report.kills, at);
        return true;
    });
}

namespace {

// Leaves the rank unset: Standings counts rows for it, while StandingOf has the query work it out.
WarStanding ReadStanding(const SqliteStatement& row) {
    WarStanding standing;
    standing.userId = row.Text(0);
    standing.name = row.Text(1);
    standing.race = static_cast<int>(row.Int(2));
    standing.kills = row.Int(3);
    return standing;
}

}  // namespace

WarStandings SqliteStorage::Standings(const War& war, const std::string& userId, int perRace) {
    WarStandings standings;
    standings.war = war;
    {
        // The block gives this connection back before StandingOf borrows one, so the call holds
        // one reader at a time.
        ReaderLease db = Reader();
        standings.raceKills = RaceKills(*db, war.id);
        for (int race = 1; race <= 3; ++race) {
            // More kills rank first, then the earlier updated_at, then the smaller user_id.
            // StandingOf compares by the same three rules, and the two must change together or a
            // player's own rank would differ from the place in the list.
            SqliteStatement rows = db->Prepare(
                "SELECT user_id, name, race, kills FROM war_scores WHERE war_id = ?1 AND race = ?2 "
                "ORDER BY kills DESC, updated_at ASC, user_id ASC LIMIT ?3");
            rows.Bind(1, war.id).Bind(2, race).Bind(3, perRace);
            // Ranks start again at 1 for each race, and the list holds race 1's players first,
            // then those of races 2 and 3.
            int rank = 0;
            while (rows.Step()) {
                WarStanding standing = ReadStanding(rows);
                standing.rank = ++rank;
                standings.top.push_back(std::move(standing));
            }
        }
    }
    // Filled in even when the player is below the listed places, and empty for a player without a
    // score in this war.
    standings.own = StandingOf(war.id, userId);
    return standings;
}

std::optional<WarStanding> SqliteStorage::StandingOf(std::int64_t warId,
                                                     const std::string& userId) {
    ReaderLease db = Reader();
    // The rank is 1 plus the number of players of the same race who are ahead. With kills of 9, 7
    // and 7, the 7 that was reached earlier gets rank 2 and the other rank 3.
    SqliteStatement row = db->Prepare(
        "SELECT s.user_id, s.name, s.race, s.kills, 1 + (SELECT COUNT(*) FROM war_scores o "
        "  WHERE o.war_id = s.war_id AND o.race = s.race AND (o.kills > s.kills OR "
        "  (o.kills = s.kills AND (o.updated_at < s.updated_at OR "
        "  (o.updated_at = s.updated_at AND o.user_id < s.user_id))))) "
        "FROM war_scores s WHERE s.war_id = ?1 AND s.user_id = ?2");
    row.Bind(1, warId).Bind(2, userId);
    if (!row.Step()) {
        return std::nullopt;
    }
    WarStanding standing = ReadStanding(row);
    standing.rank = static_cast<int>(row.Int(4));
    return standing;
}

bool SqliteStorage::PayWarReward(std::int64_t warId, const std::string& userId, std::int64_t gems,
                                 std::int64_t now) {
    // The primary key (war_id, user_id) allows one reward per player and war. A second call
    // changes no row and gives false, and the amount recorded first stays.
    return WriteAlone(*writes_, *writer_,
                      "INSERT INTO war_rewards (war_id, user_id, gems, paid_at) "
                      "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (war_id, user_id) DO NOTHING",
                      warId, userId, gems, now) == 1;
}

// ---- Coupons ----

bool SqliteStorage::AddCoupon(const Coupon& coupon, std::int64_t now) {
    // An existing code is left as it is, with its item and its uses, and the result is false.
    return WriteAlone(*writes_, *writer_,
                      "INSERT INTO coupons (code, item, uses_max, uses, created_at) "
                      "VALUES (?1, ?2, ?3, 0, ?4) ON CONFLICT (code) DO NOTHING",
                      coupon.code, coupon.item, coupon.usesMax, now) == 1;
}

CouponRedemption SqliteStorage::RedeemCoupon(const std::string& code, const std::string& userId,
                                             std::int64_t now) {
    CouponRedemption redemption;
    // Checks and changes form one operation, so two players cannot both get the last use of a
    // coupon.
    return writes_->Run([&]() -> CouponRedemption {
        std::int64_t usesMax = 0, uses = 0;
        {
            SqliteStatement row =
                writer_->Prepare("SELECT item, uses_max, uses FROM coupons WHERE code = ?1");
            row.Bind(1, code);
            if (!row.Step()) {
                redemption.outcome = CouponOutcome::Unknown;
                return redemption;
            }
            redemption.item = row.Text(0);
            usesMax = row.Int(1);
            uses = row.Int(2);
        }
        {
            SqliteStatement row = writer_->Prepare(
                "SELECT 1 FROM coupon_redemptions WHERE code = ?1 AND user_id = ?2");
            row.Bind(1, code).Bind(2, userId);
            if (row.Step()) {
                // Built afresh because `redemption` already holds the item and a refusal carries
                // none. This test precedes the limit, so a player who has redeemed the code hears
                // AlreadyUsed even when it is used up.
                return {CouponOutcome::AlreadyUsed, {}};
            }
        }
        // A maximum of 0 means no limit. With a maximum of 3, the counts 0 to 2 pass and 3 is
        // refused.
        if (usesMax > 0 && uses >= usesMax) {
            return {CouponOutcome::Exhausted, {}};
        }
        RunWith(*writer_, "INSERT INTO coupon_redemptions (code, user_id, at) VALUES (?1, ?2, ?3)",
                code, userId, now);
        // Has to stay in one operation with the insert above, so that the count matches the
        // redemptions. The table's CHECK would refuse a count above the maximum.
        RunWith(*writer_, "UPDATE coupons SET uses = uses + 1 WHERE code = ?1", code);
        redemption.outcome = CouponOutcome::Granted;
        return redemption;
    });
}

// ---- Mail ----

std::string SqliteStorage::SendMail(const Mail& mail) {
    std::string mailId = NewMailId();
    // deleted_at is not named and so starts as NULL, which is what ListMail looks for. mail_id is
    // UNIQUE, so a repeated id would make the insert fail.
    WriteAlone(*writes_, *writer_,
               "INSERT INTO mail (mail_id, user_id, sender_name, message, item, sent_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               mailId, mail.userId, mail.senderName, mail.message, mail.item, mail.sentAt);
    return mailId;
}

// Sends at most as many gifts as the player has supports. With 3 supports and 2 gifts so far one
// more goes out, and the next call gets nullopt.
std::optional<std::string> SqliteStorage::SendSupporterGift(const Mail& mail) {
    return writes_->Run([&]() -> std::optional<std::string> {
        std::int64_t supports = 0, gifts = 0;
        {
            // Deleted gifts are counted as well, which works because DeleteMail only marks the
            // row. If it removed rows, deleting a gift would earn another.
            SqliteStatement row = writer_->Prepare(
                "SELECT (SELECT COUNT(*) FROM supports WHERE supporter_id = ?1), "
                "(SELECT COUNT(*) FROM mail WHERE user_id = ?1 AND item = ?2)");
            row.Bind(1, mail.userId).Bind(2, kSupporterGift);
            if (row.Step()) {
                supports = row.Int(0);
                gifts = row.Int(1);
            }
        }
        if (gifts >= supports) {
            return std::nullopt;
        }
        std::string mailId = NewMailId();
        // Stores kSupporterGift and not mail.item, because the count above recognises gifts by
        // exactly that text.
        RunWith(*writer_,
                "INSERT INTO mail (mail_id, user_id, sender_name, message, item, sent_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                mailId, mail.userId, mail.senderName, mail.message, std::string(kSupporterGift),
                mail.sentAt);
        return mailId;
    });
}

// Oldest first by seq, which follows the order of insertion even when sent_at is equal. The limit
// cuts off the newest mail, which comes into view as older mail is deleted.
std::vector<Mail> SqliteStorage::ListMail(const std::string& userId, int limit) {
    ReaderLease db = Reader();
    SqliteStatement rows = db->Prepare(
        "SELECT mail_id, user_id, sender_name, message, item, sent_at FROM mail "
        "WHERE user_id = ?1 AND deleted_at IS NULL ORDER BY seq LIMIT ?2");
    rows.Bind(1, userId).Bind(2, limit);
    std::vector<Mail> mails;
    while (rows.Step()) {
        Mail mail;
        mail.mailId = rows.Text(0);
        mail.userId = rows.Text(1);
        mail.senderName = rows.Text(2);
        mail.message = rows.Text(3);
        mail.item = rows.Text(4);
        mail.sentAt = rows.Int(5);
        mails.push_back(std::move(mail));
    }
    return mails;
}

// True for the first deletion only: an unknown or already deleted id matches no row, and the first
// deleted_at is kept.
bool SqliteStorage::DeleteMail(const std::string& mailId, std::int64_t now) {
    // Kept as a deleted row rather than removed: who was granted what stays on record.
    return WriteAlone(*writes_, *writer_,
                      "UPDATE mail SET deleted_at = ?2 WHERE mail_id = ?1 AND deleted_at IS NULL",
                      mailId, now) == 1;
}

// ---- Cloud backups ----

void SqliteStorage::SaveBackup(const Backup& backup) {
    // One backup is kept per player: a later call replaces the earlier data without comparing the
    // two savedAt values.
    WriteAlone(*writes_, *writer_,
               "INSERT INTO backups (user_id, data, saved_at) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (user_id) DO UPDATE SET data = excluded.data, saved_at = "
               "excluded.saved_at",
               backup.userId, backup.data, backup.savedAt);
}

std::optional<Backup> SqliteStorage::LoadBackup(const std::string& userId) {
    ReaderLease db = Reader();
    SqliteStatement row =
        db->Prepare("SELECT user_id, data, saved_at FROM backups WHERE user_id = ?1");
    row.Bind(1, userId);
    if (!row.Step()) {
        return std::nullopt;
    }
    return Backup{row.Text(0), row.Text(1), row.Int(2)};
}

// ---- Bans ----

bool SqliteStorage::SetBanned(const std::string& userId, bool banned, std::int64_t now) {
    // The result tells whether anything changed: banning twice gives false and keeps the first
    // banned_at. The stored team is not touched, but SaveTeamOn and the opponent search look in
    // this table, so both leave the player out from then on. The id need not belong to a stored
    // player.
    int changed =
        banned ? WriteAlone(*writes_, *writer_,
                            "INSERT INTO bans (user_id, banned_at) VALUES (?1, ?2) "
                            "ON CONFLICT (user_id) DO NOTHING",
                            userId, now)
               : WriteAlone(*writes_, *writer_, "DELETE FROM bans WHERE user_id = ?1", userId);
    return changed == 1;
}

// A row in the table is the whole ban, so finding one is the answer; there is no end date to
// compare.
bool SqliteStorage::IsBanned(const std::string& userId) {
    ReaderLease db = Reader();
    SqliteStatement row = db->Prepare("SELECT 1 FROM bans WHERE user_id = ?1");
    row.Bind(1, userId);
    return row.Step();
}

}  // namespace realmtap_server
