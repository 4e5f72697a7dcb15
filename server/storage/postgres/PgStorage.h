#pragma once

// The backend for more than one machine: one PostgreSQL database shared by any number of
// stateless server processes. Each process keeps a pool of connections (its size a setting);
// every operation is one transaction on one leased connection.
//
// How the operations that must happen once stay correct when two processes run them at the same
// moment (READ COMMITTED, PostgreSQL's default, throughout):
// - a coupon: its row is locked (SELECT ... FOR UPDATE) before the redemption is checked, and the
//   (code, user) primary key of the redemptions refuses a second row for the same player;
// - a mail: deleting is one UPDATE ... WHERE deleted_at IS NULL, true only for the call whose
//   update changed the row;
// - a war reward: one INSERT ... ON CONFLICT DO NOTHING on the (war, user) primary key;
// - a name: reserving is one INSERT ... ON CONFLICT DO UPDATE ... WHERE the name is free, so of
//   two checks of one new name only one is told it is free;
// - a supporter's count: the supporter's name row is locked while the supports are counted;
// - the war schedule (start, end, the automatic next war): a transaction-scoped advisory lock,
//   and a unique index allows one war without an end at most;
// - the schema: migrations run under an advisory lock, so processes that start together migrate
//   once.

#include <memory>
#include <string>

#include "storage/Storage.h"

namespace realmtap_server {

class PgPool;

class PgStorage : public Storage {
public:
    // `connectionString` is a libpq connection string or URI; `poolSize` connections at most.
    PgStorage(const std::string& connectionString, int poolSize);
    ~PgStorage() override;

    static int CurrentSchemaVersion();

    std::string Describe() const override;
    int SchemaVersion() override;

    void SaveTeam(const Team& team) override;
    std::optional<Team> LoadTeam(const std::string& userId) override;
    std::vector<OpponentCandidate> FindOpponents(const OpponentQuery& query) override;
    void DeletePlayer(const std::string& userId, std::int64_t now) override;
    std::vector<PlayerSummary> ListPlayers(int limit) override;
    std::int64_t CountPlayers() override;

    NameCheckResult CheckName(const NameCheckRequest& request) override;

    WarState CurrentWar(std::int64_t now, const WarSchedule& schedule) override;
    War StartWar(std::int64_t now, std::int64_t lengthMs) override;
    std::optional<War> EndWar(std::int64_t now) override;
    std::optional<War> FindWar(std::int64_t warId) override;
    bool AddKills(std::int64_t warId, const KillReport& report) override;
    WarStandings Standings(const War& war, const std::string& userId, int perRace) override;
    std::optional<WarStanding> StandingOf(std::int64_t warId, const std::string& userId) override;
    bool PayWarReward(std::int64_t warId, const std::string& userId, std::int64_t gems,
                      std::int64_t now) override;

    bool AddCoupon(const Coupon& coupon, std::int64_t now) override;
    CouponRedemption RedeemCoupon(const std::string& code, const std::string& userId,
                                  std::int64_t now) override;

    std::string SendMail(const Mail& mail) override;
    std::vector<Mail> ListMail(const std::string& userId, int limit) override;
    bool DeleteMail(const std::string& mailId, std::int64_t now) override;

    void SaveBackup(const Backup& backup) override;
    std::optional<Backup> LoadBackup(const std::string& userId) override;

    bool SetBanned(const std::string& userId, bool banned, std::int64_t now) override;
    bool IsBanned(const std::string& userId) override;

private:
    void Migrate();

    std::string description_;
    std::unique_ptr<PgPool> pool_;
};

}  // namespace realmtap_server
