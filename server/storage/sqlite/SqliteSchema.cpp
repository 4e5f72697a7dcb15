/*
 * Holds the SQL that builds the SQLite database, as an array of numbered steps, together with the
 * length of that array. SqliteStorage::Migrate hands both to MigrateFrom, runs the SQL of a step
 * it is given and then stores that step's version in the file, all in one transaction. Players are
 * referred to by user_id without a foreign key, so scores, mail, backups and bans can outlive the
 * player's row.
 */
#include "storage/sqlite/SqliteSchema.h"

namespace realmtap_server {

// A change to the tables belongs in a new entry with a higher version, because a file already at
// version 1 does not run step 1 again. Some NULLs carry state: names.user_id for a reservation,
// wars.ended_at for a war not closed yet, mail.deleted_at for mail still listed. A uses_max of 0
// means a coupon without a limit.
const SchemaMigration kSqliteMigrations[] = {
    {1, R"sql(
CREATE TABLE players (
    user_id     TEXT PRIMARY KEY,
    name        TEXT NOT NULL,
    race        INTEGER NOT NULL,
    level       INTEGER NOT NULL,
    stat_data   TEXT NOT NULL,
    skill_data  TEXT NOT NULL,
    buff_text   TEXT NOT NULL,
    fighters    INTEGER NOT NULL,
    client_time INTEGER NOT NULL,
    saved_at    INTEGER NOT NULL
);
CREATE INDEX players_by_race_level ON players (race, level, fighters, user_id);
CREATE INDEX players_by_saved_at ON players (saved_at);

-- A name is owned by the player who uploaded a team under it, or reserved (no owner) from the
-- moment a name check let it through, so that two new players are not both told it is free.
CREATE TABLE names (
    name        TEXT PRIMARY KEY,
    user_id     TEXT,
    reserved_at INTEGER NOT NULL
);
CREATE INDEX names_by_user ON names (user_id);

CREATE TABLE supports (
    id           INTEGER PRIMARY KEY,
    supporter_id TEXT NOT NULL,
    name         TEXT NOT NULL,
    at           INTEGER NOT NULL
);
CREATE INDEX supports_by_supporter ON supports (supporter_id);

CREATE TABLE wars (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    started_at INTEGER NOT NULL,
    ends_at    INTEGER NOT NULL,
    ended_at   INTEGER
);

CREATE TABLE war_kills (
    id       INTEGER PRIMARY KEY,
    war_id   INTEGER NOT NULL REFERENCES wars (id),
    user_id  TEXT NOT NULL,
    god_race INTEGER NOT NULL,
    kills    INTEGER NOT NULL,
    at       INTEGER NOT NULL
);

CREATE TABLE war_scores (
    war_id     INTEGER NOT NULL REFERENCES wars (id),
    user_id    TEXT NOT NULL,
    name       TEXT NOT NULL,
    race       INTEGER NOT NULL,
    kills      INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (war_id, user_id)
);
CREATE INDEX war_scores_ranking ON war_scores (war_id, race, kills DESC, updated_at, user_id);

CREATE TABLE war_rewards (
    war_id  INTEGER NOT NULL REFERENCES wars (id),
    user_id TEXT NOT NULL,
    gems    INTEGER NOT NULL,
    paid_at INTEGER NOT NULL,
    PRIMARY KEY (war_id, user_id)
);

CREATE TABLE coupons (
    code       TEXT PRIMARY KEY,
    item       TEXT NOT NULL,
    uses_max   INTEGER NOT NULL,
    uses       INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    CHECK (uses_max = 0 OR uses <= uses_max)
);

CREATE TABLE coupon_redemptions (
    code    TEXT NOT NULL REFERENCES coupons (code),
    user_id TEXT NOT NULL,
    at      INTEGER NOT NULL,
    PRIMARY KEY (code, user_id)
);

CREATE TABLE mail (
    seq         INTEGER PRIMARY KEY AUTOINCREMENT,
    mail_id     TEXT NOT NULL UNIQUE,
    user_id     TEXT NOT NULL,
    sender_name TEXT NOT NULL,
    message     TEXT NOT NULL,
    item        TEXT NOT NULL,
    sent_at     INTEGER NOT NULL,
    deleted_at  INTEGER
);
CREATE INDEX mail_by_user ON mail (user_id, deleted_at, seq);

CREATE TABLE backups (
    user_id  TEXT PRIMARY KEY,
    data     TEXT NOT NULL,
    saved_at INTEGER NOT NULL
);

CREATE TABLE bans (
    user_id   TEXT PRIMARY KEY,
    banned_at INTEGER NOT NULL
);
)sql"},
};

// Has to stand below the array in this file: the header declares the array without a size, so
// sizeof cannot be applied to it elsewhere.
const int kSqliteMigrationCount = sizeof(kSqliteMigrations) / sizeof(kSqliteMigrations[0]);

}  // namespace realmtap_server
