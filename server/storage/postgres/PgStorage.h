#pragma once

// The backend for more than one machine: one PostgreSQL database shared by any number of
// stateless server processes. Each process keeps a pool of connections (its size a setting);
// every operation is one transaction on one leased connection, or one read.
//
// The SQL keeps to what engines that speak PostgreSQL's protocol over a distributed store also
// run: every transaction states its isolation (READ COMMITTED, or SERIALIZABLE where the engine
// has nothing else), every transaction and read runs again after a lost race or a connection
// lost before its COMMIT (with growing pauses, jittered), session settings that an engine may
// refuse are only tried, row locks stand in for advisory locks, every parameter is cast to its
// type, nothing is ordered by a sequence, and a schema step is one statement.
//
// How the operations that must happen once stay correct when two processes run them at the same
// moment (under either isolation):
// - a coupon: its row is locked (SELECT ... FOR UPDATE) before the redemption is checked, and the
//   (code, user) primary key of the redemptions refuses a second row for the same player;
// - a mail: deleting is one UPDATE ... WHERE deleted_at IS NULL, true only for the call whose
//   update changed the row;
// - a war reward: one INSERT ... ON CONFLICT DO NOTHING on the (war, user) primary key, paid only
//   once the war has ended in the database (FinishedWar), after which no kills count;
// - a name: reserving is one INSERT ... ON CONFLICT DO UPDATE ... WHERE the name is free, so of
//   two checks of one new name only one is told it is free;
// - a supporter's count: every name the supporter owns is locked, in name order, while the
//   supports are counted, so two checks naming two names of one player count one after the other;
// - the war schedule (start, end, the automatic next war, the next war id): the one row of
//   war_schedule is locked;
// - the schema: migrations run while the one row of schema_lock is locked, so processes that
//   start together migrate once.
//
// Every war decision is taken at the database's time (now() of its transaction) unless the
// caller gives one, so processes whose clocks disagree still agree on when a war is over.
//
// Read replicas: ReadReplica() hands out, in turn, a view whose reads go to one of the hot
// standbys (`readConnections`); what it writes, and every transaction, goes to the primary. A
// standby that cannot be reached is left alone for a few seconds and its reads go to the primary.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "storage/Storage.h"
#include "storage/postgres/PgConnection.h"

namespace realmtap_server {

struct PgSettings {
    std::string connection;                    // the primary: a libpq connection string or URI
    std::vector<std::string> readConnections;  // hot standbys for the read-only pages
    int poolSize = 16;                         // connections to each database, at most
    PgLimits limits;
    PgIsolation isolation = PgIsolation::ReadCommitted;
};

class PgStorage : public Storage {
public:
    explicit PgStorage(const PgSettings& settings);
    ~PgStorage() override;

    static int CurrentSchemaVersion();

    std::string Describe() const override;
    int SchemaVersion() override;
    bool Answers() override;
    Storage& ReadReplica() override;
    bool TakeSharedRateToken(const std::string& bucket, int perMinute) override;

    bool SaveTeam(const Team& team) override;
    std::optional<Team> LoadTeam(const std::string& userId) override;
    std::vector<OpponentCandidate> FindOpponents(const OpponentQuery& query) override;
    std::optional<Team> PickOpponent(const OpponentQuery& query, std::uint32_t choice) override;
    std::vector<Team> OpponentTeams(const OpponentQuery& query) override;
    void DeletePlayer(const std::string& userId, std::int64_t now) override;
    std::vector<PlayerSummary> ListPlayers(int limit) override;
    std::int64_t CountPlayers() override;

    NameCheckResult CheckName(const NameCheckRequest& request) override;

    WarState CurrentWar(DecisionTime now, const WarSchedule& schedule) override;
    War StartWar(DecisionTime now, std::int64_t lengthMs) override;
    std::optional<War> EndWar(DecisionTime now) override;
    std::optional<War> FindWar(std::int64_t warId) override;
    std::optional<War> FinishedWar(std::int64_t warId, DecisionTime now) override;
    bool AddKills(std::int64_t warId, const KillReport& report) override;
    WarStandings Standings(const War& war, const std::string& userId, int perRace) override;
    std::optional<WarStanding> StandingOf(std::int64_t warId, const std::string& userId) override;
    bool PayWarReward(std::int64_t warId, const std::string& userId, std::int64_t gems,
                      std::int64_t now) override;

    bool AddCoupon(const Coupon& coupon, std::int64_t now) override;
    CouponRedemption RedeemCoupon(const std::string& code, const std::string& userId,
                                  std::int64_t now) override;

    std::string SendMail(const Mail& mail) override;
    std::optional<std::string> SendSupporterGift(const Mail& mail) override;
    std::vector<Mail> ListMail(const std::string& userId, int limit) override;
    bool DeleteMail(const std::string& mailId, std::int64_t now) override;

    void SaveBackup(const Backup& backup) override;
    std::optional<Backup> LoadBackup(const std::string& userId) override;

    bool SetBanned(const std::string& userId, bool banned, std::int64_t now) override;
    bool IsBanned(const std::string& userId) override;

private:
    // A view of `primary` whose reads go to `standby`.
    PgStorage(PgStorage& primary, std::shared_ptr<PgPool> standby);
    void Migrate(const PgSettings& settings);
    // Runs a read on this view's database, or on the primary while the standby is unreachable.
    template <class Work>
    auto Read(Work&& work);

    std::string description_;
    std::shared_ptr<PgPool> pool_;      // the primary
    std::shared_ptr<PgPool> readPool_;  // where reads go: the primary, or a standby in a view
    std::atomic<std::int64_t> standbyDownUntilMs_{0};
    std::vector<std::unique_ptr<PgStorage>> replicas_;
    std::atomic<unsigned> nextReplica_{0};
    std::atomic<unsigned> rateCalls_{0};
};

}  // namespace realmtap_server
