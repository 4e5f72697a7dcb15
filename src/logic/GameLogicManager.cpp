/*
 * Drives the fights on one stored stage record, which ReplaceData must install before the other
 * methods are used. MakeEnemy builds a wave, strikes hit the enemy at wavePosition, and
 * SetNextEnemy moves on until IsAllEnemyClear holds. AfterKillEnemy then advances the counters,
 * the gem and bonus methods read those advanced counters, and MakeEnemy builds the next wave from
 * them. Player HP and the silver pot live in StatManager's record, so strikes, deaths and the
 * offline simulation share them. CalReward replays the same kill and death bookkeeping for the
 * time away and posts its results to the inbox.
 */
#include "logic/GameLogicManager.h"
#include "logic/GameCounters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/QuillCommon.h"
#include "common/Saturating.h"
#include "common/Settings.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/QuestManager.h"
#include "logic/RuleText.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/StatData.h"

namespace {

// Steps of a stage; the wave of step s holds s enemies.
constexpr int kStepsPerStage = 5;
// Enemy image ids run 0..10 within a race block.
constexpr int kLastEnemyId = 10;
// The offline simulation counts one exchange of blows per 30 seconds away.
constexpr int kSecondsPerExchange = 30;
// Local notification id of the hot-time reminder.
constexpr int kHotTimePushId = 90;

using RuleText::RaceWord;

// A combat roll: uniform 1..1000 from a freshly seeded generator.
int Roll1000() {
    auto bits = engine::FreshRandom();
    return static_cast<int>(engine::UniformInt(*bits, 1, 1000));
}

// A chance v in percent reads as "a roll of at most trunc(10 v)".
int ChanceLimit(double percent) {
    // The cast drops the fraction: 2.57 percent gives a limit of 25. A chance of 0 gives 0, which
    // no roll from 1 up can meet, and 100 gives 1000, which every roll meets.
    return static_cast<int>(10 * percent);
}

double TreasureVal(const char* type) {
    return TreasureManager::getInstance()->GetTreasureVal(type);
}

int PlayerRace() {
    GameHelperData* settings = GameHelper::getInstance()->GetData();
    // Without a settings record the player fights as a human.
    return settings != nullptr ? settings->nChrType : RACE_HUMAN;
}

bool PlaySceneShowing() {
    return Ports::Play().IsInstalled();
}

}  // namespace

// Finds the two races that matter to the attacker first, then compares the defender with them. A
// blow of 100 from a human lands as about 110 on an elf and about 90 on a demon.
double ApplyRaceAdvantage(int attackerRace, int defenderRace, double damage) {
    int beats;     // the race the attacker beats
    int beatenBy;  // the race that beats the attacker
    if (attackerRace == RACE_HUMAN) {
        beats = RACE_ELF;
        beatenBy = RACE_DEMON;
    } else if (attackerRace == RACE_DEMON) {
        beats = RACE_HUMAN;
        beatenBy = RACE_ELF;
    } else {
        beats = RACE_DEMON;
        beatenBy = RACE_HUMAN;
    }
    if (defenderRace == beats) {
        return damage * 1.1;
    }
    if (defenderRace == beatenBy) {
        return damage * 0.9;
    }
    // Reached for equal races, and also for a defender value that is none of the three races.
    return damage;
}

GameLogicManager* GameLogicManager::getInstance() {
    // Created on first use and never deleted, so the record it owns is not torn down with the
    // static objects at program exit.
    static GameLogicManager* instance = new GameLogicManager();
    return instance;
}

// Both are defined here, not in the header, because the unique_ptr member needs the full
// GameLogicData type to delete it and the header only declares that class.
GameLogicManager::GameLogicManager() = default;
GameLogicManager::~GameLogicManager() = default;

// Null until ReplaceData has stored a record. The manager keeps ownership.
GameLogicData* GameLogicManager::GetData() {
    return record_.get();
}

void GameLogicManager::ReplaceData(std::unique_ptr<GameLogicData> record) {
    // Destroys the previous record, so pointers taken earlier from GetData or NowEnemy must not be
    // used afterwards. The wave position and size are left as they were.
    record_ = std::move(record);
}

// The stored record is not touched. Until MakeEnemy sets waveSize again, IsAllEnemyClear answers
// false, since position 0 is not equal to -1.
void GameLogicManager::ResetTransient() {
    waveSize = 0;
    wavePosition = 0;
    deathStreak = 0;
    sceneReloadPending = false;
    boostBtnExists.fill(false);
    battleMode = false;
    friendMode = false;
    myHP = 0;
    myHPMax = 0;
    foeDown = false;
    dungeonActive = false;
}

// ---- stage and enemies ----

void GameLogicManager::MakeEnemy() {
    GameLogicData* d = record_.get();
    // A step outside 1..5, stored by a damaged or edited save, would draw a wave of billions of
    // enemies (the game stalls) or of none: it is brought into the stage's range first.
    d->nStateStep = std::clamp(d->nStateStep, 1, kStepsPerStage);
    const int stage = d->nNowStage;
    const int count = d->nStateStep;
    // List, size and position change together: a position left over from the old wave would point
    // at the wrong enemy or past the end.
    d->arStageEnemyList.clear();
    waveSize = count;
    wavePosition = 0;

    // From stage 1000 on, every thousand stages multiply the enemies tenfold. The factor is taken
    // as a power of ten: multiplying by 10 step by step drifts away from 10^n once n passes 22.
    const double factor = d->StageBalOk ? std::pow(10.0, stage / 1000) : 1.0;
    for (int i = 0; i < count; ++i) {
        auto enemy = std::make_shared<StageEnemyItem>();
        // The first enemy has the current image id, the others draw one from at most 4 below it up
        // to it. Id 10 draws from 6 to 10; id 2 draws from 0 to 2, because the lower end stops at
        // 0.
        enemy->nRaceId =
            i == 0 ? d->nNowEnemyId
                   : QuillCommon::GetRandom(std::max(0, SaturatingSubtract(d->nNowEnemyId, 4)),
                                            d->nNowEnemyId);
        enemy->nRaceType = d->nNowEnemyRace;
        const std::string key = RaceWord(d->nNowEnemyRace) + std::to_string(enemy->nRaceId);
        enemy->nName = RuleText::Local(key, key);
        enemy->nLevel = stage;
        // With StageBalOk set, stage 2500 has 2500 / 1000 = 2 in whole numbers, so the factor is
        // 100: HP 2,500,000 and attack 250,000. HP stays ten times the attack at every stage.
        enemy->nHPMax = 10.0 * stage * factor;
        enemy->nHP = enemy->nHPMax;
        enemy->nAttack = stage * factor;
        enemy->nAtkTimeGap = 1.0;
        d->arStageEnemyList.push_back(std::move(enemy));
    }

    const int race = d->nNowEnemyRace;
    d->nNowEnemyName = std::string(race == RACE_HUMAN   ? "Human"
                                   : race == RACE_DEMON ? "Demon"
                                                        : "Elf") +
                       "#" + std::to_string(d->nNowEnemyId);
    // The stand-by enemy is stored in the record itself. Its HP leaves out the thousand-stage
    // factor and its attack follows nTotalStep, so its values can differ from those of the wave
    // entries.
    d->nNowEnemyHPMax = 10.0 * stage;
    d->nNowEnemyHP = d->nNowEnemyHPMax;
    d->nNowEnemyAttack = d->nTotalStep;
    d->nNowEnemyTimeGap = 1.0;
}

// Null when the wave is empty or the position has passed its end; the getters and DamageEnemy then
// turn to the stand-by enemy. The list owns the entry, and the next MakeEnemy clears that list.
StageEnemyItem* GameLogicManager::NowEnemy() {
    const auto& list = record_->arStageEnemyList;
    if (wavePosition < 0 || static_cast<size_t>(wavePosition) >= list.size()) {
        return nullptr;
    }
    return list[static_cast<size_t>(wavePosition)].get();
}

int GameLogicManager::GetNowEnemyRaceId() {
    const StageEnemyItem* e = NowEnemy();
    return e != nullptr ? e->nRaceId : record_->nNowEnemyId;
}

int GameLogicManager::GetNowEnemyLevel() {
    const StageEnemyItem* e = NowEnemy();
    return e != nullptr ? e->nLevel : record_->nNowEnemyLevel;
}

int GameLogicManager::GetNowEnemyRace() {
    const StageEnemyItem* e = NowEnemy();
    return e != nullptr ? e->nRaceType : record_->nNowEnemyRace;
}

std::string GameLogicManager::GetNowEnemyName() {
    const StageEnemyItem* e = NowEnemy();
    return e != nullptr ? e->nName : record_->nNowEnemyName;
}

double GameLogicManager::GetNowEnemyHPMax() {
    const StageEnemyItem* e = NowEnemy();
    return e != nullptr ? e->nHPMax : record_->nNowEnemyHPMax;
}

double GameLogicManager::GetNowEnemyHPNow() {
    const StageEnemyItem* e = NowEnemy();
    return e != nullptr ? e->nHP : record_->nNowEnemyHP;
}

double GameLogicManager::GetNowEnemyAttack() {
    const StageEnemyItem* e = NowEnemy();
    return e != nullptr ? e->nAttack : record_->nNowEnemyAttack;
}

double GameLogicManager::GetNowEnemyTimeGap() {
    const StageEnemyItem* e = NowEnemy();
    return e != nullptr ? e->nAtkTimeGap : record_->nNowEnemyTimeGap;
}

std::string GameLogicManager::GetNowEnemyImageName() {
    return RuleText::EnemyImageName(GetNowEnemyRace(), GetNowEnemyRaceId());
}

// The index counts from 0 within the wave, where 0 is its first enemy. An index without an entry
// gives the image of the current enemy.
std::string GameLogicManager::GetSubEnemyImageName(int index) {
    const auto& list = record_->arStageEnemyList;
    if (index < 0 || static_cast<size_t>(index) >= list.size() || !list[index]) {
        return GetNowEnemyImageName();
    }
    const StageEnemyItem& e = *list[static_cast<size_t>(index)];
    return RuleText::EnemyImageName(e.nRaceType, e.nRaceId);
}

void GameLogicManager::DamageEnemy(double damage) {
    StageEnemyItem* e = NowEnemy();
    // A reference, so the new HP is written back to whichever enemy was picked, the wave entry or
    // the stand-by one.
    double& hp = e != nullptr ? e->nHP : record_->nNowEnemyHP;
    const double left = hp - damage;
    hp = left > 0 ? left : 0;
}

// Tells whether the position is on the last enemy, without looking at its HP. It has to be asked
// after that enemy falls and before SetNextEnemy: in a wave of 3 it is true only at position 2.
bool GameLogicManager::IsAllEnemyClear() {
    return wavePosition == waveSize - 1;
}

void GameLogicManager::SetNextEnemy() {
    wavePosition += 1;
}

// Clearing step 3 leads to step 4 of the same stage. Clearing step 5 gives 6, which is past the
// end, so the stage goes up and the step returns to 1.
bool GameLogicManager::AfterKillEnemy() {
    GameLogicData* d = record_.get();
    deathStreak = 0;
    d->nStateStep = SaturatingAdd(d->nStateStep, 1);
    bool stageUp = false;
    if (d->nStateStep > kStepsPerStage) {
        IncreaseStage();
        d->nStateStep = 1;
        stageUp = true;
    }
    d->nTotalStep = SaturatingAdd(d->nTotalStep, 1);
    // The enemy's looks change only with the stage. After id 10 the id returns to 0 and the race
    // moves on, and the race after the demon is the human again.
    if (stageUp) {
        d->nNowEnemyId = SaturatingAdd(d->nNowEnemyId, 1);
        if (d->nNowEnemyId > kLastEnemyId) {
            d->nNowEnemyId = 0;
            d->nNowEnemyRace = SaturatingAdd(d->nNowEnemyRace, 1);
            if (d->nNowEnemyRace > RACE_DEMON) {
                d->nNowEnemyRace = RACE_HUMAN;
            }
        }
    }
    d->nNowEnemyLevel = SaturatingAdd(d->nNowEnemyLevel, 1);
    return stageUp;
}

void GameLogicManager::IncreaseStage() {
    GameLogicData* d = record_.get();
    d->nNowStage = SaturatingAdd(d->nNowStage, 1);
    // The current stage can fall after repeated deaths, so the best one is kept apart and never
    // lowered here.
    d->nBestStage = std::max(d->nBestStage, d->nNowStage);
    const std::string stage = std::to_string(d->nNowStage);
    QuestManager::getInstance()->ClearAchieve(QUEST_STAGE, d->nNowStage);
    QuillCommon::getInstance()->LogEvent("MaxStage", stage);
    GameHelper::getInstance()->RecordScore(Settings::getInstance().Get("leaderboard_stage"), stage);
}

bool GameLogicManager::InitStageAfterDieN() {
    GameLogicData* d = record_.get();
    // At the very first step there is nothing to take back, and the record and the streak stay as
    // they are.
    if (d->nNowStage == 1 && d->nStateStep == 1) {
        return false;
    }
    // The fifth death in a row costs a stage, but there is no stage below the first: there the
    // streak only sends the player back to step 1, as an ordinary death does.
    if (deathStreak > 3 && d->nNowStage > 1) {
        d->nStateStep = 1;
        // Stored counters far below zero stay at the bottom of their range.
        d->nNowEnemyLevel = SaturatingSubtract(d->nNowEnemyLevel, 5);
        d->nTotalStep = SaturatingSubtract(d->nTotalStep, 5);
        d->nNowStage -= 1;
        deathStreak = 0;
        return true;
    }
    InitStageAfterDie();
    return false;
}

void GameLogicManager::InitStageAfterDie() {
    GameLogicData* d = record_.get();
    if (d->nStateStep > 1) {
        // Total step and enemy level go back by the steps lost in this stage: a death on step 4
        // takes 3 off both, so a total of 14 becomes 11. On step 1 nothing changes.
        const int back = d->nStateStep - 1;
        d->nStateStep = 1;
        d->nNowEnemyLevel = SaturatingSubtract(d->nNowEnemyLevel, back);
        d->nTotalStep = SaturatingSubtract(d->nTotalStep, back);
    }
}

// ---- combat rolls and live-play rewards ----

PlayerStrike GameLogicManager::RollPlayerStrike(bool tap) {
    PlayerStrike strike;
    double attack = StatManager::getInstance()->GetAttack();
    if (tap && record_->bGameAuto) {
        attack += TreasureVal("MY_TOUCH_ATK");
    }
    // The 50 is a base chance of 5 percent on top of the treasure: a treasure value of 2.5 gives a
    // limit of 25 + 50 = 75, or 7.5 percent.
    strike.critical = Roll1000() <= ChanceLimit(TreasureVal("MY_CRITICAL")) + 50;
    if (strike.critical) {
        attack *= 1.5;
    }
    if (record_->bGameBuff) {
        // Stacks with the critical hit: both together make 1.5 x 1.5 = 2.25 times the attack.
        attack *= 1.5;
    }
    strike.damage = ApplyRaceAdvantage(PlayerRace(), GetNowEnemyRace(), attack);
    return strike;
}

EnemyStrike GameLogicManager::RollEnemyStrike() {
    EnemyStrike strike;
    // Set before the dodge roll, so a dodged strike still carries the number to show, while its
    // damage stays 0.
    strike.shown = GetNowEnemyAttack();
    if (Roll1000() <= ChanceLimit(TreasureVal("MY_AVOID"))) {
        strike.dodged = true;
        return strike;
    }
    StatData* stats = StatManager::getInstance()->GetData();
    strike.damage = ApplyRaceAdvantage(GetNowEnemyRace(), PlayerRace(), strike.shown);
    // HP stops at 0, but strike.damage keeps the full blow: 5 damage against 3 HP leaves 0 HP and
    // reports 5.
    const double left = stats->nHPNow - strike.damage;
    stats->nHPNow = left > 0 ? left : 0;
    strike.down = stats->nHPNow <= 0;
    return strike;
}

bool GameLogicManager::RollRevival() {
    if (Roll1000() > ChanceLimit(TreasureVal("MY_REBORN"))) {
        return false;
    }
    StatData* stats = StatManager::getInstance()->GetData();
    stats->nHPNow = stats->nHPMax;
    return true;
}

void GameLogicManager::FillSilverPot() {
    // Overwrites the pot instead of adding to it, so an amount not yet paid is replaced.
    StatManager::getInstance()->GetData()->nTempGold = 30.0 * record_->nNowStage;
}

double GameLogicManager::PaySilverPot() {
    StatData* stats = StatManager::getInstance()->GetData();
    const double paid = stats->nTempGold;
    Purse::Add(MONEY_SILVER, paid);
    // Emptied once paid, so a second call pays 0 until the pot is filled again.
    stats->nTempGold = 0;
    return paid;
}

void GameLogicManager::LoseSilverPot() {
    StatManager::getInstance()->GetData()->nTempGold = 0;
}

int GameLogicManager::GiveClearGems() {
    GameLogicData* d = record_.get();
    // Deaths lower nTotalStep, so climbing back over steps already paid gives nothing until the
    // old maximum is passed.
    if (d->nStageMaxStepForGem >= d->nTotalStep) {
        return 0;
    }
    // AfterKillEnemy must have run before, since the step read here is the new one: clearing step
    // 4 leads to step 5 and gives 2, clearing step 2 leads to step 3 and gives 1.
    const int gems = d->nStateStep == 1 || d->nStateStep == kStepsPerStage ? 2 : 1;
    Purse::Add(MONEY_GEM, gems);
    d->nStageMaxStepForGem = d->nTotalStep;
    return gems;
}

WaveBonus GameLogicManager::RollWaveBonus() {
    GameLogicData* d = record_.get();
    WaveBonus bonus;
    const int roll = Roll1000();
    // 100 of the 1000 values give silver, a 10 percent chance. The gem band below holds 50 values,
    // 5 percent, and pays only on a total step beyond the last one that gave gems.
    if (roll >= 401 && roll <= 500) {
        bonus.money = MONEY_SILVER;
        bonus.amount = 60.0 * d->nNowStage;
    } else if (roll >= 701 && roll <= 750 && d->nRecentRewardGemStep < d->nTotalStep) {
        // Marked at the roll, not at the payment, so the same total step cannot win gems twice.
        d->nRecentRewardGemStep = d->nTotalStep;
        bonus.money = MONEY_GEM;
        bonus.amount = QuillCommon::GetRandom(1, 2);
    }
    return bonus;
}

void GameLogicManager::PayWaveBonus(const WaveBonus& bonus) {
    Purse::Add(bonus.money == MONEY_GEM ? MONEY_GEM : MONEY_SILVER, bonus.amount);
}

// ---- time away ----

bool GameLogicManager::CalReward() {
    GameHelper* helper = GameHelper::getInstance();
    // An earlier result still waits to be shown: it stays the answer, and the new time away is
    // not simulated on top of it.
    if (helper->bOfflineReward) {
        return true;
    }
    GameLogicData* d = record_.get();
    StatManager* statManager = StatManager::getInstance();
    StatData* stats = statManager->GetData();
    CoolTimeManager* clock = CoolTimeManager::getInstance();

    const int seconds = clock->GetOutTimeSec();
    engine::Log("SEC %d", seconds);
    // Whole exchanges only: 95 seconds away count as 3, and the remaining 5 seconds are dropped.
    const int exchanges = seconds / kSecondsPerExchange;
    engine::Log("nCnt %d", exchanges);

    // Taken once before the loop, so experience gained during the simulation does not change these
    // blows. Friends add a quarter of their total attack.
    const double attack =
        statManager->GetAttack() + 0.25 * SkillManager::getInstance()->GetFriendTotalAttack();
    double hp = stats->nHPMax;
    double sum = 0;
    int gems = 0;
    bool killed = false;

    int used = 0;
    while (used < exchanges) {
        // One enemy per step, without the scaling factor of live play.
        double enemyHP = 10.0 * d->nNowStage;
        const double enemyAttack = d->nNowStage;
        while (used < exchanges) {
            // Booking a kill uses up an exchange of its own. With attack 6 against the 10 HP of
            // stage 1, two exchanges bring the enemy to -2 and the third books the kill; if the
            // time ends before that, the kill does not count.
            if (enemyHP <= 0) {
                // Added before AfterKillEnemy, so the silver follows the stage the enemy was
                // beaten on. The pot grows over the steps, is banked in the sum only when the
                // stage goes up, and is lost on a death.
                stats->nTempGold += 30.0 * d->nNowStage;
                if (AfterKillEnemy()) {
                    sum += stats->nTempGold;
                    stats->nTempGold = 0;
                    if (d->nStageMaxStepForGem < d->nTotalStep) {
                        // The same total as in live play, where the five clears of a stage pay 1,
                        // 1, 1, 2 and 2 gems.
                        gems += 7;
                        d->nStageMaxStepForGem = d->nTotalStep;
                    }
                }
                statManager->ChangeExp(2);
                killed = true;
                ++used;
                break;
            }
            hp -= enemyAttack;
            enemyHP -= attack;
            ++used;
            // Checked before the enemy's HP is looked at again, so when both fall in the same
            // exchange the player's death counts and the kill does not. HP carries over from enemy
            // to enemy and is refilled only here.
            if (hp <= 0) {
                InitStageAfterDie();
                stats->nTempGold = 0;
                hp = stats->nHPMax;
                break;
            }
        }
    }

    // This gold depends on the time away and the treasure alone, so it is posted even when no
    // stage was finished and the method returns false.
    const double income = TreasureVal("NOT_GAME_GOLD") * clock->GetOutTime();
    ShopManager* shop = ShopManager::getInstance();
    if (income > 0) {
        shop->InsertRewardList(GIFT_NOT_GAME, MONEY_GOLD, income,
                               RuleText::Local("treasure9", "treasure9"));
    }

    if (PlaySceneShowing() && killed) {
        // The inbox waits for the new play scene: opened on this one, it would go with it.
        sceneReloadPending = true;
        // While a side mode runs only the mark is set, so the running battle is not cut off.
        if (!battleMode) {
            Ports::Play().Get().Restart();
        }
    }

    // The sum grows only when a stage is finished. Kills short of that leave their silver in
    // nTempGold and post nothing here.
    if (sum == 0) {
        return false;
    }
    const std::string text =
        RuleText::FormatInt(RuleText::Local("reward_stage", "reward_stage"), d->nNowStage);
    shop->InsertRewardList(GIFT_AD, MONEY_SILVER, sum, text);
    if (gems > 0) {
        shop->InsertRewardList(GIFT_AD, MONEY_GEM, gems, text);
    }
    return true;
}

// ---- hot time ----

void GameLogicManager::CheckHotTimeReward() {
    const std::tm now = engine::WallClock::LocalNow();
    const int h = now.tm_hour;
    const int m = now.tm_min;
    // The minute test lets the window run through 15:01 and ends it at 15:02; the evening window
    // ends the same way at 21:02.
    const bool afternoon = h >= 13 && h <= 15 && !(h == 15 && m > 1);
    const bool evening = h >= 19 && h <= 21 && !(h == 21 && m > 1);
    bool* taken = afternoon ? &record_->reward13 : evening ? &record_->reward19 : nullptr;
    // When offline the method leaves before the flag is set, so the gift can still be given later
    // in the same window.
    if (taken == nullptr || *taken || !GameHelper::getInstance()->bOnline) {
        return;
    }
    ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GEM, 20,
                                                 RuleText::Local("hot_reward", "hot_reward"));
    Ports::Play().Get().ShowRewardList(3);
    *taken = true;
}

// The result is at least 1 for any second of a day. At 14:00, s is 50400 and the delay 18000, five
// hours; at 20:00, s is 72000 and the delay 61200, seventeen hours.
int GameLogicManager::HotTimePushDelay(int s) {
    const int hour = s / 3600;
    if (hour >= 13 && hour <= 18) {
        return 68400 - s;  // 19:00 today
    }
    if (hour >= 19) {
        return 133200 - s;  // 13:00 tomorrow
    }
    return 46800 - s;  // 13:00 today
}

std::string GameLogicManager::HotTimePushTextKey(int s) {
    const int hour = s / 3600;
    // These hours must match the 19:00 case of HotTimePushDelay, or the notice would name the
    // wrong window.
    return hour >= 13 && hour <= 18 ? "hot_time19" : "hot_time13";
}

void GameLogicManager::HotTimePush() {
    const std::tm now = engine::WallClock::LocalNow();
    // The time is read once and used for both key and delay, so they cannot fall on different
    // sides of an hour change.
    const int s = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec;
    const std::string key = HotTimePushTextKey(s);
    QuillCommon::getInstance()->SetLocalPush(HotTimePushDelay(s), RuleText::Local(key, key),
                                             kHotTimePushId);
}

// ---- enemy voice ----

void GameLogicManager::DamageSound(int race, int id) {
    const int roll = Roll1000();
    // Only rolls 251 to 300 go on, so about one call in twenty makes a sound.
    if (roll < 251 || roll > 300) {
        return;
    }
    // The image id decides the voice, with a separate id list for each race; an unknown race uses
    // the elf list.
    bool male;
    if (race == RACE_HUMAN) {
        male = id >= 7 && id <= 9;
    } else if (race == RACE_DEMON) {
        male = !(id == 2 || (id >= 4 && id <= 7));
    } else {
        male = id == 6 || id == 7;
    }
    if (male) {
        ManDamageSound();
    } else {
        WomanDamageSound();
    }
}

namespace {
const char* VoiceVariant() {
    const int roll = QuillCommon::GetRandom(1, 10);
    // Rolls 1 to 3 pick the first recording, 4 to 6 the second, and the rest the third, which has
    // the widest band.
    return roll <= 3 ? "01" : roll <= 6 ? "02" : "03";
}
}  // namespace

void GameLogicManager::ManDamageSound() {
    QuillCommon::getInstance()->PlayEffect(std::string("suffer_man") + VoiceVariant() + ".mp3");
}

void GameLogicManager::WomanDamageSound() {
    QuillCommon::getInstance()->PlayEffect(std::string("suffer_woman") + VoiceVariant() + ".mp3");
}

bool GameLogicManager::StageSuspended() const {
    // An installed port counts as its screen being open.
    return battleMode || Ports::RewardList().IsInstalled() || Ports::Achievements().IsInstalled();
}
