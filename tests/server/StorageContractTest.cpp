// The storage contract, run against every backend in-process: what each operation keeps and
// answers, and the operations that must happen once staying so under concurrent callers.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "ServerContext.h"
#include "ServerTestSupport.h"

namespace server_tests {
namespace {

using namespace realmtap_server;

// Runs each test against one backend, named by the parameter. Tests assert absolute values such as
// CountPlayers() == 1 or a first war id of 1, so they rely on SetUp giving them a storage with
// nothing in it.
class StorageContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The process id and a random number keep test programs that run at the same time out of
        // each other's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("realmtap-storage-test-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        // The configuration stays in a member because the reopening test opens the same database a
        // second time with it.
        config_ = BackendConfig(GetParam(), folder_);
        storage_ = OpenStorage(config_);
    }
    void TearDown() override {
        // The storage is closed first, so that nothing still has files open in the folder when it
        // is removed.
        storage_.reset();
        std::filesystem::remove_all(folder_);
    }

    // Name and statData are derived from the id and level, so a test can tell whether a loaded
    // team belongs together: id "a" at level 45 must come back as "Name of a" with {"nLevel":45}.
    Team MakeTeam(const std::string& id, int race, int level, int fighters = 1) {
        Team team;
        team.userId = id;
        team.name = "Name of " + id;
        team.race = race;
        team.level = level;
        team.statData = "{\"nLevel\":" + std::to_string(level) + "}";
        team.skillData = "{\"arFriendList\":[]}";
        team.buffText = "0#0#0#0#0#0";
        team.fighters = fighters;
        team.savedAt = 1000;
        return team;
    }

    // Sorting by id drops the search's own order, so tests that use this check only which players
    // are found. The order is checked by the test of OpponentTeams.
    std::vector<std::string> Candidates(const OpponentQuery& query) {
        std::vector<std::string> ids;
        for (const OpponentCandidate& candidate : storage_->FindOpponents(query)) {
            ids.push_back(candidate.userId);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::filesystem::path folder_;
    ServerConfig config_;
    std::unique_ptr<Storage> storage_;
};

TEST_P(StorageContract, KeepsOnlyTheLatestTeamOfAPlayer) {
    storage_->SaveTeam(MakeTeam("a", 1, 10));
    Team newer = MakeTeam("a", 2, 11);
    newer.statData = "{\"newer\":true}";
    // The second save has the same userId, so it must replace race, level and statData together
    // and leave one player, not two.
    storage_->SaveTeam(newer);
    std::optional<Team> team = storage_->LoadTeam("a");
    ASSERT_TRUE(team);
    EXPECT_EQ(team->race, 2);
    EXPECT_EQ(team->level, 11);
    EXPECT_EQ(team->statData, "{\"newer\":true}");
    EXPECT_EQ(storage_->CountPlayers(), 1);
    EXPECT_FALSE(storage_->LoadTeam("b"));
}

TEST_P(StorageContract, OpponentCandidatesAreOtherUnbannedPlayersOfTheRaceNearTheLevel) {
    storage_->SaveTeam(MakeTeam("asker", 1, 50));
    storage_->SaveTeam(MakeTeam("near-above", 1, 60));
    storage_->SaveTeam(MakeTeam("near-below", 1, 41));
    // The span of 20 around level 50 allows 30 to 70, so 71 and 29 each miss it by a single level,
    // while 60 and 41 are well inside.
    storage_->SaveTeam(MakeTeam("too-high", 1, 71));
    storage_->SaveTeam(MakeTeam("too-low", 1, 29));
    storage_->SaveTeam(MakeTeam("other-race", 2, 50));
    storage_->SaveTeam(MakeTeam("banned", 1, 50));
    storage_->SaveTeam(MakeTeam("no-fighters", 1, 50, 0));
    storage_->SetBanned("banned", true, 1);

    // In order: the asker to leave out, race, level, level span, least number of fighters, and the
    // most candidates taken on each side of the level.
    OpponentQuery query{"asker", 1, 50, 20, 0, 5};
    EXPECT_EQ(Candidates(query),
              (std::vector<std::string>{"near-above", "near-below", "no-fighters"}));
    // With at least one fighter required, the team saved with 0 fighters drops out although its
    // race and level fit.
    query.minFighters = 1;
    EXPECT_EQ(Candidates(query), (std::vector<std::string>{"near-above", "near-below"}));
    query.race = 3;
    EXPECT_TRUE(Candidates(query).empty());
}

TEST_P(StorageContract, OpponentCandidatesAreTheNearestOnEachSide) {
    for (int level = 1; level <= 30; ++level) {
        storage_->SaveTeam(MakeTeam("p" + std::to_string(level), 3, level));
    }
    std::vector<int> levels;
    // With three per side around level 15, the lower side gives 12, 13 and 14 and the upper side
    // 15, 16 and 17: the asked level itself counts as part of the upper side. The span of 100 cuts
    // nothing off here, so only the limit decides.
    for (const OpponentCandidate& candidate : storage_->FindOpponents({"x", 3, 15, 100, 0, 3})) {
        levels.push_back(candidate.level);
    }
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels, (std::vector<int>{12, 13, 14, 15, 16, 17}));
}

// The opponent page's one read: every choice lands on a candidate of the search, with its team
// as saved, consecutive choices on different ones, and none at all when nothing fits.
TEST_P(StorageContract, APickedOpponentIsACandidateWithItsTeam) {
    storage_->SaveTeam(MakeTeam("asker", 2, 50));
    for (const char* id : {"a", "b", "c"}) {
        storage_->SaveTeam(MakeTeam(id, 2, 45));
    }
    storage_->SaveTeam(MakeTeam("banned", 2, 50));
    storage_->SetBanned("banned", true, 1);
    const OpponentQuery query{"asker", 2, 50, 20, 0, 5};
    std::vector<std::string> picked;
    // Three candidates fit, so choice 3 wraps to the same one as 0. The largest 32-bit value must
    // also land on a candidate, which it would not if it were turned into a negative index.
    for (std::uint32_t choice : {0u, 1u, 2u, 3u, 4294967295u}) {
        std::optional<Team> team = storage_->PickOpponent(query, choice);
        ASSERT_TRUE(team) << choice;
        EXPECT_EQ(team->name, "Name of " + team->userId);
        EXPECT_EQ(team->level, 45);
        EXPECT_EQ(team->statData, "{\"nLevel\":45}");
        picked.push_back(team->userId);
    }
    EXPECT_EQ(picked[3], picked[0]);  // choices are taken modulo the three candidates
    // The first three choices, once sorted, equal the whole candidate list, which is possible only
    // if they picked three different players.
    std::vector<std::string> firstThree(picked.begin(), picked.begin() + 3);
    std::sort(firstThree.begin(), firstThree.end());
    EXPECT_EQ(firstThree, Candidates(query));
    // Nobody of race 3 was saved, so there is no candidate to take the choice modulo of, and the
    // answer is empty.
    EXPECT_FALSE(storage_->PickOpponent({"asker", 3, 50, 20, 0, 5}, 0));
}

// What the opponent search's cache loads: the search's candidates in its order, each with its
// team as saved.
TEST_P(StorageContract, OpponentTeamsAreTheSearchsCandidatesInItsOrder) {
    for (int level : {44, 46, 48, 50, 52, 54, 56}) {
        storage_->SaveTeam(MakeTeam("p" + std::to_string(level), 1, level));
    }
    storage_->SaveTeam(MakeTeam("banned", 1, 50));
    storage_->SetBanned("banned", true, 1);
    storage_->SaveTeam(MakeTeam("other-race", 2, 50));
    // The four queries cover an asker who is in the table, a level between two players, a narrow
    // span and an empty result. For the third, a span of 3 around 50 allows 47 to 53, which leaves
    // p48, p50 and p52. The banned player and the one of race 2 must not appear in any of them.
    for (const OpponentQuery& query :
         {OpponentQuery{"p50", 1, 50, 20, 0, 2}, OpponentQuery{"", 1, 49, 20, 0, 3},
          OpponentQuery{"x", 1, 50, 3, 0, 5}, OpponentQuery{"x", 3, 50, 20, 0, 5}}) {
        std::vector<std::string> searched, loaded;
        for (const OpponentCandidate& candidate : storage_->FindOpponents(query)) {
            searched.push_back(candidate.userId);
        }
        // The opponent page reads them on a standby, where there is one.
        for (Storage* storage : {storage_.get(), &storage_->ReadReplica()}) {
            // One vector serves both storages, so it is emptied before each; otherwise the second
            // comparison would see the first one's ids too.
            loaded.clear();
            for (const Team& team : storage->OpponentTeams(query)) {
                EXPECT_EQ(team.name, "Name of " + team.userId);
                EXPECT_EQ(team.statData, "{\"nLevel\":" + std::to_string(team.level) + "}");
                loaded.push_back(team.userId);
            }
            EXPECT_EQ(loaded, searched) << query.askerId << " " << query.level;
        }
    }
}

TEST_P(StorageContract, DeletingAPlayerReleasesItsNameAfterTheHold) {
    storage_->SaveTeam(MakeTeam("temp-id", 1, 5));
    // The fields are the wanted name, the supporter's name (empty for none), the most supports a
    // player can get, the current time and how long a name is held. Deleting at 2000 with a hold
    // of 500 keeps the name until 2500, so it is taken at 2400 and free at 2600.
    NameCheckRequest check{"Name of temp-id", "", 10, 2000, 500};
    EXPECT_TRUE(storage_->CheckName(check).nameTaken);
    storage_->DeletePlayer("temp-id", 2000);
    EXPECT_FALSE(storage_->LoadTeam("temp-id"));
    check.now = 2400;  // still held for the player's fixed id
    EXPECT_TRUE(storage_->CheckName(check).nameTaken);
    check.now = 2600;
    EXPECT_FALSE(storage_->CheckName(check).nameTaken);
}

TEST_P(StorageContract, NameCheckReservesAFreeNameAndAnUploadClaimsIt) {
    // A check that finds the name free also writes: it reserves the name, which is why the same
    // call gives the opposite answer the second time. Reserved at 1000 for 3600, the name is free
    // again at exactly 4600, so the end of the hold is not part of it.
    NameCheckRequest check{"Alice", "", 10, 1000, 3600};
    EXPECT_FALSE(storage_->CheckName(check).nameTaken);
    EXPECT_TRUE(storage_->CheckName(check).nameTaken) << "reserved for its first upload";
    check.now = 1000 + 3600;
    EXPECT_FALSE(storage_->CheckName(check).nameTaken) << "a reservation runs out";

    Team alice = MakeTeam("alice-id", 1, 3);
    alice.name = "Alice";
    storage_->SaveTeam(alice);
    // The last reservation, made at 4600, would have run out at 8200. At 1000000 only alice-id's
    // ownership can still make the name taken.
    check.now = 1000000;
    EXPECT_TRUE(storage_->CheckName(check).nameTaken) << "owned names never run out";
    Team other = MakeTeam("other-id", 1, 3);
    other.name = "Alice";
    // A second player may upload a team under an owned name, but that does not move the name to
    // them.
    storage_->SaveTeam(other);
    // The name stays its first owner's: a supporter lookup finds alice-id.
    NameCheckResult result = storage_->CheckName({"Bob", "Alice", 10, 1000000, 3600});
    EXPECT_EQ(result.supporter, NameCheckResult::Supporter::Counted);
    EXPECT_EQ(result.supporterId, "alice-id");
}

// The maximum comes with each request, while the count is kept for the supported player. With a
// maximum of 2, New3 and New4 are counted and New5 finds Carol full. Each check uses a fresh name
// because a taken one would be answered before the supporter is considered.
TEST_P(StorageContract, SupportersAreCountedUpToTheMaximum) {
    Team carol = MakeTeam("carol-id", 2, 9);
    carol.name = "Carol";
    storage_->SaveTeam(carol);
    EXPECT_EQ(storage_->CheckName({"New1", "", 2, 1, 0}).supporter,
              NameCheckResult::Supporter::NotEntered);
    EXPECT_EQ(storage_->CheckName({"New2", "Nobody", 2, 1, 0}).supporter,
              NameCheckResult::Supporter::NotFound);
    EXPECT_EQ(storage_->CheckName({"New3", "Carol", 2, 1, 0}).supporter,
              NameCheckResult::Supporter::Counted);
    EXPECT_EQ(storage_->CheckName({"New4", "Carol", 2, 1, 0}).supporter,
              NameCheckResult::Supporter::Counted);
    EXPECT_EQ(storage_->CheckName({"New5", "Carol", 2, 1, 0}).supporter,
              NameCheckResult::Supporter::Full);
    // A taken name answers before the supporter is looked at, so nothing is counted for it.
    EXPECT_TRUE(storage_->CheckName({"Carol", "Carol", 5, 1, 0}).nameTaken);
    // With the maximum raised to 3, the stored count of 2 leaves room for one more. Had the
    // refused check above been counted, the count would be 3 and the answer Full.
    EXPECT_EQ(storage_->CheckName({"New6", "Carol", 3, 1, 0}).supporter,
              NameCheckResult::Supporter::Counted);
}

TEST_P(StorageContract, WarsFollowTheScheduleAndTheAdmin) {
    WarSchedule automatic{true, 1000};
    // Under an automatic schedule, asking for the current war also starts one when none is
    // running. Asked at 10000 with a length of 1000, it creates war 1 ending at 11000. At 10999
    // that war still runs; at 11000 it is over and war 2 begins.
    WarState first = storage_->CurrentWar(10000, automatic);
    ASSERT_TRUE(first.running);
    EXPECT_EQ(first.running->id, 1);
    EXPECT_EQ(first.running->endsAt, 11000);
    EXPECT_EQ(storage_->CurrentWar(10999, automatic).running->id, 1);
    WarState second = storage_->CurrentWar(11000, automatic);
    EXPECT_EQ(second.running->id, 2) << "the next war starts when one ends";
    EXPECT_EQ(*storage_->FindWar(1)->endedAt, 11000);

    WarSchedule byAdmin{false, 1000};
    // War 2 was due to end at 12000. By 20000 it is over, and since the schedule leaves starting
    // to the admin, no war follows it; the finished one is reported as the last.
    WarState idle = storage_->CurrentWar(20000, byAdmin);
    EXPECT_FALSE(idle.running);
    ASSERT_TRUE(idle.last);
    EXPECT_EQ(idle.last->id, 2);
    War started = storage_->StartWar(20000, 5000);
    EXPECT_EQ(started.id, 3);
    EXPECT_EQ(storage_->CurrentWar(21000, byAdmin).running->id, 3);
    War restarted = storage_->StartWar(22000, 5000);
    EXPECT_EQ(*storage_->FindWar(3)->endedAt, 22000) << "starting a war ends the running one";
    // EndWar returns the war it ended. The second call finds none running and returns nothing, so
    // a caller can tell whether it was the one that ended it.
    EXPECT_EQ(storage_->EndWar(23000)->id, restarted.id);
    EXPECT_FALSE(storage_->EndWar(23000));
    EXPECT_FALSE(storage_->CurrentWar(23001, byAdmin).running);
}

TEST_P(StorageContract, KillsCountOnlyInTheRunningWarAndRankWithinTheRace) {
    War war = storage_->StartWar(1000, 100000);
    // The fourth field is a race other than the player's own: 1 gives 2, 2 gives 3 and 3 gives 1.
    auto report = [&](const std::string& id, int race, int kills, std::int64_t at) {
        return storage_->AddKills(war.id, {id, "N" + id, race, race % 3 + 1, kills, at});
    };
    EXPECT_TRUE(report("a", 1, 3, 2000));
    EXPECT_TRUE(report("b", 1, 5, 2001));
    EXPECT_TRUE(report("c", 1, 2, 2002));
    EXPECT_TRUE(report("c", 1, 1, 2003));  // c reaches 3 after a did
    EXPECT_TRUE(report("d", 2, 4, 2004));
    WarStandings standings = storage_->Standings(war, "c", 10);
    // Kills are summed for the race of the player who reports them: 3 + 5 + 2 + 1 = 11 for race 1
    // and 4 for race 2.
    EXPECT_EQ(standings.raceKills, (std::array<std::int64_t, 3>{11, 4, 0}));
    ASSERT_EQ(standings.top.size(), 4u);
    EXPECT_EQ(standings.top[0].userId, "b");
    EXPECT_EQ(standings.top[1].userId, "a") << "a tie goes to whoever got there first";
    EXPECT_EQ(standings.top[2].userId, "c");
    EXPECT_EQ(standings.top[3].userId, "d");
    // The list goes race by race and ranks start again in each, so d is last in the list but first
    // of race 2, although its 4 kills are more than a's 3.
    EXPECT_EQ(standings.top[3].rank, 1);
    ASSERT_TRUE(standings.own);
    EXPECT_EQ(standings.own->rank, 3);
    EXPECT_EQ(standings.own->kills, 3);
    EXPECT_EQ(storage_->Standings(war, "b", 1).top.size(), 2u) << "one per race";

    storage_->EndWar(3000);
    EXPECT_FALSE(report("a", 1, 9, 3001)) << "a report after the end counts for nothing";
    // The war would have run until 101000, but ending it at 3000 closes it at once. The rejected 9
    // kills must leave a's count at 3.
    EXPECT_EQ(storage_->StandingOf(war.id, "a")->kills, 3);
}

TEST_P(StorageContract, AWarRewardIsPaidOnce) {
    War war = storage_->StartWar(1000, 100000);
    // The answer is true only for the call that records the payment, for each pair of war and
    // player. A later time does not make the same pair payable again, and b's payment does not
    // depend on a's.
    EXPECT_TRUE(storage_->PayWarReward(war.id, "a", 100, 2000));
    EXPECT_FALSE(storage_->PayWarReward(war.id, "a", 100, 2001));
    EXPECT_TRUE(storage_->PayWarReward(war.id, "b", 100, 2002));
}

TEST_P(StorageContract, CouponsAreRedeemedOncePerPlayerAndUpToTheirUses) {
    // The third field is the number of uses, where 0 means no limit, as the 30 grants of ANY below
    // show.
    EXPECT_TRUE(storage_->AddCoupon({"TWO", "Gem_100", 2, 0}, 1));
    // Adding an existing code is refused and must not overwrite it: b's redemption below still
    // yields Gem_100, not Orb_5.
    EXPECT_FALSE(storage_->AddCoupon({"TWO", "Orb_5", 0, 0}, 1));
    EXPECT_EQ(storage_->RedeemCoupon("TWO", "a", 2).outcome, CouponOutcome::Granted);
    EXPECT_EQ(storage_->RedeemCoupon("TWO", "a", 2).outcome, CouponOutcome::AlreadyUsed);
    CouponRedemption second = storage_->RedeemCoupon("TWO", "b", 2);
    EXPECT_EQ(second.outcome, CouponOutcome::Granted);
    EXPECT_EQ(second.item, "Gem_100");
    EXPECT_EQ(storage_->RedeemCoupon("TWO", "c", 2).outcome, CouponOutcome::Exhausted);
    // The coupon has no uses left by now, yet a player who redeemed it is still told AlreadyUsed.
    // The player's own redemption therefore has to be looked up before the remaining uses.
    EXPECT_EQ(storage_->RedeemCoupon("TWO", "a", 2).outcome, CouponOutcome::AlreadyUsed);
    // Codes are case-sensitive, so "two" is a different code that nobody added.
    EXPECT_EQ(storage_->RedeemCoupon("two", "d", 2).outcome, CouponOutcome::Unknown);
    EXPECT_TRUE(storage_->AddCoupon({"ANY", "Orb_5", 0, 0}, 1));
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(storage_->RedeemCoupon("ANY", "p" + std::to_string(i), 2).outcome,
                  CouponOutcome::Granted);
    }
}

TEST_P(StorageContract, MailIsListedOldestFirstAndDeletedOnce) {
    // The id is left empty in the request; SendMail makes one of 32 characters and returns it.
    std::string first = storage_->SendMail({"", "rcv", "s1", "m1", "Gem_1", 10});
    std::string second = storage_->SendMail({"", "rcv", "s2", "m2", "Gem_2", 11});
    storage_->SendMail({"", "someone-else", "s", "m", "Gem_3", 12});
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), 32u);
    std::vector<Mail> mails = storage_->ListMail("rcv", 10);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].mailId, first);
    EXPECT_EQ(mails[0].message, "m1");
    EXPECT_EQ(mails[1].item, "Gem_2");
    EXPECT_EQ(storage_->ListMail("rcv", 1).size(), 1u);
    EXPECT_TRUE(storage_->DeleteMail(first, 20));
    // Only the first deletion answers true. A repeated one and one with an unknown id both answer
    // false, without an error.
    EXPECT_FALSE(storage_->DeleteMail(first, 21));
    EXPECT_FALSE(storage_->DeleteMail("no-such-mail", 21));
    mails = storage_->ListMail("rcv", 10);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].mailId, second);
}

TEST_P(StorageContract, BackupsKeepTheLatestPerUserWithItsTime) {
    EXPECT_FALSE(storage_->LoadBackup("u"));
    storage_->SaveBackup({"u", "first", 100});
    storage_->SaveBackup({"u", "second", 200});
    storage_->SaveBackup({"v", "other", 300});
    std::optional<Backup> backup = storage_->LoadBackup("u");
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->data, "second");
    EXPECT_EQ(backup->savedAt, 200);
}

TEST_P(StorageContract, BansSayWhetherTheyChangedAnything) {
    EXPECT_FALSE(storage_->IsBanned("u"));
    EXPECT_TRUE(storage_->SetBanned("u", true, 1));
    EXPECT_FALSE(storage_->SetBanned("u", true, 2));
    EXPECT_TRUE(storage_->IsBanned("u"));
    EXPECT_TRUE(storage_->SetBanned("u", false, 3));
    EXPECT_FALSE(storage_->SetBanned("u", false, 4));
    EXPECT_FALSE(storage_->IsBanned("u"));
}

// The ban is checked in the upload's own write: a banned player's team is neither stored nor
// claims a name, the team saved before the ban stays, and an unbanned player saves again.
TEST_P(StorageContract, ABannedPlayersTeamIsNotSaved) {
    EXPECT_TRUE(storage_->SaveTeam(MakeTeam("u", 1, 5)));
    storage_->SetBanned("u", true, 1);
    Team same = MakeTeam("u", 1, 5);
    // Two kinds of upload are tried during the ban: one under the name the player already owns,
    // and one with a new name that would have to be claimed. Neither may get past the ban.
    same.statData = "{\"changed\":true}";
    EXPECT_FALSE(storage_->SaveTeam(same));
    Team renamed = MakeTeam("u", 2, 9);
    renamed.name = "Fresh name";
    EXPECT_FALSE(storage_->SaveTeam(renamed));
    std::optional<Team> kept = storage_->LoadTeam("u");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->level, 5);
    EXPECT_EQ(kept->statData, "{\"nLevel\":5}");
    // An owned name never runs out, so if the refused upload had claimed this one, it would be
    // reported as taken here.
    EXPECT_FALSE(storage_->CheckName({"Fresh name", "", 10, 2000, 0}).nameTaken);
    storage_->SetBanned("u", false, 2);
    EXPECT_TRUE(storage_->SaveTeam(renamed));
    EXPECT_EQ(storage_->LoadTeam("u")->level, 9);
}

TEST_P(StorageContract, ValuesAreStoredAsTheyAreNeverAsSql) {
    // Both the key and an ordinary field carry quotes and SQL, so they pass through the insert as
    // well as the lookup by id. The count afterwards shows that the table still exists with its
    // one row.
    Team team = MakeTeam("x'); DROP TABLE players; --", 1, 5);
    team.name = "Robert'); DELETE FROM names; --\"";
    storage_->SaveTeam(team);
    std::optional<Team> loaded = storage_->LoadTeam(team.userId);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, team.name);
    EXPECT_EQ(storage_->CountPlayers(), 1);
}

TEST_P(StorageContract, ReopeningKeepsTheDataAndTheSchemaVersion) {
    storage_->SaveTeam(MakeTeam("kept", 1, 5));
    storage_->AddCoupon({"KEPT", "Gem_1", 0, 0}, 1);
    int version = storage_->SchemaVersion();
    EXPECT_GE(version, 1);
    // The first storage has to be closed before the second opens, so that what is read afterwards
    // comes from the database and not from anything the old object held in memory.
    storage_.reset();
    storage_ = OpenStorage(config_);
    EXPECT_EQ(storage_->SchemaVersion(), version);
    EXPECT_TRUE(storage_->LoadTeam("kept"));
    // Being refused as a duplicate shows that the coupon survived the reopening.
    EXPECT_FALSE(storage_->AddCoupon({"KEPT", "Gem_1", 0, 0}, 1));
}

// ---- Exactly once under concurrent callers ----

// A storage failure in a worker fails the test with its message, rather than ending the whole
// test program with it.
template <typename Body>
void OnManyThreads(int threads, Body body) {
    // The workers spin on this flag until all of them have been created. Without it the first
    // could finish before the last one starts, and the calls would hardly overlap.
    std::atomic<bool> go{false};
    std::mutex mutex;
    std::vector<std::string> failures;
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            // An exception that leaves a std::thread's function calls std::terminate. When a body
            // throws, the rest of that thread's work is skipped and the other threads carry on.
            try {
                body(i);
            } catch (const std::exception& error) {
                std::lock_guard lock(mutex);
                failures.push_back("thread " + std::to_string(i) + ": " + error.what());
            }
        });
    }
    go = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    // The list is read without the mutex because every worker has been joined by now.
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
}

TEST_P(StorageContract, ConcurrentRedemptionsGrantNoMoreThanTheUses) {
    storage_->AddCoupon({"FIVE", "Gem_10", 5, 0}, 1);
    std::atomic<int> granted{0}, alreadyUsed{0};
    // 16 players, each trying twice at the same time.
    OnManyThreads(32, [&](int i) {
        // Dividing by two pairs the threads: 0 and 1 are both p0, 30 and 31 are both p15. The test
        // therefore races players for the five uses and each player against itself.
        CouponOutcome outcome =
            storage_->RedeemCoupon("FIVE", "p" + std::to_string(i / 2), 2).outcome;
        granted += outcome == CouponOutcome::Granted;
        alreadyUsed += outcome == CouponOutcome::AlreadyUsed;
    });
    EXPECT_EQ(granted.load(), 5);
    EXPECT_LE(alreadyUsed.load(), 16);
}

TEST_P(StorageContract, AConcurrentlyDeletedMailIsGrantedOnce) {
    std::string mailId = storage_->SendMail({"", "rcv", "s", "m", "Gem_1", 1});
    std::atomic<int> deleted{0};
    // DeleteMail's bool adds 0 or 1 to the atomic counter, so the sum is the number of callers
    // that were told they deleted the mail.
    OnManyThreads(16, [&](int) { deleted += storage_->DeleteMail(mailId, 2); });
    EXPECT_EQ(deleted.load(), 1);
}

TEST_P(StorageContract, AConcurrentlyClaimedRewardIsPaidOnce) {
    War war = storage_->StartWar(1, 1000);
    std::atomic<int> paid{0};
    OnManyThreads(16, [&](int) { paid += storage_->PayWarReward(war.id, "u", 10, 2); });
    EXPECT_EQ(paid.load(), 1);
}

TEST_P(StorageContract, ConcurrentSupportsStopAtTheMaximum) {
    Team dana = MakeTeam("dana-id", 1, 9);
    dana.name = "Dana";
    storage_->SaveTeam(dana);
    std::atomic<int> counted{0};
    OnManyThreads(16, [&](int i) {
        // Each thread checks a name of its own; with a shared one, all but the first would be
        // answered as taken and never reach the supporter. Of 16 supports with a maximum of 4, the
        // other 12 must not be counted.
        counted += storage_->CheckName({"Fan" + std::to_string(i), "Dana", 4, 1, 0}).supporter ==
                   NameCheckResult::Supporter::Counted;
    });
    EXPECT_EQ(counted.load(), 4);
}

// Supports are counted per player, and a player who renamed owns every name they had: checks
// naming either name at once still stop at the maximum.
TEST_P(StorageContract, ConcurrentSupportsThroughTwoNamesOfOnePlayerStopAtTheMaximum) {
    Team dana = MakeTeam("dana-id", 1, 9);
    dana.name = "Dana";
    storage_->SaveTeam(dana);
    dana.name = "Dana the Second";
    storage_->SaveTeam(dana);
    std::atomic<int> counted{0};
    OnManyThreads(16, [&](int i) {
        // Eight threads use each name. If supports were kept or locked by name instead of by
        // player, each name could reach 3 and the total 6.
        const char* supporter = i % 2 == 0 ? "Dana" : "Dana the Second";
        counted += storage_->CheckName({"Fan" + std::to_string(i), supporter, 3, 1, 0}).supporter ==
                   NameCheckResult::Supporter::Counted;
    });
    EXPECT_EQ(counted.load(), 3);
}

// A process whose clock lags behind reports kills while another ends the war: once the war is
// over in the database no report counts, so the standings paid from stay as they were.
TEST_P(StorageContract, NoKillCountsOnceTheWarHasEndedInTheDatabase) {
    War war = storage_->StartWar(1000, 9000);
    // The planned end is 1000 + 9000 = 10000. Asked before that, FinishedWar returns the war with
    // no end time; for an id that does not exist it returns nothing.
    EXPECT_FALSE(storage_->FinishedWar(war.id, 5000)->endedAt) << "still running at 5000";
    EXPECT_FALSE(storage_->FinishedWar(war.id + 1, 5000));
    std::atomic<bool> over{false};
    std::atomic<int> countedAfter{0};
    std::vector<std::thread> reporters;
    for (int r = 0; r < 4; ++r) {
        reporters.emplace_back([&, r] {
            for (int k = 0; k < 30; ++k) {
                KillReport report{
                    "p" + std::to_string(r), "P", 1 + r % 3,
                    1 + (r + 1) % 3,         1,   9999};  // this clock says the war still runs
                // The flag has to be read before the call. A report that began before the end was
                // stored may rightly count; only one that began afterwards and still counted
                // breaks the rule.
                const bool wasOver = over.load();
                if (storage_->AddKills(war.id, report) && wasOver) {
                    ++countedAfter;
                }
            }
        });
    }
    // Asking at the planned end is what ends the war: FinishedWar stores the end time itself,
    // while the reporters are still writing.
    std::optional<War> ended = storage_->FinishedWar(war.id, 10000);
    over = true;
    ASSERT_TRUE(ended && ended->endedAt);
    EXPECT_EQ(*ended->endedAt, 10000) << "ended at its planned end";
    // These standings are read while reports may still be arriving and compared again after the
    // reporters are done. They can be equal only if no report was added in between.
    const auto kills = storage_->Standings(*ended, "p0", 10).raceKills;
    for (std::thread& reporter : reporters) {
        reporter.join();
    }
    EXPECT_EQ(countedAfter.load(), 0);
    EXPECT_EQ(storage_->Standings(*ended, "p0", 10).raceKills, kills);
}

// Without a time of its own the caller gets the database's, and the ids go on from the last.
TEST_P(StorageContract, WarDecisionsWithoutATimeTakeTheDatabasesClock) {
    const std::int64_t before = SystemNowMs();
    War war = storage_->StartWar(std::nullopt, 60000);
    const std::int64_t after = SystemNowMs();
    // The test cluster runs on this machine, on this clock.
    EXPECT_GE(war.startedAt, before - 1000);
    EXPECT_LE(war.startedAt, after + 1000);
    // The schedule does not start wars by itself, so a running war found here must be the one
    // started above.
    WarState state = storage_->CurrentWar(std::nullopt, {false, 60000});
    ASSERT_TRUE(state.running);
    EXPECT_EQ(state.running->id, war.id);
    EXPECT_GE(state.now, war.startedAt);
    EXPECT_FALSE(storage_->FinishedWar(war.id, std::nullopt)->endedAt);
    EXPECT_TRUE(storage_->AddKills(war.id, {"u", "U", 1, 2, 3, std::nullopt}));
    EXPECT_EQ(storage_->EndWar(std::nullopt)->id, war.id);
    // The previous war has ended, so this one takes the very next id; none was used up by the
    // calls in between.
    EXPECT_EQ(storage_->StartWar(std::nullopt, 60000).id, war.id + 1);
}

TEST_P(StorageContract, ConcurrentWritesAllLand) {
    OnManyThreads(16, [&](int i) {
        for (int k = 0; k < 25; ++k) {
            // Thread and step number make each id unique, so no save replaces another and the
            // count must be exactly 16 * 25 = 400.
            std::string id = "w" + std::to_string(i) + "-" + std::to_string(k);
            storage_->SaveTeam(MakeTeam(id, i % 3 + 1, k + 1));
            storage_->SaveBackup({id, "save of " + id, k});
        }
    });
    EXPECT_EQ(storage_->CountPlayers(), 400);
    for (int i = 0; i < 16; ++i) {
        std::string id = "w" + std::to_string(i) + "-24";
        ASSERT_TRUE(storage_->LoadTeam(id)) << id;
        EXPECT_EQ(storage_->LoadBackup(id)->data, "save of " + id);
    }
}

TEST_P(StorageContract, ConcurrentStatusRequestsStartOneWar) {
    // The vector has its full size before the threads start and each writes only its own element,
    // so no lock is needed.
    std::vector<std::int64_t> ids(16);
    OnManyThreads(16, [&](int i) {
        // No war exists at first, so all 16 requests may try to start one. The losers must get the
        // winner's war; a second start would show up as id 2.
        ids[i] = storage_->CurrentWar(5000, {true, 1000}).running->id;
    });
    for (std::int64_t id : ids) {
        EXPECT_EQ(id, 1);
    }
}

// Every test above runs once for each name that Backends() returns, so a backend added there has
// to meet the whole contract.
INSTANTIATE_TEST_SUITE_P(Backends, StorageContract, ::testing::ValuesIn(Backends()));

}  // namespace
}  // namespace server_tests
