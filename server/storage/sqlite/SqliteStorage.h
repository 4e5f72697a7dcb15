#pragma once

// The embedded backend: one SQLite file in WAL mode. Writes go through one writer connection,
// each operation in a savepoint of an IMMEDIATE transaction that concurrent writes share and
// commit together (SqliteWriter); reads use a pool of reader connections, so readers never wait
// for a writer and see only committed data. The schema is
// created and migrated by version number (PRAGMA user_version) when the storage opens.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/Storage.h"

namespace realmtap_server {

class SqliteConnection;
class SqliteWriter;

class SqliteStorage : public Storage {
public:
    explicit SqliteStorage(std::string path);
    ~SqliteStorage() override;

    // The schema version this build writes.
    static int CurrentSchemaVersion();

    std::string Describe() const override;
    int SchemaVersion() override;
    bool Answers() override;

    bool SaveTeam(const Team& team) override;
    void SaveTeamThen(Team team, SaveDone done) override;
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
    class ReaderLease;
    ReaderLease Reader();
    void Migrate();

    std::string path_;
    std::unique_ptr<SqliteConnection> writer_;
    std::unique_ptr<SqliteWriter> writes_;
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
};

}  // namespace realmtap_server
