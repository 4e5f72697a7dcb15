/*
 * Checks the rules that build enemy waves, settle blows, move the stage up or down and pay
 * rewards. A test writes the stage and player records directly, scripts the randomness, calls a
 * rule and reads the same records back. Randomness enters in two ways: Draws feeds raw generator
 * values, which RawForUniform works out for a wanted result in a range, while Rolls gives the roll
 * itself. MakeEnemy builds from the stage record as it stands, so the record is set first, and the
 * strike tests build the wave before they roll. Table tests share one set of records between rows,
 * so what a row leaves behind reaches the next unless it is set again.
 */
#include "RulesFixture.h"

namespace {

class StageRules : public RulesTest {
protected:
    // Sets the position only. No wave is built or rebuilt here, so MakeEnemy has to follow
    // wherever a test needs enemies.
    static void At(int stage, int step, int totalStep) {
        Stage()->nNowStage = stage;
        Stage()->nStateStep = step;
        Stage()->nTotalStep = totalStep;
        // The enemy level runs in step with the total: the kill and death tests expect both to
        // change by the same amount, so they must start equal.
        Stage()->nNowEnemyLevel = totalStep;
    }
};

TEST_F(StageRules, FreshGameWave) {
    Logic()->MakeEnemy();
    ASSERT_EQ(Stage()->arStageEnemyList.size(), 1u);
    EXPECT_EQ(Logic()->waveSize, 1);
    EXPECT_EQ(Logic()->GetNowEnemyRace(), RACE_ELF);
    EXPECT_EQ(Logic()->GetNowEnemyRaceId(), 0);
    EXPECT_EQ(Logic()->GetNowEnemyLevel(), 1);
    EXPECT_EQ(Logic()->GetNowEnemyName(), "elf0");
    EXPECT_DOUBLE_EQ(Logic()->GetNowEnemyHPMax(), 10);
    EXPECT_DOUBLE_EQ(Logic()->GetNowEnemyHPNow(), 10);
    EXPECT_DOUBLE_EQ(Logic()->GetNowEnemyAttack(), 1);
    EXPECT_DOUBLE_EQ(Logic()->GetNowEnemyTimeGap(), 1.0);
    EXPECT_EQ(Logic()->GetNowEnemyImageName(), "elf-0.png");
    // True although the only enemy still has all its HP: the check asks whether another enemy
    // stands behind the current one, not whether the current one is dead.
    EXPECT_TRUE(Logic()->IsAllEnemyClear());
}

TEST_F(StageRules, StageSevenStepThree) {
    // A total of 13 keeps two sources of attack apart: wave enemies take theirs from stage 7, the
    // stand-by enemy from the step counters set to 13.
    At(7, 3, 13);
    Stage()->nNowEnemyId = 6;
    Stage()->nNowEnemyRace = RACE_DEMON;
    // The followers' ids are drawn from [2, 6].
    Draws({engine::RawForUniform(2, 2, 6), engine::RawForUniform(6, 2, 6)});
    Logic()->MakeEnemy();
    const auto& wave = Stage()->arStageEnemyList;
    // Step 3 gives three enemies, where step 1 gave one. The first keeps nNowEnemyId (6) and the
    // followers take the two scripted draws in order, 2 and then 6. ASSERT stops the test here,
    // since the indexing below needs all three.
    ASSERT_EQ(wave.size(), 3u);
    EXPECT_EQ(wave[0]->nRaceId, 6);
    EXPECT_EQ(wave[1]->nRaceId, 2);
    EXPECT_EQ(wave[2]->nRaceId, 6);
    for (const auto& enemy : wave) {
        EXPECT_EQ(enemy->nRaceType, RACE_DEMON);
        EXPECT_EQ(enemy->nLevel, 7);
        EXPECT_DOUBLE_EQ(enemy->nHPMax, 70);
        EXPECT_DOUBLE_EQ(enemy->nHP, 70);
        EXPECT_DOUBLE_EQ(enemy->nAttack, 7);
    }
    EXPECT_EQ(wave[1]->nName, "demon2");
    EXPECT_EQ(Logic()->GetSubEnemyImageName(1), "demon-2.png");
    // The stand-by enemy.
    EXPECT_EQ(Stage()->nNowEnemyName, "Demon#6");
    EXPECT_DOUBLE_EQ(Stage()->nNowEnemyHPMax, 70);
    EXPECT_DOUBLE_EQ(Stage()->nNowEnemyAttack, 13);

    EXPECT_FALSE(Logic()->IsAllEnemyClear());
    // Two moves bring the last of the three to the front, and only then does the wave count as
    // clear.
    Logic()->SetNextEnemy();
    Logic()->SetNextEnemy();
    EXPECT_TRUE(Logic()->IsAllEnemyClear());
    EXPECT_EQ(Logic()->GetNowEnemyImageName(), "demon-6.png");
}

TEST_F(StageRules, FollowerIdsNeverGoBelowZero) {
    // Followers are drawn from four ids below the current one up to that id, as 2 to 6 for id 6.
    // For id 1 the low end would be -3, so it is held at 0 and the draw is made from [0, 1].
    At(2, 2, 7);
    Stage()->nNowEnemyId = 1;
    Draws({engine::RawForUniform(0, 0, 1)});
    Logic()->MakeEnemy();
    EXPECT_EQ(Stage()->arStageEnemyList.at(1)->nRaceId, 0);
}

TEST_F(StageRules, EnemyScalingFactor) {
    struct Case {
        int stage;
        bool balance;
        double hp, attack;
    };
    // With the balance on, HP (10 x stage) and attack (1 x stage) are multiplied by ten to the
    // power of stage / 1000 in whole numbers. Stage 2500 gives 10^2, so its attack is 250,000; 999
    // gives 10^0 and stays plain; 1000 is the first stage to gain a zero.
    const Case cases[] = {
        {2500, true, 10.0 * 2500 * 100, 2500.0 * 100},
        {2500, false, 10.0 * 2500, 2500},
        {999, true, 9990, 999},
        {1000, true, 100000, 10000},
        {7, true, 70, 7},
        // Far up the factor is still the power of ten, not ten times ten times ...
        {25000, true, 10.0 * 25000 * 1e25, 25000 * 1e25},
        {100000, true, 10.0 * 100000 * 1e100, 100000 * 1e100},
    };
    for (const Case& c : cases) {
        At(c.stage, 1, 1);
        Stage()->StageBalOk = c.balance;
        Logic()->MakeEnemy();
        // Exact equality, where EXPECT_DOUBLE_EQ would let a few units in the last place pass. A
        // factor built up by repeated multiplication could round differently at stages like 25000
        // and would show up here.
        EXPECT_EQ(Logic()->GetNowEnemyHPMax(), c.hp) << c.stage << " " << c.balance;
        EXPECT_EQ(Logic()->GetNowEnemyAttack(), c.attack) << c.stage << " " << c.balance;
        // The stand-by enemy is never scaled.
        EXPECT_DOUBLE_EQ(Stage()->nNowEnemyHPMax, 10.0 * c.stage);
    }
}

TEST_F(StageRules, DamageFloorsAtZeroAndFallsBackToTheStandByEnemy) {
    Logic()->MakeEnemy();
    Logic()->DamageEnemy(4);
    EXPECT_DOUBLE_EQ(Logic()->GetNowEnemyHPNow(), 6);
    Logic()->DamageEnemy(100);
    EXPECT_DOUBLE_EQ(Logic()->GetNowEnemyHPNow(), 0);

    // Past the end of the wave the stand-by enemy answers and takes the damage.
    Logic()->SetNextEnemy();
    // The wave holds one enemy, so a single move already leaves it. The name tells the two apart:
    // "elf0" belongs to the wave, "Elf#0" to the stand-by enemy.
    EXPECT_EQ(Logic()->GetNowEnemyName(), "Elf#0");
    EXPECT_DOUBLE_EQ(Logic()->GetNowEnemyHPNow(), 10);
    Logic()->DamageEnemy(3);
    EXPECT_DOUBLE_EQ(Stage()->nNowEnemyHP, 7);
}

TEST_F(StageRules, ClearedWaveMovesStepStageAndRace) {
    struct Case {
        int stage, step, id, race;
        bool stageUp;
        int stageAfter, stepAfter, idAfter, raceAfter;
    };
    // Clearing steps 1 to 4 only moves the step; clearing step 5 raises the stage, returns to step
    // 1 and takes the next enemy id. After id 10 the id restarts at 0 and the race changes in the
    // order elf, demon, human, elf. So stage 22, step 5, id 10, elf becomes stage 23, step 1, id
    // 0, demon.
    const Case cases[] = {
        {1, 1, 0, RACE_ELF, false, 1, 2, 0, RACE_ELF},
        {1, 5, 0, RACE_ELF, true, 2, 1, 1, RACE_ELF},
        {11, 5, 10, RACE_DEMON, true, 12, 1, 0, RACE_HUMAN},
        {22, 5, 10, RACE_ELF, true, 23, 1, 0, RACE_DEMON},
        {33, 5, 10, RACE_HUMAN, true, 34, 1, 0, RACE_ELF},
    };
    for (const Case& c : cases) {
        At(c.stage, c.step, 40);
        // The best stage starts level with the current one, so it has to rise with every stage-up
        // in the table.
        Stage()->nBestStage = c.stage;
        Stage()->nNowEnemyId = c.id;
        Stage()->nNowEnemyRace = c.race;
        Logic()->deathStreak = 3;
        EXPECT_EQ(Logic()->AfterKillEnemy(), c.stageUp) << c.stage << "/" << c.step;
        EXPECT_EQ(Stage()->nNowStage, c.stageAfter);
        EXPECT_EQ(Stage()->nBestStage, c.stageAfter);
        EXPECT_EQ(Stage()->nStateStep, c.stepAfter);
        EXPECT_EQ(Stage()->nNowEnemyId, c.idAfter);
        EXPECT_EQ(Stage()->nNowEnemyRace, c.raceAfter);
        // The total grows by one per cleared wave, whether or not the stage went up.
        EXPECT_EQ(Stage()->nTotalStep, 41);
        EXPECT_EQ(Stage()->nNowEnemyLevel, 41);
        // One kill ends the death streak, even when the stage stays the same.
        EXPECT_EQ(Logic()->deathStreak, 0);
    }
}

TEST_F(StageRules, StageUpReportsTheStage) {
    At(4, 5, 20);
    Stage()->nBestStage = 9;  // after a stage-down the best stays
    Logic()->AfterKillEnemy();
    EXPECT_EQ(Stage()->nNowStage, 5);
    EXPECT_EQ(Stage()->nBestStage, 9);
    const auto events = host_->CallsOf("LogEvent");
    ASSERT_EQ(events.size(), 1u);
    // The value sent is the stage just entered, 5, and not the best stage, which stays 9.
    EXPECT_EQ(events[0].args, (std::vector<std::string>{"MaxStage", "5"}));
}

TEST_F(StageRules, DeathCosts) {
    struct Case {
        int stage, step, streak;
        bool stageDown;
        int stageAfter, stepAfter, totalLost, streakAfter;
    };
    // A death normally returns the player to step 1 and takes the steps climbed: step 4 costs 3,
    // step 1 costs nothing. When four deaths are already counted and the stage is above 1, this
    // death lowers the stage instead, costs 5 from the total and clears the streak.
    const Case cases[] = {
        {9, 4, 2, false, 9, 1, 3, 2},
        {9, 3, 4, true, 8, 1, 5, 0},  // the fifth death in a row
        {9, 1, 3, false, 9, 1, 0, 3},
        {1, 1, 9, false, 1, 1, 0, 9},  // nothing to lose
        // There is no stage 0: at stage 1 the streak only costs the steps.
        {1, 3, 4, false, 1, 1, 2, 4},
    };
    for (const Case& c : cases) {
        At(c.stage, c.step, 50);
        Logic()->deathStreak = c.streak;
        EXPECT_EQ(Logic()->InitStageAfterDieN(), c.stageDown) << c.stage << "/" << c.step;
        EXPECT_EQ(Stage()->nNowStage, c.stageAfter);
        EXPECT_EQ(Stage()->nStateStep, c.stepAfter);
        EXPECT_EQ(Stage()->nTotalStep, 50 - c.totalLost);
        EXPECT_EQ(Stage()->nNowEnemyLevel, 50 - c.totalLost);
        // Apart from clearing the streak on a stage-down, the rule leaves it alone: 2 stays 2.
        // Adding the new death is the caller's job.
        EXPECT_EQ(Logic()->deathStreak, c.streakAfter);
    }
}

TEST_F(StageRules, FifthConsecutiveDeathLowersTheStage) {
    At(9, 3, 43);
    std::vector<bool> stageDown;
    for (int death = 1; death <= 9; ++death) {
        // The rule runs before the death is counted, so the fifth call is the first to see a
        // streak of 4. It clears the streak, the same death is then counted as 1, and four more
        // calls reach the next stage-down.
        stageDown.push_back(Logic()->InitStageAfterDieN());
        // The scene counts every death that leaves the player at step 1.
        if (Stage()->nStateStep == 1) {
            Logic()->deathStreak += 1;
        }
    }
    // The first stage-down on the fifth death, each further one after four more.
    EXPECT_EQ(stageDown,
              (std::vector<bool>{false, false, false, false, true, false, false, false, true}));
    EXPECT_EQ(Stage()->nNowStage, 7);
    // The first death falls from step 3 to 1 and costs 2, deaths at step 1 cost nothing, and the
    // two stage-downs cost 5 each. That leaves 31, which is stage 7, step 1 at five steps a stage
    // (6 x 5 + 1).
    EXPECT_EQ(Stage()->nTotalStep, 43 - 2 - 5 - 5);
}

TEST_F(StageRules, OfflineDeathOnlyReturnsToStepOne) {
    At(9, 4, 44);
    // Well past the streak that lowers a stage in InitStageAfterDieN. This variant must ignore it
    // and take only the three steps climbed, 44 to 41.
    Logic()->deathStreak = 10;
    Logic()->InitStageAfterDie();
    EXPECT_EQ(Stage()->nNowStage, 9);
    EXPECT_EQ(Stage()->nStateStep, 1);
    EXPECT_EQ(Stage()->nTotalStep, 41);
}

TEST_F(StageRules, RaceAdvantageTable) {
    struct Case {
        int attacker, defender;
        double factor;
    };
    // Human beats elf, elf beats demon and demon beats human: 1.1 with the advantage, 0.9 against
    // it, 1 between equals. In the last row the attackers 0 and 7 come out as an elf would, while
    // a defender of 0 leaves the damage unchanged.
    const Case cases[] = {
        {RACE_HUMAN, RACE_ELF, 1.1},   {RACE_HUMAN, RACE_DEMON, 0.9}, {RACE_HUMAN, RACE_HUMAN, 1},
        {RACE_ELF, RACE_DEMON, 1.1},   {RACE_ELF, RACE_HUMAN, 0.9},   {RACE_ELF, RACE_ELF, 1},
        {RACE_DEMON, RACE_HUMAN, 1.1}, {RACE_DEMON, RACE_ELF, 0.9},   {RACE_DEMON, RACE_DEMON, 1},
        {0, RACE_DEMON, 1.1},          {7, RACE_HUMAN, 0.9},          {RACE_HUMAN, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ApplyRaceAdvantage(c.attacker, c.defender, 100), 100 * c.factor)
            << c.attacker << " vs " << c.defender;
    }
}

TEST_F(StageRules, PlayerStrikeCriticalBoostAndRace) {
    GameHelper::getInstance()->GetData()->nChrType = RACE_HUMAN;
    // The strike takes its race factor from the current enemy, so the wave must exist before the
    // first roll. Human against elf gives 1.1.
    Logic()->MakeEnemy();  // an elf
    Player()->nAttack = 10;

    // The basic critical chance is 50 in a thousand, and a roll at or below it hits: 51 is plain,
    // 50 is critical. A critical multiplies the attack by 1.5, here 10 to 15.
    Rolls({51, 50});
    PlayerStrike plain = Logic()->RollPlayerStrike(false);
    EXPECT_FALSE(plain.critical);
    EXPECT_DOUBLE_EQ(plain.damage, 10 * 1.1);
    PlayerStrike critical = Logic()->RollPlayerStrike(false);
    EXPECT_TRUE(critical.critical);
    EXPECT_DOUBLE_EQ(critical.damage, 15 * 1.1);

    // A critical with the attack boost: 2.25 x the attack before the race factor.
    Stage()->bGameBuff = true;
    Rolls({1});
    EXPECT_DOUBLE_EQ(Logic()->RollPlayerStrike(false).damage, 22.5 * 1.1);

    // The critical chance grows one roll in a thousand per tenth of a point.
    OwnTreasure("MY_CRITICAL", 2.5);
    Stage()->bGameBuff = false;
    // The treasure lifts the limit to 50 + 10 x 2.5 = 75, so 75 is the last critical roll and 76
    // the first plain one.
    Rolls({75, 76});
    EXPECT_TRUE(Logic()->RollPlayerStrike(false).critical);
    EXPECT_FALSE(Logic()->RollPlayerStrike(false).critical);
}

TEST_F(StageRules, TapBonusOnlyWhileAuto) {
    // Elf against elf keeps the race factor at 1, so the damages below are plain sums on the fresh
    // attack of 1.5.
    GameHelper::getInstance()->GetData()->nChrType = RACE_ELF;
    Logic()->MakeEnemy();
    OwnTreasure("MY_TOUCH_ATK", 4);
    OwnTreasure("MY_AUTO_ATK", 1);
    Rolls({1000, 1000, 1000});  // no critical
    // Without auto the touch bonus is already in the attack; a tap adds nothing more.
    EXPECT_DOUBLE_EQ(Logic()->RollPlayerStrike(true).damage, 1.5 + 4);
    // Auto swaps the touch bonus in the attack for the auto bonus, which leaves the touch bonus
    // free to be added by a tap: 1.5 + 1 without one, 1.5 + 1 + 4 with one.
    Stage()->bGameAuto = true;
    EXPECT_DOUBLE_EQ(Logic()->RollPlayerStrike(false).damage, 1.5 + 1);
    EXPECT_DOUBLE_EQ(Logic()->RollPlayerStrike(true).damage, 1.5 + 1 + 4);
}

TEST_F(StageRules, EnemyStrikeDodgeAndRaceShowsTheFullAttack) {
    GameHelper::getInstance()->GetData()->nChrType = RACE_HUMAN;
    At(10, 1, 46);
    Logic()->MakeEnemy();  // an elf with attack 10
    Player()->nHPNow = 100;

    Rolls({1000});  // no dodge
    EnemyStrike hit = Logic()->RollEnemyStrike();
    EXPECT_FALSE(hit.dodged);
    // The number to show is the attack before the race factor, while the HP lost is after it: an
    // elf's 10 against a human is 10 x 0.9 = 9.
    EXPECT_DOUBLE_EQ(hit.shown, 10);
    EXPECT_DOUBLE_EQ(hit.damage, 9);
    // RollEnemyStrike takes the HP off the player itself; a caller that subtracted the damage
    // again would count it twice.
    EXPECT_DOUBLE_EQ(Player()->nHPNow, 91);

    OwnTreasure("MY_AVOID", 1.0000000149011612);  // level 10: trunc(10 v) = 10
    // The dodge chance is 10 in a thousand: a roll of 10 still dodges and costs nothing, while 11
    // is hit for 9.
    Rolls({10, 11});
    EXPECT_TRUE(Logic()->RollEnemyStrike().dodged);
    EXPECT_DOUBLE_EQ(Player()->nHPNow, 91);
    EXPECT_FALSE(Logic()->RollEnemyStrike().dodged);
    EXPECT_DOUBLE_EQ(Player()->nHPNow, 82);

    Player()->nHPNow = 5;
    Rolls({1000});
    EnemyStrike lethal = Logic()->RollEnemyStrike();
    EXPECT_TRUE(lethal.down);
    // A hit of 9 on 5 HP stops at 0 instead of going to -4, and sets the down flag.
    EXPECT_DOUBLE_EQ(Player()->nHPNow, 0);
}

TEST_F(StageRules, RevivalRoll) {
    Player()->nHPNow = 0;
    Rolls({1});
    EXPECT_FALSE(Logic()->RollRevival());  // no "MY_REBORN": never, even on the lowest roll
    OwnTreasure("MY_REBORN", 0.10000000149011612);
    // A value of 0.1 gives one chance in a thousand, so 2 fails and 1 succeeds. A failed roll
    // leaves HP at 0; a successful one fills it to the maximum.
    Rolls({2, 1});
    EXPECT_FALSE(Logic()->RollRevival());
    EXPECT_DOUBLE_EQ(Player()->nHPNow, 0);
    EXPECT_TRUE(Logic()->RollRevival());
    EXPECT_DOUBLE_EQ(Player()->nHPNow, Player()->nHPMax);
}

TEST_F(StageRules, SilverPot) {
    At(12, 2, 58);
    Logic()->FillSilverPot();
    EXPECT_DOUBLE_EQ(Player()->nTempGold, 360);
    // The pot waits in nTempGold. Paying returns the amount, adds it to the silver and empties the
    // pot; losing it empties the pot and leaves the silver alone.
    EXPECT_DOUBLE_EQ(Logic()->PaySilverPot(), 360);
    EXPECT_DOUBLE_EQ(Player()->nSilver, 360);
    EXPECT_DOUBLE_EQ(Player()->nTempGold, 0);
    Logic()->FillSilverPot();
    Logic()->LoseSilverPot();
    EXPECT_DOUBLE_EQ(Player()->nTempGold, 0);
    EXPECT_DOUBLE_EQ(Player()->nSilver, 360);
}

TEST_F(StageRules, ClearGemsOnNewGroundOnly) {
    struct Case {
        int stepAfterKill, maxStepForGem, totalStep, gems;
    };
    // Gems come only when the total step passes the highest step already rewarded, so 11 against
    // 10 pays and 11 against 11 does not. The pay is one gem, or two when the kill leaves the
    // player on step 1 or step 5.
    for (Case c : {Case{1, 10, 11, 2}, Case{5, 10, 11, 2}, Case{3, 10, 11, 1}, Case{3, 11, 11, 0},
                   Case{3, 20, 11, 0}}) {
        Stage()->nStateStep = c.stepAfterKill;
        Stage()->nStageMaxStepForGem = c.maxStepForGem;
        Stage()->nTotalStep = c.totalStep;
        Player()->nGem = 0;
        EXPECT_EQ(Logic()->GiveClearGems(), c.gems) << c.stepAfterKill << "/" << c.maxStepForGem;
        EXPECT_DOUBLE_EQ(Player()->nGem, c.gems);
        // The mark rises to the new total but never falls: a mark of 20 stays 20 while the player
        // climbs back through step 11.
        EXPECT_EQ(Stage()->nStageMaxStepForGem, std::max(c.maxStepForGem, c.totalStep));
    }
}

TEST_F(StageRules, WaveBonusRolls) {
    At(20, 3, 98);
    Stage()->nRecentRewardGemStep = 90;
    struct Case {
        int roll;
        MONEY_TYPE money;
        double amount;
    };
    // Only one draw is scripted, for the size of the gem bonus (1 or 2), because only one row wins
    // gems.
    Draws({engine::RawForUniform(2, 1, 2)});
    // Rolls 401 to 500 win silver, and 701 wins gems if the total step is beyond the last rewarded
    // one. The order of the rows matters: the first 701 moves that mark from 90 to 98, so the
    // second wins nothing.
    for (Case c :
         {Case{400, MONEY_SILVER, 0}, Case{401, MONEY_SILVER, 1200}, Case{500, MONEY_SILVER, 1200},
          Case{501, MONEY_SILVER, 0}, Case{700, MONEY_SILVER, 0}, Case{701, MONEY_GEM, 2},
          // the gem bonus comes once per step reached
          Case{701, MONEY_SILVER, 0}, Case{751, MONEY_SILVER, 0}}) {
        Rolls({c.roll});
        WaveBonus bonus = Logic()->RollWaveBonus();
        EXPECT_DOUBLE_EQ(bonus.amount, c.amount) << c.roll;
        // The currency means nothing when the amount is zero, so it is compared only for rows that
        // pay.
        if (c.amount > 0) {
            EXPECT_EQ(bonus.money, c.money) << c.roll;
        }
    }
    EXPECT_EQ(Stage()->nRecentRewardGemStep, 98);

    Logic()->PayWaveBonus({MONEY_SILVER, 1200});
    Logic()->PayWaveBonus({MONEY_GEM, 2});
    // Two rolls above won 1200 silver, yet only 1200 is held: RollWaveBonus credits nothing, and
    // the money arrives through PayWaveBonus.
    EXPECT_DOUBLE_EQ(Player()->nSilver, 1200);
    EXPECT_DOUBLE_EQ(Player()->nGem, 302);
}

TEST_F(StageRules, EnemyVoiceByRaceAndId) {
    struct Case {
        int race, id, roll;
        std::string voice;  // empty: silent
    };
    // A voice is heard only on rolls 251 to 300; 250 and 301 are silent. Which voice depends on
    // race and id together: id 6 is the woman for humans but the man for elves, and id 8 is the
    // reverse.
    const Case cases[] = {
        {RACE_HUMAN, 8, 251, "suffer_man01.mp3"},
        {RACE_HUMAN, 6, 300, "suffer_woman01.mp3"},
        {RACE_DEMON, 4, 260, "suffer_woman01.mp3"},
        {RACE_DEMON, 3, 260, "suffer_man01.mp3"},
        {RACE_ELF, 6, 270, "suffer_man01.mp3"},
        {RACE_ELF, 8, 270, "suffer_woman01.mp3"},
        {9, 7, 270, "suffer_man01.mp3"},
        {RACE_HUMAN, 8, 250, ""},
        {RACE_HUMAN, 8, 301, ""},
    };
    for (const Case& c : cases) {
        ClearEffects();
        // A draw of 1 selects the first variant, so the expected names all end in 01.
        Draws({engine::RawForUniform(1, 1, 10)});
        Rolls({c.roll});
        Logic()->DamageSound(c.race, c.id);
        const std::vector<std::string> played = EffectsPlayed();
        if (c.voice.empty()) {
            EXPECT_TRUE(played.empty()) << c.race << "/" << c.id;
        } else {
            EXPECT_EQ(played, std::vector<std::string>{c.voice}) << c.race << "/" << c.id;
        }
    }
}

TEST_F(StageRules, VoiceVariants) {
    // Variants split a draw from 1 to 10 at its edges: up to 3 plays the first file, 4 to 6 the
    // second, 7 to 10 the third.
    for (auto [roll, file] : {std::pair{3, "suffer_man01.mp3"}, std::pair{4, "suffer_man02.mp3"},
                              std::pair{6, "suffer_man02.mp3"}, std::pair{7, "suffer_man03.mp3"},
                              std::pair{10, "suffer_man03.mp3"}}) {
        ClearEffects();
        Draws({engine::RawForUniform(roll, 1, 10)});
        Logic()->ManDamageSound();
        EXPECT_EQ(EffectsPlayed(), std::vector<std::string>{file}) << roll;
    }
}

}  // namespace
