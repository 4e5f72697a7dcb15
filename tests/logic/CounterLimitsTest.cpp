#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "logic/RulesFixture.h"

// A stored or imported counter of 2^31 or more is read as 2,147,483,647. The progress that adds
// to it next must leave it there (or start its cycle again), never wrap into a negative number:
// under UndefinedBehaviorSanitizer a wrap aborts the test.
namespace {

constexpr int kMax = std::numeric_limits<int>::max();

GameLogicManager* Logic() {
    return GameLogicManager::getInstance();
}
GameLogicData* Stage() {
    return GameLogicManager::getInstance()->GetData();
}
StatManager* Stats() {
    return StatManager::getInstance();
}
StatData* Player() {
    return StatManager::getInstance()->GetData();
}

struct CounterCase {
    const char* name;
    std::function<int&()> counter;
    std::function<void()> progress;
    int expected;
};

// gtest prints the case by its name rather than its bytes.
void PrintTo(const CounterCase& c, std::ostream* out) {
    *out << c.name;
}

class CounterLimits : public RulesTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(CounterLimits, ProgressAtTheLimitNeitherWrapsNorGoesNegative) {
    const CounterCase& c = GetParam();
    Logic()->MakeEnemy();
    c.counter() = kMax;
    c.progress();
    EXPECT_EQ(c.counter(), c.expected);
}

void KillWave() {
    Logic()->AfterKillEnemy();
}

INSTANTIATE_TEST_SUITE_P(
    Records, CounterLimits,
    ::testing::Values(
        CounterCase{"Step", []() -> int& { return Stage()->nStateStep; }, KillWave, 1},
        CounterCase{"TotalStep", []() -> int& { return Stage()->nTotalStep; }, KillWave, kMax},
        CounterCase{"EnemyLevel", []() -> int& { return Stage()->nNowEnemyLevel; }, KillWave, kMax},
        CounterCase{"Stage",
                    []() -> int& {
                        Stage()->nStateStep = 5;
                        return Stage()->nNowStage;
                    },
                    KillWave, kMax},
        CounterCase{"EnemyId",
                    []() -> int& {
                        Stage()->nStateStep = 5;
                        return Stage()->nNowEnemyId;
                    },
                    KillWave, 0},
        CounterCase{"Experience",
                    []() -> int& {
                        Player()->nExp = Player()->nNeedExp - 1;
                        return Player()->nAcExp;
                    },
                    [] { Stats()->ChangeExp(25); }, kMax},
        CounterCase{"Level", []() -> int& { return Player()->nLevel; },
                    [] { Stats()->IncreaseLevel(); }, kMax},
        CounterCase{"NeededExperience", []() -> int& { return Player()->nNeedExp; },
                    [] { Stats()->IncreaseLevel(); }, kMax},
        CounterCase{"Rebirths",
                    []() -> int& {
                        Player()->nChrLevel = 10;
                        Player()->nGrade = 7;
                        Player()->nImgId = 10;
                        return Player()->nReborn;
                    },
                    [] { Stats()->EvolutionDo(); }, kMax},
        // The level-up price multiplies factors made from the counters, wider than 32 bits.
        CounterCase{"LevelUpPriceOfTheImage", []() -> int& { return Player()->nImgId; },
                    [] { EXPECT_GT(Stats()->GetMoneyForLevelUp(), 0); }, kMax},
        CounterCase{"LevelUpPriceOfTheRebirths", []() -> int& { return Player()->nReborn; },
                    [] { EXPECT_GT(Stats()->GetMoneyForLevelUp(), 0); }, kMax},
        CounterCase{"EvolutionPriceOfTheRebirths",
                    []() -> int& {
                        Player()->nChrLevel = 10;
                        return Player()->nReborn;
                    },
                    [] { EXPECT_GT(Stats()->GetMoneyForLevelUp(), 0); }, kMax}),
    [](const auto& info) { return std::string(info.param.name); });

// A death sends the enemy level and total step back; stored far below zero they stay at the
// bottom of the range rather than wrap to the top.
TEST_F(RulesTest, ADeathWithCountersAtTheBottomOfTheRangeNeitherWrapsNorCrashes) {
    constexpr int kMin = std::numeric_limits<int>::min();
    for (const int streak : {0, 4}) {
        SCOPED_TRACE(streak);
        Stage()->nNowStage = 3;
        Stage()->nStateStep = 4;
        Stage()->nNowEnemyLevel = kMin;
        Stage()->nTotalStep = kMin;
        Logic()->deathStreak = streak;
        Logic()->InitStageAfterDieN();
        EXPECT_EQ(Stage()->nStateStep, 1);
        EXPECT_EQ(Stage()->nNowEnemyLevel, kMin);
        EXPECT_EQ(Stage()->nTotalStep, kMin);
        EXPECT_EQ(Stage()->nNowStage, streak > 3 ? 2 : 3);
    }
    // A wave drawn with the enemy id stored far below zero.
    Stage()->nStateStep = 3;
    Stage()->nNowEnemyId = kMin;
    Draws().Add({0, 0});  // the ids of the wave's second and third enemies
    Logic()->MakeEnemy();
    EXPECT_EQ(Stage()->nNowEnemyId, kMin);
}

// A wave holds as many enemies as the step's number, 1 to 5. A step stored outside that range
// draws the nearest wave instead of billions of enemies (the game stalled) or none.
TEST_F(RulesTest, AStepStoredOutsideItsRangeDrawsTheNearestWave) {
    struct Case {
        int stored, step;
    };
    for (const Case& c : {Case{std::numeric_limits<int>::max(), 5},
                          Case{std::numeric_limits<int>::min(), 1}, Case{0, 1}, Case{6, 5}}) {
        SCOPED_TRACE(c.stored);
        Stage()->nStateStep = c.stored;
        for (int later = 1; later < c.step; ++later) {
            Draws().Add(0);  // the id of each enemy after the first
        }
        Logic()->MakeEnemy();
        EXPECT_EQ(Stage()->nStateStep, c.step);
        EXPECT_EQ(Logic()->waveSize, c.step);
        EXPECT_EQ(Stage()->arStageEnemyList.size(), static_cast<size_t>(c.step));
    }
}

}  // namespace
