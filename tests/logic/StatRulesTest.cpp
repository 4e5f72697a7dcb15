/*
 * Checks how the player grows through levels, grades, evolutions and rebirths, what each step
 * costs, and how treasures add to the attack. A table of worked numbers pins GetStPower first, and
 * later tests use that function as the yardstick for attack and HP. Tests place the player by
 * writing the record, then call a StatManager rule and read the record back. Attack, HP and next
 * attack are stored values: they follow a new position only when LevelUpDo or EvolutionDo works
 * them out again.
 */
#include <cmath>

#include "RulesFixture.h"

namespace {

class StatRules : public RulesTest {
protected:
    // Puts the player at (reborn r, stage k, grade g, level c) with "nStep" counted as the game
    // would have counted it (11 evolutions per rebirth).
    static void At(int r, int k, int g, int c) {
        // Writes the position only. Stored attack, HP, experience and nLevel keep their earlier
        // values until a rule updates them.
        StatData* d = Player();
        d->nReborn = r;
        d->nImgId = k;
        d->nGrade = g;
        d->nChrLevel = c;
        // Rebirth 2 at stage 3 gives 11 x 2 + 3 = 25, so nStep / 11 yields the rebirths again as
        // long as the stage is at most 10.
        d->nStep = 11 * r + k;
    }
};

TEST_F(StatRules, PowerFormulaTable) {
    struct Case {
        int grade, reborn, chrLevel, imgId;
        double power;
    };
    // Power is the stage's base x (0.2 x grade + 0.1 x level), plus 2.4 x the bases of all earlier
    // stages, the whole multiplied by ten per rebirth. Bases run from 10 to 19 for stages 0 to 9
    // and jump to 100 at stage 10. The 2.4 is the factor of a finished stage, grade 7 and level
    // 10. Grade 3, level 5 has the factor 0.6 + 0.5 = 1.1.
    const Case cases[] = {
        {1, 0, 1, 0, 3},                             // a fresh character
        {1, 0, 2, 0, 4},                             // one level later
        {1, 0, 1, 1, 27.3},                          // 11 x 0.3 + 2.4 x 10
        {3, 0, 5, 4, 125.8},                         // 14 x 1.1 + 2.4 x (10 + 11 + 12 + 13)
        {7, 0, 10, 9, 348},                          // 19 x 2.4 + 2.4 x 126
        {7, 0, 10, 10, 588},                         // the top of a cycle: 100 x 2.4 + 2.4 x 145
        {7, 0, 1, 10, 498},                          // a race god's start
        {1, 1, 1, 0, 30},                            // one rebirth: x 10
        {7, 3, 10, 10, 588000}, {1, 0, 1, 11, 591},  // past the table the base is 10 again
        {1, 0, 1, -1, 3},  // so is a negative stage, with no earlier stages
    };
    for (const Case& c : cases) {
        // The tolerance scales with the expected power because factors such as 0.3 and 2.4 have no
        // exact binary form; a fixed one would not suit both 3 and 588,000.
        EXPECT_NEAR(StatManager::GetStPower(c.grade, c.reborn, c.chrLevel, c.imgId), c.power,
                    c.power * 1e-12)
            << c.grade << "," << c.reborn << "," << c.chrLevel << "," << c.imgId;
    }
}

TEST_F(StatRules, FreshRecordMatchesTheFormula) {
    EXPECT_DOUBLE_EQ(Player()->nAttack, 0.5 * StatManager::GetStPower(1, 0, 1, 0));
    EXPECT_DOUBLE_EQ(Player()->nHPMax, 40 * StatManager::GetStPower(1, 0, 1, 0));
    // The next attack looks ahead to the next evolution, stage 1 at grade 1 and level 1, and not
    // to the next level: 0.5 x 27.3 = 13.65.
    EXPECT_DOUBLE_EQ(Player()->nNextAttack, 0.5 * StatManager::GetStPower(1, 0, 1, 1));
    EXPECT_DOUBLE_EQ(Stats()->GetAttack(), 1.5);
    EXPECT_DOUBLE_EQ(Stats()->GetMoneyForLevelUp(), 100);
    EXPECT_EQ(Stats()->GetMoneyTypeForLevelUp(), MONEY_SILVER);
}

TEST_F(StatRules, LevelUpWalksLevelsThenGradesAndRefillsHP) {
    // Nearly dead beforehand, so the full 160 HP below can only come from the refill.
    Player()->nHPNow = 1;
    Stats()->LevelUpDo();
    EXPECT_EQ(Player()->nChrLevel, 2);
    EXPECT_EQ(Player()->nLevel, 2);
    EXPECT_DOUBLE_EQ(Player()->nAttack, 2);
    EXPECT_DOUBLE_EQ(Player()->nHPMax, 160);
    EXPECT_DOUBLE_EQ(Player()->nHPNow, 160);

    // Level 10 of grade 3: a grade up paid in gems, to grade 4 level 1.
    At(2, 5, 3, 10);
    EXPECT_TRUE(Stats()->IsEnableGradeUp());
    EXPECT_FALSE(Stats()->IsEvolutionMe());
    EXPECT_EQ(Stats()->GetMoneyTypeForLevelUp(), MONEY_GEM);
    // A grade up costs grade x (rebirths + 3) gems: 3 x 5 = 15 here.
    EXPECT_DOUBLE_EQ(Stats()->GetMoneyForLevelUp(), 3 * (2 + 3));
    Stats()->LevelUpDo();
    EXPECT_EQ(Player()->nGrade, 4);
    EXPECT_EQ(Player()->nChrLevel, 1);
    EXPECT_DOUBLE_EQ(Player()->nAttack, 0.5 * StatManager::GetStPower(4, 2, 1, 5));

    // Grade 7, level 10: evolution is due, the grade-up price still answers.
    At(0, 3, 7, 10);
    // IsEnableGradeUp is true at level 10 of this grade as well, so it cannot tell a grade up from
    // an evolution; IsEvolutionMe decides.
    EXPECT_TRUE(Stats()->IsEnableGradeUp());
    EXPECT_TRUE(Stats()->IsEvolutionMe());
    EXPECT_DOUBLE_EQ(Stats()->GetMoneyForLevelUp(), 7 * 3);
}

TEST_F(StatRules, ExperienceCarriesIntoTheNextLevel) {
    Player()->nExp = 8;
    Stats()->ChangeExp(5);
    // Level 1 needs 10 experience. Of 8 + 5 = 13, nExp keeps 10 and the surplus 3 waits in nAcExp
    // until the level up moves it into the next level.
    EXPECT_EQ(Player()->nExp, 10);
    EXPECT_EQ(Player()->nAcExp, 3);
    Stats()->LevelUpDo();
    EXPECT_EQ(Player()->nNeedExp, 20);
    EXPECT_EQ(Player()->nExp, 3);
    EXPECT_EQ(Player()->nAcExp, 0);

    // A negative carry (older saves) counts as none.
    Player()->nAcExp = -4;
    // With the bar already full, all of the next gain goes to the carry. Counting -4 as 0 makes it
    // 2, where a plain sum would give -2.
    Player()->nExp = Player()->nNeedExp;
    Stats()->ChangeExp(2);
    EXPECT_EQ(Player()->nAcExp, 2);
}

TEST_F(StatRules, EvolutionFromStageNineReachesTheGod) {
    for (int r : {0, 4}) {
        At(r, 9, 7, 10);
        const int step = Player()->nStep;
        // False means an evolution within the cycle. Grade and level go back to 1, but the rebirth
        // count stays.
        EXPECT_FALSE(Stats()->EvolutionDo());
        EXPECT_EQ(Player()->nImgId, 10);
        EXPECT_EQ(Player()->nGrade, 1);
        EXPECT_EQ(Player()->nChrLevel, 1);
        EXPECT_EQ(Player()->nReborn, r);
        EXPECT_EQ(Player()->nStep, step + 1);
        // The next evolution is a rebirth: stage 0 of the next cycle.
        EXPECT_NEAR(Player()->nNextAttack, 0.5 * std::pow(10, r + 1) * 10 * 0.3,
                    1e-9 * std::pow(10, r + 1));
    }
}

TEST_F(StatRules, EvolutionFromStageTenIsARebirth) {
    for (int r : {0, 2}) {
        At(r, 10, 7, 10);
        Stage()->StageBalOk = false;
        const double before = StatManager::GetStPower(7, r, 10, 10);
        EXPECT_NEAR(before, 588 * std::pow(10, r), 1e-9 * before);
        EXPECT_TRUE(Stats()->EvolutionDo());
        // A rebirth turns on the balance switch that scales the enemies' strength, even if it was
        // off.
        EXPECT_TRUE(Stage()->StageBalOk);
        EXPECT_EQ(Player()->nImgId, 0);
        EXPECT_EQ(Player()->nGrade, 1);
        EXPECT_EQ(Player()->nChrLevel, 1);
        EXPECT_EQ(Player()->nReborn, r + 1);
        const double scale = std::pow(10, r + 1);
        // The new cycle starts at power 3 x 10^(r + 1). For r = 0 that is 30, giving attack 15 and
        // 1200 HP.
        EXPECT_NEAR(Player()->nAttack, 0.5 * 3 * scale, 1e-9 * scale);
        EXPECT_NEAR(Player()->nHPMax, 40 * 3 * scale, 1e-9 * scale);
        EXPECT_NEAR(Player()->nNextAttack, 13.65 * scale, 1e-9 * scale);
    }
}

TEST_F(StatRules, ClassGrowsEveryElevenEvolutions) {
    At(0, 9, 7, 10);
    // Overrides the count set by At, so the evolution crosses from 10 to 11, where nStep / 11
    // first reaches 1. In the second half 11 becomes 12 and the class stays at 1.
    Player()->nStep = 10;
    Stats()->EvolutionDo();
    EXPECT_EQ(Player()->nStep, 11);
    EXPECT_EQ(Player()->nClass, 1);
    At(0, 3, 7, 10);
    Player()->nStep = 11;
    Stats()->EvolutionDo();
    EXPECT_EQ(Player()->nClass, 1);
}

TEST_F(StatRules, GetLevelConvertsOlderSavesOnce) {
    struct Case {
        int reborn, level, expected;
    };
    // One rebirth is worth 770 levels (11 stages x 7 grades x 10 levels). A level under 770 on a
    // reborn player gains 770 per rebirth: 35 + 2 x 770 = 1575. At 770 or above, or without a
    // rebirth, it stays as it is.
    for (Case c : {Case{2, 35, 1575}, Case{1, 769, 1539}, Case{1, 770, 770}, Case{0, 35, 35},
                   Case{3, 3000, 3000}}) {
        Player()->nReborn = c.reborn;
        Player()->nLevel = c.level;
        EXPECT_EQ(Stats()->GetLevel(), c.expected) << c.reborn << "/" << c.level;
        // The converted level is written back, so the second read must recognise it and not add
        // the rebirths again.
        EXPECT_EQ(Player()->nLevel, c.expected);
        EXPECT_EQ(Stats()->GetLevel(), c.expected) << "read again";
    }
}

TEST_F(StatRules, EvolutionPrices) {
    struct Case {
        int reborn, imgId;
        double gems;
    };
    // Stages 0 to 9 cost 100 + 50 x stage whatever the rebirths, so stage 4 costs 300 even after
    // five. At stage 10 the price is 100 x (rebirths + 1).
    for (Case c :
         {Case{0, 0, 100}, Case{0, 9, 550}, Case{3, 10, 400}, Case{0, 10, 100}, Case{5, 4, 300}}) {
        Player()->nReborn = c.reborn;
        Player()->nImgId = c.imgId;
        EXPECT_DOUBLE_EQ(Stats()->GetEvolutionPrice(), c.gems) << c.reborn << "/" << c.imgId;
    }
}

TEST_F(StatRules, SilverPriceTable) {
    struct Case {
        int reborn, imgId, grade, chrLevel, step;
        double price;
    };
    // The price is 10 x level x 10 x (stage + 1) x (grade + 7 x (nStep / 11)) x (rebirths + 1).
    // The fourth row gives 10 x 5 x 40 x 16 x 3 = 96,000.
    const Case cases[] = {
        {0, 0, 1, 1, 0, 100},
        {0, 0, 1, 9, 0, 900},
        {0, 3, 2, 5, 3, 10 * 5 * 40 * 2},
        {2, 3, 2, 5, 25, 10 * 5 * 40 * (2 + 14) * 3},  // "nStep" / 11 = 2
        {0, 10, 7, 9, 10, 10 * 9 * 110 * 7},
    };
    for (const Case& c : cases) {
        At(c.reborn, c.imgId, c.grade, c.chrLevel);
        Player()->nStep = c.step;
        EXPECT_DOUBLE_EQ(Stats()->GetMoneyForLevelUp(), c.price) << c.reborn << "," << c.imgId;
    }
}

// The silver price is a 32-bit product; from about 166 rebirths on it no longer fits. It must keep
// growing instead of wrapping to a small or negative price (a free level up).
TEST_F(StatRules, SilverPriceBeyondThirtyTwoBitsKeepsGrowing) {
    At(200, 10, 7, 9);
    // 10 x 9 x 110 x (7 + 7 x 200) x 201 = 2,799,789,300 > 2^31 - 1
    EXPECT_DOUBLE_EQ(Stats()->GetMoneyForLevelUp(), 2799789300.0);
    Player()->nSilver = 2799789299.0;
    EXPECT_FALSE(Stats()->IsFullMoneyForLevelUp());
    Player()->nSilver = 2799789300.0;
    EXPECT_TRUE(Stats()->IsFullMoneyForLevelUp());

    double previous = 0;
    // At this position the price is 69,300 x (r + 1)^2, which first passes 2^31 - 1 at r = 176
    // with 2,171,099,700. The list covers both sides of that point and must be in rising order for
    // the comparison with the previous price.
    for (int r : {100, 165, 166, 167, 1000, 100000, 2000000}) {
        At(r, 10, 7, 9);
        const double price = Stats()->GetMoneyForLevelUp();
        // The division must stay in whole numbers, as in the price itself, while the leading 10.0
        // and 7.0 carry the products in double so that they cannot overflow.
        const double exact = 10.0 * 9 * 110 * (7 + 7.0 * (Player()->nStep / 11)) * (r + 1);
        EXPECT_DOUBLE_EQ(price, exact) << r;
        EXPECT_GT(price, previous) << r;
        previous = price;
    }
    Player()->nSilver = 0;
    // A price that had wrapped below zero would count as affordable with no silver at all.
    EXPECT_FALSE(Stats()->IsFullMoneyForLevelUp());
}

TEST_F(StatRules, LevelUpAffordabilityByCurrency) {
    Player()->nSilver = 100;
    EXPECT_TRUE(Stats()->IsFullMoneyForLevelUp());
    Player()->nSilver = 99.9;
    EXPECT_FALSE(Stats()->IsFullMoneyForLevelUp());
    At(0, 0, 2, 10);  // a grade up: 2 x 3 gems, silver does not count
    Player()->nSilver = 1e9;
    Player()->nGem = 5;
    EXPECT_FALSE(Stats()->IsFullMoneyForLevelUp());
    Player()->nGem = 6;
    EXPECT_TRUE(Stats()->IsFullMoneyForLevelUp());
    // No experience is filled in this test, and a grade up that is due still counts as ready.
    EXPECT_TRUE(Stats()->IsExpFullForLevelUp());
}

TEST_F(StatRules, TreasureAttackBonusByMode) {
    OwnTreasure("MY_ATK", 1);
    OwnTreasure("MY_TOUCH_ATK", 2);
    OwnTreasure("MY_AUTO_ATK", 0.4);
    OwnTreasure("MY_BAT_ATK", 8);
    // Outside the side modes the bonus is MY_ATK plus the touch bonus, 1 + 2; with auto on, the
    // auto bonus replaces touch, 1 + 0.4.
    EXPECT_DOUBLE_EQ(Stats()->BuffAttack(), 3);
    EXPECT_DOUBLE_EQ(Stats()->GetAttack(), 1.5 + 3);
    EXPECT_DOUBLE_EQ(Stats()->GetNextAttack(), 13.65 + 3);
    Stage()->bGameAuto = true;
    EXPECT_DOUBLE_EQ(Stats()->BuffAttack(), 1.4);
    // Auto is still on, so this also shows that battle mode takes precedence: 1 + 8, with neither
    // touch nor auto.
    Logic()->battleMode = true;
    EXPECT_DOUBLE_EQ(Stats()->BuffAttack(), 9);
    Logic()->dungeonActive = true;  // a dungeon is a side mode too, whatever the boosts allow
    EXPECT_DOUBLE_EQ(Stats()->BuffAttack(), 9);
}

TEST_F(StatRules, CharacterNamesByRaceWord) {
    EXPECT_EQ(Stats()->GetChrName(RACE_HUMAN, 3), "human3");
    EXPECT_EQ(Stats()->GetChrName(RACE_DEMON, 0), "demon0");
    EXPECT_EQ(Stats()->GetChrName(RACE_ELF, 10), "elf10");
    // A race number other than the human and demon ones shown above reads as elf.
    EXPECT_EQ(Stats()->GetChrName(7, 2), "elf2");
    // The race word and stage form the key for a translated name. An empty answer, as for
    // "human4", falls back to the key itself.
    host_->AnswerWith("getStringFromKey", [](const std::vector<std::string>& args) {
        return args.at(0) == "human3" ? std::string("Knight") : std::string();
    });
    EXPECT_EQ(Stats()->GetChrName(RACE_HUMAN, 3), "Knight");
    EXPECT_EQ(Stats()->GetChrName(RACE_HUMAN, 4), "human4");
}

}  // namespace
