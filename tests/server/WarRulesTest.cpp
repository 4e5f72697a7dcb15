/*
 * Pins down the war rules as plain functions of their input: the leading race picks who is paid
 * double, and the same leader appears in the status text beside the time left, the kill counts and
 * the war's id.
 */
#include <gtest/gtest.h>

#include "game/WarRules.h"

namespace server_tests {
namespace {

using namespace realmtap_server;

TEST(WarRules, TheLeadingRaceHasTheMostKillsAndATieGoesToTheLowerNumber) {
    EXPECT_EQ(LeadingRace({3, 7, 2}), 2);
    EXPECT_EQ(LeadingRace({0, 0, 0}), 1);
    EXPECT_EQ(LeadingRace({1, 4, 4}), 2);
    EXPECT_EQ(LeadingRace({1, 0, 9}), 3);
}

TEST(WarRules, RewardsFollowTheRankAndDoubleForTheWinners) {
    struct Case {
        int rank, race;
        std::int64_t kills, gems;
    };
    // Ranks 4 and 10 are the two ends of one 20 gem band and 11 begins the next. The last row has
    // rank 1 but no kills, and gets nothing.
    const Case cases[] = {{1, 1, 9, 100}, {2, 1, 5, 60},  {3, 1, 4, 40},
                          {4, 1, 3, 20},  {10, 1, 1, 20}, {11, 1, 1, 10},
                          {1, 2, 9, 200}, {11, 2, 1, 20}, {1, 1, 0, 0}};
    for (const Case& c : cases) {
        WarStanding standing{"u", "n", c.race, c.kills, c.rank};
        EXPECT_EQ(WarReward(standing, 2), c.gems) << "rank " << c.rank << " race " << c.race;
    }
}

TEST(WarRules, TheStatusTextCarriesTimeLeftCountsLeaderAndId) {
    WarState state;
    state.running = War{15, 0, 3605000 + 1000, std::nullopt};
    // This copy is what still supplies id 15 after running is reset below.
    state.last = state.running;
    state.raceKills = {3, 7, 2};
    EXPECT_EQ(WarStatusText(state, 1000), "01:00:05|3:7:2|2|15");
    EXPECT_EQ(WarStatusText(state, 1001), "01:00:05|3:7:2|2|15") << "a started second counts";
    state.running->endsAt = 1000 + 200 * 3600 * 1000LL;
    EXPECT_EQ(WarStatusText(state, 1000).substr(0, 10), "200:00:00|");
    state.running.reset();
    EXPECT_EQ(WarStatusText(state, 1000), "00:00:00|3:7:2|2|15");
    EXPECT_EQ(WarStatusText(WarState{}, 1000), "00:00:00|0:0:0|1|0");
}

}  // namespace
}  // namespace server_tests
