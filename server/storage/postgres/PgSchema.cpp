#include "storage/postgres/PgSchema.h"

namespace realmtap_server {

// The same tables as the embedded backend, in PostgreSQL's types. Constraints carry the
// exactly-once rules, so they hold whichever server process writes: one redemption row per coupon
// and player, one reward row per war and player.
//
// The first schema was released as one step of many statements (version 1). A database made by
// it goes on from step 2, which is why every step up to 18 says IF NOT EXISTS: on such a database
// they find their table or index there already. That first schema also made a partial unique
// index on a constant (at most one war without an end), which distributed engines lack; the war
// schedule's row (steps 19, 20), locked by every change of the schedule, keeps that rule now.
const SchemaMigration kPgMigrations[] = {
    {1, R"sql(
CREATE TABLE IF NOT EXISTS players (
    user_id     TEXT PRIMARY KEY,
    name        TEXT NOT NULL,
    race        INTEGER NOT NULL,
    level       INTEGER NOT NULL,
    stat_data   TEXT NOT NULL,
    skill_data  TEXT NOT NULL,
    buff_text   TEXT NOT NULL,
    fighters    INTEGER NOT NULL,
    client_time BIGINT NOT NULL,
    saved_at    BIGINT NOT NULL
))sql"},
    {2,
     "CREATE INDEX IF NOT EXISTS players_by_race_level ON players (race, level, fighters, "
     "user_id)"},
    {3, "CREATE INDEX IF NOT EXISTS players_by_saved_at ON players (saved_at)"},
    {4, R"sql(
CREATE TABLE IF NOT EXISTS names (
    name        TEXT PRIMARY KEY,
    user_id     TEXT,
    reserved_at BIGINT NOT NULL
))sql"},
    {5, "CREATE INDEX IF NOT EXISTS names_by_user ON names (user_id)"},
    {6, R"sql(
CREATE TABLE IF NOT EXISTS supports (
    id           BIGSERIAL PRIMARY KEY,
    supporter_id TEXT NOT NULL,
    name         TEXT NOT NULL,
    at           BIGINT NOT NULL
))sql"},
    {7, "CREATE INDEX IF NOT EXISTS supports_by_supporter ON supports (supporter_id)"},
    // The id is given by the server (one more than the last war's), not by a sequence: a
    // sequence skips values after a crash and, on distributed engines, is not consecutive.
    {8, R"sql(
CREATE TABLE IF NOT EXISTS wars (
    id         BIGINT PRIMARY KEY,
    started_at BIGINT NOT NULL,
    ends_at    BIGINT NOT NULL,
    ended_at   BIGINT
))sql"},
    {9, R"sql(
CREATE TABLE IF NOT EXISTS war_kills (
    id       BIGSERIAL PRIMARY KEY,
    war_id   BIGINT NOT NULL REFERENCES wars (id),
    user_id  TEXT NOT NULL,
    god_race INTEGER NOT NULL,
    kills    INTEGER NOT NULL,
    at       BIGINT NOT NULL
))sql"},
    {10, R"sql(
CREATE TABLE IF NOT EXISTS war_scores (
    war_id     BIGINT NOT NULL REFERENCES wars (id),
    user_id    TEXT NOT NULL,
    name       TEXT NOT NULL,
    race       INTEGER NOT NULL,
    kills      BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    PRIMARY KEY (war_id, user_id)
))sql"},
    {11,
     "CREATE INDEX IF NOT EXISTS war_scores_ranking ON war_scores (war_id, race, kills DESC, "
     "updated_at, user_id)"},
    {12, R"sql(
CREATE TABLE IF NOT EXISTS war_rewards (
    war_id  BIGINT NOT NULL REFERENCES wars (id),
    user_id TEXT NOT NULL,
    gems    BIGINT NOT NULL,
    paid_at BIGINT NOT NULL,
    PRIMARY KEY (war_id, user_id)
))sql"},
    {13, R"sql(
CREATE TABLE IF NOT EXISTS coupons (
    code       TEXT PRIMARY KEY,
    item       TEXT NOT NULL,
    uses_max   INTEGER NOT NULL,
    uses       INTEGER NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    CHECK (uses_max = 0 OR uses <= uses_max)
))sql"},
    {14, R"sql(
CREATE TABLE IF NOT EXISTS coupon_redemptions (
    code    TEXT NOT NULL REFERENCES coupons (code),
    user_id TEXT NOT NULL,
    at      BIGINT NOT NULL,
    PRIMARY KEY (code, user_id)
))sql"},
    {15, R"sql(
CREATE TABLE IF NOT EXISTS mail (
    seq         BIGSERIAL PRIMARY KEY,
    mail_id     TEXT NOT NULL UNIQUE,
    user_id     TEXT NOT NULL,
    sender_name TEXT NOT NULL,
    message     TEXT NOT NULL,
    item        TEXT NOT NULL,
    sent_at     BIGINT NOT NULL,
    deleted_at  BIGINT
))sql"},
    {16, "CREATE INDEX IF NOT EXISTS mail_by_user ON mail (user_id, deleted_at, seq)"},
    {17, R"sql(
CREATE TABLE IF NOT EXISTS backups (
    user_id  TEXT PRIMARY KEY,
    data     TEXT NOT NULL,
    saved_at BIGINT NOT NULL
))sql"},
    {18, R"sql(
CREATE TABLE IF NOT EXISTS bans (
    user_id   TEXT PRIMARY KEY,
    banned_at BIGINT NOT NULL
))sql"},
    // One row, locked by every change of the war schedule (start, end, the automatic next war),
    // so that changes from several processes run one after the other.
    {19, "CREATE TABLE war_schedule (id INTEGER PRIMARY KEY)"},
    {20, "INSERT INTO war_schedule (id) VALUES (1)"},
    // The per-address rate limits, one budget for every process (a row per kind and address,
    // removed once it would be full again).
    {21, R"sql(
CREATE TABLE rate_buckets (
    bucket     TEXT PRIMARY KEY,
    tokens     DOUBLE PRECISION NOT NULL,
    updated_ms BIGINT NOT NULL
))sql"},
};

const int kPgMigrationCount = sizeof(kPgMigrations) / sizeof(kPgMigrations[0]);

}  // namespace realmtap_server
