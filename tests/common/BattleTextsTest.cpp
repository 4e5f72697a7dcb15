// The texts of the battle modes as the server writes them and the game reads them: the cases the
// game must read as meant, the ones it must refuse, and the seed corpora of their fuzz targets.

#include "common/BattleTexts.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../fuzz/FuzzBattleTexts.h"

namespace {

using namespace battle_texts;

// nHPNow is the sixth comma-separated piece and nLevel the seventh. The repair test searches for
// both with their exact values, so changing 5000 or 40 here makes its find fail and its replace
// throw.
const std::string kStat =
    R"({"nImgId":4,"nClass":0,"nStep":1,"nGrade":3,"nHPMax":5000,"nHPNow":5000,"nLevel":40,)"
    R"("nNeedExp":10,"nExp":0,"nAcExp":0,"nSilver":1,"nGold":2,"nGem":3,"nTempGold":0,)"
    R"("nChrLevel":2,"nAttack":400,"nNextAttack":1,"nDefence":1,"nAvoid":1,"nReborn":0,)"
    R"("TIME_FLAG":0})";
// Vex is in attack mode and Idle is not, so a reader that skips the filter returns two companions
// instead of one.
const std::string kSkill =
    R"({"arFriendList":[{"nRaceId":2,"nRaceType":3,"nChrLevel":5,"nGrade":2,"nStep":0,)"
    R"("nName":"Vex","nAttack":30,"bBuy":true,"bAttackMode":true,"nPriceType":1,"nPrice":5,)"
    R"("nCooltime":4},{"nRaceId":1,"nRaceType":1,"nChrLevel":1,"nGrade":1,"nStep":0,)"
    R"("nName":"Idle","nAttack":9,"bBuy":true,"bAttackMode":false,"nCooltime":4}]})";

TEST(BattleTexts, AnOpponentTeamReadsAsWritten) {
    // The name holds the field separator on purpose: written unchanged, it would shift every later
    // field by one, so the writer must put a blank in its place.
    const std::string text =
        WriteOpponentTeam({"Arin|the bold", 2, 40, kStat, kSkill, "1.5#2#3#4#5#6"});
    EXPECT_EQ(text.rfind("Arin the bold|2|40|", 0), 0u) << text;
    const auto reply = ReadOpponentTeam(text);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->bot);
    EXPECT_EQ(reply->race, 2);
    EXPECT_EQ(reply->level, 40);
    EXPECT_EQ(reply->bonus, (OpponentBonus{1.5, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(reply->stat);
    EXPECT_EQ(reply->stat->imageId, 4);
    EXPECT_EQ(reply->stat->grade, 3);
    EXPECT_EQ(reply->stat->hpMax, 5000);
    EXPECT_EQ(reply->stat->attack, 400);
    ASSERT_TRUE(reply->companions);
    ASSERT_EQ(reply->companions->size(), 1u);  // only the one in attack mode
    EXPECT_EQ(reply->companions->front().name, "Vex");
    EXPECT_EQ(reply->companions->front().raceType, 3);
    EXPECT_TRUE(ReadOpponentTeam("AI")->bot);
}

TEST(BattleTexts, AStatRecordBrokenOnlyInItsSixthPieceIsRepaired) {
    std::string broken = kStat;
    // The 13 characters replaced are the whole "nHPNow":5000 piece. The stray brace closes the
    // object early, so the record is no longer valid JSON until that piece is mended.
    broken.replace(broken.find("\"nHPNow\":5000"), 13, "\"nHPNow\":50}00");
    const auto stat = ReadOpponentStat(broken);
    ASSERT_TRUE(stat) << broken;
    EXPECT_EQ(stat->hpMax, 5000);
    // Broken elsewhere, it is refused: the game asks for another opponent.
    std::string elsewhere = kStat;
    // The same damage one piece later, in the seventh, must not be mended.
    elsewhere.replace(elsewhere.find("\"nLevel\":40"), 11, "\"nLevel\":4}0");
    EXPECT_FALSE(ReadOpponentStat(elsewhere));
}

TEST(BattleTexts, OpponentTeamsThatAreNotWhatTheyShouldBeAreRefused) {
    const std::string good = WriteOpponentTeam({"A", 1, 1, kStat, kSkill, "0#0#0#0#0#0"});
    ASSERT_TRUE(ReadOpponentTeam(good));
    // Apart from the first two, each text departs from the good one in a single place: missing
    // fields, a race outside 1 to 3, a level of 0 or one past INT_MAX, five bonuses instead of
    // six, a bonus that is negative, not a number or too large for a double, and a field too many.
    const std::vector<std::string> refused = {
        "",
        "ai",
        "A|1|1|" + kStat,
        "A|0|1|" + kStat + "|" + kSkill + "|0#0#0#0#0#0",
        "A|4|1|" + kStat + "|" + kSkill + "|0#0#0#0#0#0",
        "A|1|0|" + kStat + "|" + kSkill + "|0#0#0#0#0#0",
        "A|1|2147483648|" + kStat + "|" + kSkill + "|0#0#0#0#0#0",
        "A|1|1|" + kStat + "|" + kSkill + "|0#0#0#0#0",
        "A|1|1|" + kStat + "|" + kSkill + "|0#0#0#0#0#-1",
        "A|1|1|" + kStat + "|" + kSkill + "|0#0#0#0#0#nan",
        "A|1|1|" + kStat + "|" + kSkill + "|0#0#0#0#0#1e999",
        good + "|extra",
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(ReadOpponentTeam(text)) << text;
    }
    // The largest level that fits an int is still accepted, which pins the limit from the other
    // side.
    EXPECT_TRUE(ReadOpponentTeam("A|1|2147483647|" + kStat + "|" + kSkill + "|0#0#0#0#0#0"));
    // Records that do not read leave the reply without them, so the game asks again.
    const auto noRecords = ReadOpponentTeam("A|1|1|{|[|0#0#0#0#0#0");
    ASSERT_TRUE(noRecords);
    EXPECT_FALSE(noRecords->stat);
    EXPECT_FALSE(noRecords->companions);
    // In order: an image id and a grade out of range, no hit points, the maximum left out, the
    // maximum given as a string, and an array where an object belongs.
    const std::vector<std::string> badStats = {
        R"({"nImgId":11,"nStep":0,"nGrade":1,"nHPMax":10,"nAttack":1})",
        R"({"nImgId":1,"nStep":0,"nGrade":8,"nHPMax":10,"nAttack":1})",
        R"({"nImgId":1,"nStep":0,"nGrade":1,"nHPMax":0,"nAttack":1})",
        R"({"nImgId":1,"nStep":0,"nGrade":1,"nAttack":1})",
        R"({"nImgId":1,"nStep":0,"nGrade":1,"nHPMax":"10","nAttack":1})",
        R"([1,2,3])",
    };
    for (const std::string& stat : badStats) {
        EXPECT_FALSE(ReadOpponentStat(stat)) << stat;
    }
}

TEST(BattleTexts, AWarStatusReadsItsFieldsAndLeavesAbsentOnesEmpty) {
    const auto status = ReadWarStatus("01:00:05|3:7:2|2|15");
    ASSERT_TRUE(status);
    // One hour and five seconds: 1 * 3600 + 0 * 60 + 5 = 3605.
    EXPECT_EQ(status->secondsLeft, 3605);
    EXPECT_EQ(status->destroyed, (std::array<int, 3>{3, 7, 2}));
    EXPECT_EQ(status->leadingRace, 2);
    EXPECT_EQ(status->warId, 15);
    // A fourth piece in the time is ignored, so this is ten minutes, and a text that ends after
    // the time leaves the other fields unset instead of failing.
    const auto timeOnly = ReadWarStatus("00:10:00:99");
    ASSERT_TRUE(timeOnly);
    EXPECT_EQ(timeOnly->secondsLeft, 600);
    EXPECT_FALSE(timeOnly->destroyed);
    EXPECT_FALSE(timeOnly->warId);
    // Surplus counts and surplus fields are tolerated too, and must not shift the war id out of
    // its place.
    EXPECT_EQ(ReadWarStatus("00:00:01|1:2:3:4|3|7|more")->warId, 7);
    // 90061 seconds are 25 hours, 1 minute and 1 second, so the round trip fails if the hours wrap
    // at a day.
    EXPECT_EQ(ReadWarStatus(WriteWarStatus(90061, {1, 2, 3}, 3, 9))->secondsLeft, 90061);
}

TEST(BattleTexts, WarStatusesOutOfRangeAreRefusedAndTheWriterStaysInRange) {
    // Extra pieces pass but too few do not: two clock parts or two counts are refused, as are a
    // leading race outside 1 to 3 and negative numbers. 596523:14:08 is 2147483648 seconds, one
    // past INT_MAX.
    const std::vector<std::string> refused = {
        "",
        "garbage",
        "01:00",
        "-1:00:00|0:0:0|1|1",
        "596523:14:08|0:0:0|1|1",
        "1:2:3|1:2",
        "1:2:3|1:x:2",
        "1:2:3|0:0:0|0",
        "1:2:3|0:0:0|4",
        "1:2:3|0:0:0|1|-1",
        "1:2:3|0:0:0|1|2147483648",
        "1:2:3|0:0:-5|1|1",
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(ReadWarStatus(text)) << text;
    }
    EXPECT_EQ(ReadWarStatus("596523:14:07|0:0:0|1|1")->secondsLeft, INT_MAX);
    // Counts past 32 bits saturate on the way out, so the game still reads the text.
    const auto big = ReadWarStatus(WriteWarStatus(1LL << 40, {1LL << 40, 0, 5}, 1, 1LL << 40));
    // The time passed in is also 1 << 40 seconds. The reader refuses times past INT_MAX, so a
    // reply here means the writer limits the time as well as the counts.
    ASSERT_TRUE(big);
    EXPECT_EQ(big->destroyed->at(0), INT_MAX);
    EXPECT_EQ(big->warId, INT_MAX);
}

TEST(BattleTexts, AWarResultKeepsItsRowsInOrder) {
    const auto result = ReadWarResult("1|-1:3:5:Arin:20|2:1:9:Bo:50");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->winner, 1);
    ASSERT_EQ(result->rows.size(), 2u);
    // The first row carries -1 in place of a race, which marks the player's own row.
    EXPECT_EQ(result->rows[0].race, kOwnRowRace);
    EXPECT_EQ(result->rows[0].rank, 3);
    EXPECT_EQ(result->rows[0].kills, 5);
    EXPECT_EQ(result->rows[0].name, "Arin");
    EXPECT_EQ(result->rows[0].reward, 20);
    EXPECT_EQ(result->rows[1].race, 2);
    EXPECT_EQ(result->rows[1].reward, 50);
    // A name with separators is written with blanks instead.
    WarResult written{2, {{1, 1, 4, "A:B|C", 100}}};
    EXPECT_EQ(WriteWarResult(written), "2|1:1:4:A B C:100");
    // Unlike a war status, a result row must have exactly five pieces, so both "1:1:1:X" and
    // "1:1:1:X:1:2" are refused. A trailing separator, as in "1|", counts as an empty row and is
    // refused too.
    for (const char* text : {"", "0", "4|1:1:1:X:1", "1|1:1:1:X", "1|1:1:1:X:1:2", "1|7:1:1:X:1",
                             "1|1:1:1:X:-1", "1|1:1:1:X:2147483648", "1|", "x|1:1:1:X:1"}) {
        EXPECT_FALSE(ReadWarResult(text)) << text;
    }
}

TEST(BattleTexts, FuzzSeedsReplay) {
    struct Target {
        const char* folder;
        // Returns null when the input is handled properly, otherwise a text naming the problem.
        const char* (*check)(const std::uint8_t*, std::size_t);
    };
    for (const Target& target :
         {Target{"opponent_team", fuzz::CheckOpponentTeam},
          Target{"war_status", fuzz::CheckWarStatus}, Target{"war_result", fuzz::CheckWarResult}}) {
        const std::filesystem::path corpus =
            std::filesystem::path(REALMTAP_SOURCE_DIR) / "fuzz/corpus" / target.folder;
        std::size_t seeds = 0;
        for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
            std::ifstream file(entry.path(), std::ios::binary);
            // The extra parentheses around the first iterator are needed: without them the line
            // declares a function instead of a vector.
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                            std::istreambuf_iterator<char>());
            const char* problem = target.check(bytes.data(), bytes.size());
            EXPECT_EQ(problem, nullptr) << entry.path() << ": " << problem;
            ++seeds;
        }
        // Guards against a pass that checked nothing: with an empty corpus folder the loop would
        // never run.
        EXPECT_GE(seeds, 6u) << target.folder;
    }
}

}  // namespace
