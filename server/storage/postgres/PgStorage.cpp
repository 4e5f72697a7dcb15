#include "storage/postgres/PgStorage.h"

#include <algorithm>
#include <utility>

#include "storage/MailId.h"
#include "storage/postgres/PgConnection.h"
#include "storage/postgres/PgSchema.h"

namespace realmtap_server {

namespace {

// Keys of the transaction-scoped advisory locks (any constant the database does not use
// otherwise): one for the schema, one for the war schedule.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7243100001)";
constexpr const char* kWarLock = "SELECT pg_advisory_xact_lock(7243100002)";

std::string Number(std::int64_t value) {
    return std::to_string(value);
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

std::optional<War> RunningWar(PgConnection& db, std::int64_t now) {
    PgResult rows = db.Execute("running_war",
                               "SELECT id, started_at, ends_at, ended_at FROM wars "
                               "WHERE ended_at IS NULL AND ends_at > $1 ORDER BY id DESC LIMIT 1",
                               {Number(now)});
    if (rows.Rows() == 0) {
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
        "race_kills", "SELECT race, SUM(kills) FROM war_scores WHERE war_id = $1 GROUP BY race",
        {Number(warId)});
    for (int row = 0; row < rows.Rows(); ++row) {
        const std::int64_t race = rows.Int(row, 0);
        if (race >= 1 && race <= 3) {
            kills[race - 1] = rows.Int(row, 1);
        }
    }
    return kills;
}

// A war whose time ran out is ended at its planned end.
void EndExpiredWars(PgConnection& db, std::int64_t now) {
    db.Execute("end_expired_wars",
               "UPDATE wars SET ended_at = ends_at WHERE ended_at IS NULL AND ends_at <= $1",
               {Number(now)});
}

War InsertWar(PgConnection& db, std::int64_t now, std::int64_t lengthMs) {
    PgResult rows = db.Execute("insert_war",
                               "INSERT INTO wars (started_at, ends_at) VALUES ($1, $2) "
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

}  // namespace

PgStorage::PgStorage(const std::string& connectionString, int poolSize)
    : description_(DescribeConnection(connectionString)),
      pool_(std::make_unique<PgPool>(connectionString, poolSize)) {
    Migrate();
}

PgStorage::~PgStorage() = default;

int PgStorage::CurrentSchemaVersion() {
    return LatestSchemaVersion(kPgMigrations, kPgMigrationCount);
}

std::string PgStorage::Describe() const {
    return description_;
}

void PgStorage::Migrate() {
    InTransaction(*pool_, [&](PgConnection& db) {
        db.Run(kSchemaLock);
        db.Run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        PgResult rows = db.Execute("schema_version_read", "SELECT version FROM schema_version");
        int version = rows.Rows() == 0 ? 0 : static_cast<int>(rows.Int(0, 0));
        if (rows.Rows() == 0) {
            db.Run("INSERT INTO schema_version (version) VALUES (0)");
        }
        MigrateFrom(version, kPgMigrations, kPgMigrationCount, description_,
                    [&](const SchemaMigration& step) {
                        db.Run(step.sql);
                        db.Execute("schema_version_write", "UPDATE schema_version SET version = $1",
                                   {Number(step.version)});
                    });
    });
}

int PgStorage::SchemaVersion() {
    PgPool::Lease db = pool_->Acquire();
    PgResult rows = db->Execute("schema_version_read", "SELECT version FROM schema_version");
    return rows.Rows() == 0 ? 0 : static_cast<int>(rows.Int(0, 0));
}

// ---- Players and teams ----

void PgStorage::SaveTeam(const Team& team) {
    InTransaction(*pool_, [&](PgConnection& db) {
        db.Execute("save_team",
                   "INSERT INTO players (user_id, name, race, level, stat_data, skill_data, "
                   "buff_text, fighters, client_time, saved_at) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
                   "ON CONFLICT (user_id) DO UPDATE SET name = excluded.name, "
                   "race = excluded.race, level = excluded.level, stat_data = excluded.stat_data, "
                   "skill_data = excluded.skill_data, buff_text = excluded.buff_text, "
                   "fighters = excluded.fighters, client_time = excluded.client_time, "
                   "saved_at = excluded.saved_at",
                   {team.userId, team.name, Number(team.race), Number(team.level), team.statData,
                    team.skillData, team.buffText, Number(team.fighters), Number(team.clientTime),
                    Number(team.savedAt)});
        db.Execute("claim_name",
                   "INSERT INTO names (name, user_id, reserved_at) VALUES ($1, $2, $3) "
                   "ON CONFLICT (name) DO UPDATE SET user_id = excluded.user_id "
                   "WHERE names.user_id IS NULL",
                   {team.name, team.userId, Number(team.savedAt)});
    });
}

std::optional<Team> PgStorage::LoadTeam(const std::string& userId) {
    PgPool::Lease db = pool_->Acquire();
    PgResult rows = db->Execute(
        "load_team",
        "SELECT user_id, name, race, level, stat_data, skill_data, buff_text, fighters, "
        "client_time, saved_at FROM players WHERE user_id = $1",
        {userId});
    if (rows.Rows() == 0) {
        return std::nullopt;
    }
    Team team;
    team.userId = rows.Text(0, 0);
    team.name = rows.Text(0, 1);
    team.race = static_cast<int>(rows.Int(0, 2));
    team.level = static_cast<int>(rows.Int(0, 3));
    team.statData = rows.Text(0, 4);
    team.skillData = rows.Text(0, 5);
    team.buffText = rows.Text(0, 6);
    team.fighters = static_cast<int>(rows.Int(0, 7));
    team.clientTime = rows.Int(0, 8);
    team.savedAt = rows.Int(0, 9);
    return team;
}

std::vector<OpponentCandidate> PgStorage::FindOpponents(const OpponentQuery& query) {
    PgPool::Lease db = pool_->Acquire();
    // Two index range scans, one up and one down from the asked level, so the cost does not grow
    // with the number of players of the race.
    PgResult rows = db->Execute(
        "find_opponents",
        "(SELECT user_id, level FROM players p "
        "  WHERE race = $1 AND level >= $2 AND level <= $2 + $3 AND fighters >= $4 "
        "  AND user_id <> $5 AND NOT EXISTS (SELECT 1 FROM bans b WHERE b.user_id = p.user_id) "
        "  ORDER BY level ASC LIMIT $6) "
        "UNION ALL "
        "(SELECT user_id, level FROM players p "
        "  WHERE race = $1 AND level < $2 AND level >= $2 - $3 AND fighters >= $4 "
        "  AND user_id <> $5 AND NOT EXISTS (SELECT 1 FROM bans b WHERE b.user_id = p.user_id) "
        "  ORDER BY level DESC LIMIT $6)",
        {Number(query.race), Number(query.level), Number(query.levelWindow),
         Number(query.minFighters), query.askerId, Number(query.limit)});
    std::vector<OpponentCandidate> candidates;
    for (int row = 0; row < rows.Rows(); ++row) {
        candidates.push_back({rows.Text(row, 0), static_cast<int>(rows.Int(row, 1))});
    }
    return candidates;
}

void PgStorage::DeletePlayer(const std::string& userId, std::int64_t now) {
    InTransaction(*pool_, [&](PgConnection& db) {
        db.Execute("delete_player", "DELETE FROM players WHERE user_id = $1", {userId});
        db.Execute("release_names",
                   "UPDATE names SET user_id = NULL, reserved_at = $2 WHERE user_id = $1",
                   {userId, Number(now)});
    });
}

std::vector<PlayerSummary> PgStorage::ListPlayers(int limit) {
    PgPool::Lease db = pool_->Acquire();
    PgResult rows = db->Execute("list_players",
                                "SELECT p.user_id, p.name, p.race, p.level, p.saved_at, "
                                "EXISTS (SELECT 1 FROM bans b WHERE b.user_id = p.user_id)::int "
                                "FROM players p ORDER BY p.saved_at DESC, p.user_id LIMIT $1",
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
}

std::int64_t PgStorage::CountPlayers() {
    PgPool::Lease db = pool_->Acquire();
    return db->Execute("count_players", "SELECT COUNT(*) FROM players").Int(0, 0);
}

// ---- Names and supporters ----

NameCheckResult PgStorage::CheckName(const NameCheckRequest& request) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        NameCheckResult result;
        // One statement decides and reserves: of two checks of the same free name at once, the
        // second waits for the first's row and then finds it reserved.
        PgResult reserved = db.Execute(
            "reserve_name",
            "INSERT INTO names (name, user_id, reserved_at) VALUES ($1, NULL, $2) "
            "ON CONFLICT (name) DO UPDATE SET reserved_at = excluded.reserved_at "
            "WHERE names.user_id IS NULL AND names.reserved_at <= $2 - $3 RETURNING name",
            {request.name, Number(request.now), Number(request.holdMs)});
        result.nameTaken = reserved.Rows() == 0;
        if (result.nameTaken || request.supporterName.empty()) {
            return result;
        }
        PgResult supporter = db.Execute(
            "lock_supporter",
            "SELECT user_id FROM names WHERE name = $1 AND user_id IS NOT NULL FOR UPDATE",
            {request.supporterName});
        if (supporter.Rows() == 0) {
            result.supporter = NameCheckResult::Supporter::NotFound;
            return result;
        }
        const std::string supporterId = supporter.Text(0, 0);
        const std::int64_t count =
            db.Execute("count_supports", "SELECT COUNT(*) FROM supports WHERE supporter_id = $1",
                       {supporterId})
                .Int(0, 0);
        if (count >= request.supportersMax) {
            result.supporter = NameCheckResult::Supporter::Full;
            return result;
        }
        db.Execute("add_support",
                   "INSERT INTO supports (supporter_id, name, at) VALUES ($1, $2, $3)",
                   {supporterId, request.name, Number(request.now)});
        result.supporter = NameCheckResult::Supporter::Counted;
        result.supporterId = supporterId;
        return result;
    });
}

// ---- Race wars ----

WarState PgStorage::CurrentWar(std::int64_t now, const WarSchedule& schedule) {
    {
        // The common case, a war that runs, takes no lock.
        PgPool::Lease db = pool_->Acquire();
        if (std::optional<War> running = RunningWar(*db, now)) {
            WarState state;
            state.running = running;
            state.last = running;
            state.raceKills = RaceKills(*db, running->id);
            return state;
        }
    }
    return InTransaction(*pool_, [&](PgConnection& db) {
        db.Run(kWarLock);
        EndExpiredWars(db, now);
        WarState state;
        state.running = RunningWar(db, now);
        if (!state.running && schedule.automatic) {
            state.running = InsertWar(db, now, schedule.lengthMs);
        }
        state.last = state.running ? state.running : LastWar(db);
        if (state.last) {
            state.raceKills = RaceKills(db, state.last->id);
        }
        return state;
    });
}

War PgStorage::StartWar(std::int64_t now, std::int64_t lengthMs) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        db.Run(kWarLock);
        EndExpiredWars(db, now);
        db.Execute("end_running_wars", "UPDATE wars SET ended_at = $1 WHERE ended_at IS NULL",
                   {Number(now)});
        return InsertWar(db, now, lengthMs);
    });
}

std::optional<War> PgStorage::EndWar(std::int64_t now) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        db.Run(kWarLock);
        EndExpiredWars(db, now);
        std::optional<War> running = RunningWar(db, now);
        if (running) {
            db.Execute("end_war", "UPDATE wars SET ended_at = $2 WHERE id = $1",
                       {Number(running->id), Number(now)});
            running->endedAt = now;
        }
        return running;
    });
}

std::optional<War> PgStorage::FindWar(std::int64_t warId) {
    PgPool::Lease db = pool_->Acquire();
    PgResult rows =
        db->Execute("find_war", "SELECT id, started_at, ends_at, ended_at FROM wars WHERE id = $1",
                    {Number(warId)});
    if (rows.Rows() == 0) {
        return std::nullopt;
    }
    return ReadWar(rows, 0);
}

bool PgStorage::AddKills(std::int64_t warId, const KillReport& report) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        // The war row is held (shared) until the kills are in, so a war that another process or
        // the admin ends meanwhile is either still running for this report or already over.
        PgResult running = db.Execute(
            "hold_running_war",
            "SELECT 1 FROM wars WHERE id = $1 AND ended_at IS NULL AND ends_at > $2 FOR SHARE",
            {Number(warId), Number(report.at)});
        if (running.Rows() == 0) {
            return false;
        }
        db.Execute("add_war_kills",
                   "INSERT INTO war_kills (war_id, user_id, god_race, kills, at) "
                   "VALUES ($1, $2, $3, $4, $5)",
                   {Number(warId), report.userId, Number(report.godRace), Number(report.kills),
                    Number(report.at)});
        db.Execute("add_war_score",
                   "INSERT INTO war_scores (war_id, user_id, name, race, kills, updated_at) "
                   "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (war_id, user_id) DO UPDATE SET "
                   "name = excluded.name, race = excluded.race, "
                   "kills = war_scores.kills + excluded.kills, updated_at = excluded.updated_at",
                   {Number(warId), report.userId, report.name, Number(report.playerRace),
                    Number(report.kills), Number(report.at)});
        return true;
    });
}

WarStandings PgStorage::Standings(const War& war, const std::string& userId, int perRace) {
    WarStandings standings;
    standings.war = war;
    {
        PgPool::Lease db = pool_->Acquire();
        standings.raceKills = RaceKills(*db, war.id);
        for (int race = 1; race <= 3; ++race) {
            PgResult rows = db->Execute(
                "race_top",
                "SELECT user_id, name, race, kills FROM war_scores WHERE war_id = $1 AND race = $2 "
                "ORDER BY kills DESC, updated_at ASC, user_id ASC LIMIT $3",
                {Number(war.id), Number(race), Number(perRace)});
            for (int row = 0; row < rows.Rows(); ++row) {
                WarStanding standing = ReadStanding(rows, row);
                standing.rank = row + 1;
                standings.top.push_back(std::move(standing));
            }
        }
    }
    standings.own = StandingOf(war.id, userId);
    return standings;
}

std::optional<WarStanding> PgStorage::StandingOf(std::int64_t warId, const std::string& userId) {
    PgPool::Lease db = pool_->Acquire();
    PgResult rows = db->Execute(
        "standing_of",
        "SELECT s.user_id, s.name, s.race, s.kills, 1 + (SELECT COUNT(*) FROM war_scores o "
        "  WHERE o.war_id = s.war_id AND o.race = s.race AND (o.kills > s.kills OR "
        "  (o.kills = s.kills AND (o.updated_at < s.updated_at OR "
        "  (o.updated_at = s.updated_at AND o.user_id < s.user_id))))) "
        "FROM war_scores s WHERE s.war_id = $1 AND s.user_id = $2",
        {Number(warId), userId});
    if (rows.Rows() == 0) {
        return std::nullopt;
    }
    WarStanding standing = ReadStanding(rows, 0);
    standing.rank = static_cast<int>(rows.Int(0, 4));
    return standing;
}

bool PgStorage::PayWarReward(std::int64_t warId, const std::string& userId, std::int64_t gems,
                             std::int64_t now) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        return db.Execute("pay_war_reward",
                          "INSERT INTO war_rewards (war_id, user_id, gems, paid_at) "
                          "VALUES ($1, $2, $3, $4) ON CONFLICT (war_id, user_id) DO NOTHING",
                          {Number(warId), userId, Number(gems), Number(now)})
                   .Affected() == 1;
    });
}

// ---- Coupons ----

bool PgStorage::AddCoupon(const Coupon& coupon, std::int64_t now) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        return db.Execute("add_coupon",
                          "INSERT INTO coupons (code, item, uses_max, uses, created_at) "
                          "VALUES ($1, $2, $3, 0, $4) ON CONFLICT (code) DO NOTHING",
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
            "lock_coupon", "SELECT item, uses_max, uses FROM coupons WHERE code = $1 FOR UPDATE",
            {code});
        if (coupon.Rows() == 0) {
            return {CouponOutcome::Unknown, {}};
        }
        const std::string item = coupon.Text(0, 0);
        const std::int64_t usesMax = coupon.Int(0, 1), uses = coupon.Int(0, 2);
        PgResult used = db.Execute(
            "coupon_used", "SELECT 1 FROM coupon_redemptions WHERE code = $1 AND user_id = $2",
            {code, userId});
        if (used.Rows() != 0) {
            return {CouponOutcome::AlreadyUsed, {}};
        }
        if (usesMax > 0 && uses >= usesMax) {
            return {CouponOutcome::Exhausted, {}};
        }
        db.Execute("redeem_coupon",
                   "INSERT INTO coupon_redemptions (code, user_id, at) VALUES ($1, $2, $3)",
                   {code, userId, Number(now)});
        db.Execute("count_coupon_use", "UPDATE coupons SET uses = uses + 1 WHERE code = $1",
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
            "VALUES ($1, $2, $3, $4, $5, $6)",
            {mailId, mail.userId, mail.senderName, mail.message, mail.item, Number(mail.sentAt)});
    });
    return mailId;
}

std::vector<Mail> PgStorage::ListMail(const std::string& userId, int limit) {
    PgPool::Lease db = pool_->Acquire();
    PgResult rows =
        db->Execute("list_mail",
                    "SELECT mail_id, user_id, sender_name, message, item, sent_at FROM mail "
                    "WHERE user_id = $1 AND deleted_at IS NULL ORDER BY seq LIMIT $2",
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
}

bool PgStorage::DeleteMail(const std::string& mailId, std::int64_t now) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        // Kept as a deleted row rather than removed: who was granted what stays on record.
        return db.Execute(
                     "delete_mail",
                     "UPDATE mail SET deleted_at = $2 WHERE mail_id = $1 AND deleted_at IS NULL",
                     {mailId, Number(now)})
                   .Affected() == 1;
    });
}

// ---- Cloud backups ----

void PgStorage::SaveBackup(const Backup& backup) {
    InTransaction(*pool_, [&](PgConnection& db) {
        db.Execute("save_backup",
                   "INSERT INTO backups (user_id, data, saved_at) VALUES ($1, $2, $3) "
                   "ON CONFLICT (user_id) DO UPDATE SET data = excluded.data, "
                   "saved_at = excluded.saved_at",
                   {backup.userId, backup.data, Number(backup.savedAt)});
    });
}

std::optional<Backup> PgStorage::LoadBackup(const std::string& userId) {
    PgPool::Lease db = pool_->Acquire();
    PgResult rows = db->Execute(
        "load_backup", "SELECT user_id, data, saved_at FROM backups WHERE user_id = $1", {userId});
    if (rows.Rows() == 0) {
        return std::nullopt;
    }
    return Backup{rows.Text(0, 0), rows.Text(0, 1), rows.Int(0, 2)};
}

// ---- Bans ----

bool PgStorage::SetBanned(const std::string& userId, bool banned, std::int64_t now) {
    return InTransaction(*pool_, [&](PgConnection& db) {
        PgResult changed =
            banned ? db.Execute("ban",
                                "INSERT INTO bans (user_id, banned_at) VALUES ($1, $2) "
                                "ON CONFLICT (user_id) DO NOTHING",
                                {userId, Number(now)})
                   : db.Execute("unban", "DELETE FROM bans WHERE user_id = $1", {userId});
        return changed.Affected() == 1;
    });
}

bool PgStorage::IsBanned(const std::string& userId) {
    PgPool::Lease db = pool_->Acquire();
    return db->Execute("is_banned", "SELECT 1 FROM bans WHERE user_id = $1", {userId}).Rows() != 0;
}

}  // namespace realmtap_server
