#pragma once

// Everything the reference server remembers, behind one interface so that a second backend can
// take over when one machine is outgrown.
//
// Contract for every backend:
// - Every piece of state lives in the database. A backend keeps nothing in memory that a second
//   server process on the same database could disagree with (war periods, coupon counts, mail
//   deletions, the latest team and backup), so any process can answer any request.
// - Every operation is atomic. The operations that must happen once (a coupon redeemed once per
//   player and at most `usesMax` times in all, a mail granted once, a war reward paid once, a
//   supporter counted up to the maximum) are single transactions or rest on constrained rows, and
//   stay correct under concurrent calls from several processes.
// - An operation that returns has made its write durable; a failure throws StorageError and
//   changes nothing.
// - Values reach the database only as bound parameters.
// - Every operation is safe to call from many threads at once.
//
// Times are milliseconds since the epoch, given by the caller, so the rules (and tests) decide
// what "now" is. The war decisions (is a war over, does a report still count) take a
// DecisionTime instead: the server leaves it to the database, so that processes whose clocks
// disagree still agree on when a war ended.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace realmtap_server {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The latest battle team a player uploaded.
struct Team {
    std::string userId;
    std::string name;
    int race = 0;  // 1 Human, 2 Elf, 3 Demon
    int level = 0;
    std::string statData;         // the player's stat record as its stored JSON text
    std::string skillData;        // the companion record as its stored JSON text
    std::string buffText;         // the six battle bonus values joined by '#'
    int fighters = 0;             // companions bought and in attack mode (the friend battle's team)
    std::int64_t clientTime = 0;  // the device's time of the upload, seconds (as sent)
    std::int64_t savedAt = 0;     // server time of the upload
};

struct OpponentQuery {
    std::string askerId;  // never handed its own team
    int race = 0;
    int level = 0;
    int levelWindow = 0;  // only teams whose level is within this distance of `level`
    int minFighters = 0;  // the friend battle needs at least one companion
    int limit = 10;       // at most this many on each side of the level
};

// A team that fits a query, before its records are read.
struct OpponentCandidate {
    std::string userId;
    int level = 0;
};

struct PlayerSummary {
    std::string userId, name;
    int race = 0, level = 0;
    std::int64_t savedAt = 0;
    bool banned = false;
};

struct NameCheckRequest {
    std::string name;
    std::string supporterName;  // empty: none entered
    int supportersMax = 0;
    std::int64_t now = 0;
    std::int64_t holdMs = 0;  // a checked name stays reserved this long for its first upload
};

struct NameCheckResult {
    bool nameTaken = false;
    enum class Supporter { NotEntered, NotFound, Full, Counted } supporter = Supporter::NotEntered;
    std::string supporterId;  // when Counted
};

// When a war decision is taken: at the given time, or (nullopt) at the database's own time.
using DecisionTime = std::optional<std::int64_t>;

struct War {
    std::int64_t id = 0;
    std::int64_t startedAt = 0;
    std::int64_t endsAt = 0;
    std::optional<std::int64_t> endedAt;  // set once the war is over (by time or by the admin)
};

// How wars follow each other: with `automatic`, asking for the current war when none runs starts
// the next one at once; without it only the admin starts wars. Every war lasts `lengthMs` unless
// the admin ends it first.
struct WarSchedule {
    bool automatic = true;
    std::int64_t lengthMs = 0;
};

struct WarState {
    std::int64_t now = 0;        // the time the state was decided at
    std::optional<War> running;  // the war now running, if any
    std::optional<War> last;     // the running war, else the most recent one that ended
    std::array<std::int64_t, 3> raceKills{};  // kills by players of race 1, 2, 3 in `last`
};

struct KillReport {
    std::string userId, name;
    int playerRace = 0;
    int godRace = 0;
    int kills = 0;
    DecisionTime at;  // also orders ties in the ranking: who got there first
};

struct WarStanding {
    std::string userId, name;
    int race = 0;
    std::int64_t kills = 0;
    int rank = 0;  // within the player's race: 1 = most kills; ties go to who got there first
};

struct WarStandings {
    War war;
    std::array<std::int64_t, 3> raceKills{};
    std::vector<WarStanding> top;    // the best `perRace` of each race, race 1 first
    std::optional<WarStanding> own;  // the asker's standing, when the asker scored
};

struct Coupon {
    std::string code, item;
    int usesMax = 0;  // 0: any number of players
    int uses = 0;
};

enum class CouponOutcome { Granted, Exhausted, AlreadyUsed, Unknown };

struct CouponRedemption {
    CouponOutcome outcome = CouponOutcome::Unknown;
    std::string item;  // when Granted
};

// The item of the supporter gift, the only item players send each other.
inline constexpr const char* kSupporterGift = "10gem";

struct Mail {
    std::string mailId;  // unguessable: deleting a mail grants it
    std::string userId;  // the receiver
    std::string senderName, message, item;
    std::int64_t sentAt = 0;
};

struct Backup {
    std::string userId, data;
    std::int64_t savedAt = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // What the backend is and where its data lives, for the start-up line ("database: ...").
    virtual std::string Describe() const = 0;
    virtual int SchemaVersion() = 0;
    // Whether the database answers now (a trivial statement, within the backend's bounds): what
    // the health page tells a load balancer.
    virtual bool Answers() = 0;
    // The storage for the read-only pages (opponent search, war status and results). Its reads
    // may come from a copy of the database that is a little behind (a PostgreSQL hot standby),
    // so it must not serve a read that has to see a write just made; its writes still go to
    // the primary. Without such copies it is this storage itself.
    virtual Storage& ReadReplica() { return *this; }
    // Takes one request from `bucket` (a kind of request and a client address) whose budget is
    // `perMinute`, refilled evenly; false when it is spent. A backend that several server
    // processes share keeps one budget for all of them, by the database's clock, so that a
    // client behind a balancer gets the limit once, not once per process. A backend that one
    // process owns has nothing to share: that process's own limiter is the whole budget.
    virtual bool TakeSharedRateToken(const std::string& bucket, int perMinute) {
        (void)bucket;
        (void)perMinute;
        return true;
    }

    // ---- Players and teams ----
    // Keeps `team` as the player's latest (replacing any older one) and claims the player's name
    // when no other player owns it; false, and nothing saved, when the player is banned. The ban
    // is looked up in the write itself: no upload slips in between a ban and its check.
    virtual bool SaveTeam(const Team& team) = 0;
    // SaveTeam without waiting for it where the storage can (SQLite's commit thread): `done(error,
    // saved)` is called once the save is durable (no error) or has failed, from any thread, and
    // must not block. By default the save runs on the calling thread before this returns.
    using SaveDone = std::function<void(std::exception_ptr error, bool saved)>;
    virtual void SaveTeamThen(Team team, SaveDone done) {
        bool saved = false;
        try {
            saved = SaveTeam(team);
        } catch (...) {
            done(std::current_exception(), false);
            return;
        }
        done(nullptr, saved);
    }
    virtual std::optional<Team> LoadTeam(const std::string& userId) = 0;
    // Other, unbanned players of the race within the level window whose team has at least
    // `minFighters` companions: up to `limit` at or above the level and up to `limit` below it.
    virtual std::vector<OpponentCandidate> FindOpponents(const OpponentQuery& query) = 0;
    // One of the candidates FindOpponents(query) gives, with its team, in one read: the one
    // numbered `choice` modulo their count (so a `choice` drawn uniformly picks uniformly among
    // them); none when no team fits. The opponent page's read: one statement where a search
    // and a load would take two (two trips to a database across the network).
    virtual std::optional<Team> PickOpponent(const OpponentQuery& query, std::uint32_t choice) = 0;
    // The teams of every candidate FindOpponents(query) gives, in its order (one gone in
    // between is left out); a backend may read them in one snapshot.
    virtual std::vector<Team> OpponentTeams(const OpponentQuery& query) {
        std::vector<Team> teams;
        for (const OpponentCandidate& candidate : FindOpponents(query)) {
            if (std::optional<Team> team = LoadTeam(candidate.userId)) {
                teams.push_back(std::move(*team));
            }
        }
        return teams;
    }
    // Forgets a player's team; names it owned are released (held as reservations from `now`).
    virtual void DeletePlayer(const std::string& userId, std::int64_t now) = 0;
    virtual std::vector<PlayerSummary> ListPlayers(int limit) = 0;
    virtual std::int64_t CountPlayers() = 0;

    // ---- Names and supporters ----
    // Refuses a name that a player owns or that is reserved; otherwise reserves it. Then looks up
    // the supporter by name and counts this support unless the supporter has the maximum.
    virtual NameCheckResult CheckName(const NameCheckRequest& request) = 0;

    // ---- Race wars ----
    // Applies the schedule at `now` (ends a war whose time is up, starts the next one when the
    // schedule is automatic) and gives the state after it. War ids follow each other: the next
    // war's id is one more than the last one's.
    virtual WarState CurrentWar(DecisionTime now, const WarSchedule& schedule) = 0;
    // Ends any running war and starts a new one of `lengthMs`.
    virtual War StartWar(DecisionTime now, std::int64_t lengthMs) = 0;
    // Ends the running war; nothing when none runs.
    virtual std::optional<War> EndWar(DecisionTime now) = 0;
    virtual std::optional<War> FindWar(std::int64_t warId) = 0;
    // The war as it stands at `now`, ended first when its time has run out: once this answers
    // that a war is over (endedAt set), no report counts for it any more, so what is paid for it
    // does not change. Nothing when there is no such war.
    virtual std::optional<War> FinishedWar(std::int64_t warId, DecisionTime now) = 0;
    // Adds kills to the reporter's score in the war running at `report.at`; false (nothing
    // recorded) when no war runs then.
    virtual bool AddKills(std::int64_t warId, const KillReport& report) = 0;
    virtual WarStandings Standings(const War& war, const std::string& userId, int perRace) = 0;
    virtual std::optional<WarStanding> StandingOf(std::int64_t warId,
                                                  const std::string& userId) = 0;
    // Records the reward as paid; false when this player's reward for this war was paid before.
    virtual bool PayWarReward(std::int64_t warId, const std::string& userId, std::int64_t gems,
                              std::int64_t now) = 0;

    // ---- Coupons ----
    // False when the code exists already.
    virtual bool AddCoupon(const Coupon& coupon, std::int64_t now) = 0;
    virtual CouponRedemption RedeemCoupon(const std::string& code, const std::string& userId,
                                          std::int64_t now) = 0;

    // ---- Mail ----
    // Stores the mail under a fresh unguessable id and gives that id.
    virtual std::string SendMail(const Mail& mail) = 0;
    // The gift a new player sends the supporter who counted them (the item kSupporterGift):
    // stored like SendMail only while fewer such gifts went to `mail.userId` than supports were
    // counted for them, so no client can mint gifts beyond the supports it was counted for.
    // Nothing when none is due.
    virtual std::optional<std::string> SendSupporterGift(const Mail& mail) = 0;
    // The receiver's mails not yet deleted, oldest first.
    virtual std::vector<Mail> ListMail(const std::string& userId, int limit) = 0;
    // True exactly once per mail: for the call that deleted it.
    virtual bool DeleteMail(const std::string& mailId, std::int64_t now) = 0;

    // ---- Cloud backups ----
    virtual void SaveBackup(const Backup& backup) = 0;
    virtual std::optional<Backup> LoadBackup(const std::string& userId) = 0;

    // ---- Bans ----
    // True when the state changed.
    virtual bool SetBanned(const std::string& userId, bool banned, std::int64_t now) = 0;
    virtual bool IsBanned(const std::string& userId) = 0;
};

}  // namespace realmtap_server
