#include "storage/postgres/PgSchema.h"

namespace realmtap_server {

// The same tables as the embedded backend, in PostgreSQL's types. Constraints carry the
// exactly-once rules, so they hold whichever server process writes: one redemption row per coupon
// and player, one reward row per war and player, at most one war without an end.
const SchemaMigration kPgMigrations[] = {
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
    client_time BIGINT NOT NULL,
    saved_at    BIGINT NOT NULL
);
CREATE INDEX players_by_race_level ON players (race, level, fighters, user_id);
CREATE INDEX players_by_saved_at ON players (saved_at);

CREATE TABLE names (
    name        TEXT PRIMARY KEY,
    user_id     TEXT,
    reserved_at BIGINT NOT NULL
);
CREATE INDEX names_by_user ON names (user_id);

CREATE TABLE supports (
    id           BIGSERIAL PRIMARY KEY,
    supporter_id TEXT NOT NULL,
    name         TEXT NOT NULL,
    at           BIGINT NOT NULL
);
CREATE INDEX supports_by_supporter ON supports (supporter_id);

CREATE TABLE wars (
    id         BIGSERIAL PRIMARY KEY,
    started_at BIGINT NOT NULL,
    ends_at    BIGINT NOT NULL,
    ended_at   BIGINT
);
CREATE UNIQUE INDEX wars_one_running ON wars ((true)) WHERE ended_at IS NULL;

CREATE TABLE war_kills (
    id       BIGSERIAL PRIMARY KEY,
    war_id   BIGINT NOT NULL REFERENCES wars (id),
    user_id  TEXT NOT NULL,
    god_race INTEGER NOT NULL,
    kills    INTEGER NOT NULL,
    at       BIGINT NOT NULL
);

CREATE TABLE war_scores (
    war_id     BIGINT NOT NULL REFERENCES wars (id),
    user_id    TEXT NOT NULL,
    name       TEXT NOT NULL,
    race       INTEGER NOT NULL,
    kills      BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    PRIMARY KEY (war_id, user_id)
);
CREATE INDEX war_scores_ranking ON war_scores (war_id, race, kills DESC, updated_at, user_id);

CREATE TABLE war_rewards (
    war_id  BIGINT NOT NULL REFERENCES wars (id),
    user_id TEXT NOT NULL,
    gems    BIGINT NOT NULL,
    paid_at BIGINT NOT NULL,
    PRIMARY KEY (war_id, user_id)
);

CREATE TABLE coupons (
    code       TEXT PRIMARY KEY,
    item       TEXT NOT NULL,
    uses_max   INTEGER NOT NULL,
    uses       INTEGER NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    CHECK (uses_max = 0 OR uses <= uses_max)
);

CREATE TABLE coupon_redemptions (
    code    TEXT NOT NULL REFERENCES coupons (code),
    user_id TEXT NOT NULL,
    at      BIGINT NOT NULL,
    PRIMARY KEY (code, user_id)
);

CREATE TABLE mail (
    seq         BIGSERIAL PRIMARY KEY,
    mail_id     TEXT NOT NULL UNIQUE,
    user_id     TEXT NOT NULL,
    sender_name TEXT NOT NULL,
    message     TEXT NOT NULL,
    item        TEXT NOT NULL,
    sent_at     BIGINT NOT NULL,
    deleted_at  BIGINT
);
CREATE INDEX mail_by_user ON mail (user_id, deleted_at, seq);

CREATE TABLE backups (
    user_id  TEXT PRIMARY KEY,
    data     TEXT NOT NULL,
    saved_at BIGINT NOT NULL
);

CREATE TABLE bans (
    user_id   TEXT PRIMARY KEY,
    banned_at BIGINT NOT NULL
);
)sql"},
};

const int kPgMigrationCount = sizeof(kPgMigrations) / sizeof(kPgMigrations[0]);

}  // namespace realmtap_server
