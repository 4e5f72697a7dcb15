#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/Enums.h"
#include "logic/BoostTypes.h"

namespace engine {
class Node;
}
class GameLogicData;
class StageEnemyItem;

// Damage after the race advantage: x 1.1 when the attacker's race beats the defender's (human
// beats elf, elf beats demon, demon beats human), x 0.9 the other way round, unchanged for equal
// races. Any attacker value other than 1 or 3 counts as elf.
double ApplyRaceAdvantage(int attackerRace, int defenderRace, double damage);

// A player strike as the rules decide it; the scene applies it (DamageEnemy) and shows it.
struct PlayerStrike {
    double damage = 0;
    bool critical = false;
};

// An enemy strike on the player, already applied to "nHPNow".
struct EnemyStrike {
    bool dodged = false;
    double shown = 0;   // the enemy's attack, shown to the player before the race factor
    double damage = 0;  // what was taken off "nHPNow"
    bool down = false;  // "nHPNow" reached 0: roll the revival
};

// The random bonus after a cleared wave that did not raise the stage.
struct WaveBonus {
    MONEY_TYPE money = MONEY_SILVER;
    double amount = 0;  // 0: no bonus
};

// The running fight of the main game and its side modes: stages, steps and waves of enemies,
// damage, kills and deaths, the combat rolls, the simulation of the time away, the hot-time
// gift, and the four timed boosts. Owns the stage record "G_D". Draws nothing itself: screens
// are reached through their ports (Ports::Play(), Ports::Boosts(), Ports::Battle()).
//
// A stage has five steps; the wave of step s holds s enemies fought one after the other.
// Clearing step 5 raises the stage; every stage moves the enemy image id on by one, and after
// id 10 the enemy race moves on (elf, demon, human, elf, ...).
class GameLogicManager {
public:
    static GameLogicManager* getInstance();

    GameLogicData* GetData();
    void ReplaceData(std::unique_ptr<GameLogicData> record);
    // Wave position and size, death streak, button flags, battle state and the scene-reload mark
    // back to their start values.
    void ResetTransient();

    // ---- stage and enemies ----
    // Rebuild the wave of the current stage and step (and the stand-by enemy).
    void MakeEnemy();
    // Fields of the wave entry at the wave position; the stand-by enemy's when there is none.
    int GetNowEnemyRaceId();
    int GetNowEnemyLevel();
    int GetNowEnemyRace();
    std::string GetNowEnemyName();
    double GetNowEnemyHPMax();
    double GetNowEnemyHPNow();
    double GetNowEnemyAttack();
    double GetNowEnemyTimeGap();
    // "demon-4.png": race word (1 human, 3 demon, other elf), "-", image id.
    std::string GetNowEnemyImageName();
    std::string GetSubEnemyImageName(int index);
    // HP - damage, not below 0.
    void DamageEnemy(double damage);
    bool IsAllEnemyClear();
    void SetNextEnemy();
    // Bookkeeping of a cleared wave; true when the stage went up.
    bool AfterKillEnemy();
    void IncreaseStage();
    // A death in live play; true when the stage went down (the fifth death in a row).
    bool InitStageAfterDieN();
    // Back to step 1 of the stage (the offline simulation's death).
    void InitStageAfterDie();

    // ---- combat rolls and live-play rewards (applied by the play scene) ----
    // Damage of a tap (`tap`: the "MY_TOUCH_ATK" bonus while the auto boost runs), a standard or
    // an auto attack against the current enemy: critical roll, attack boost, race advantage.
    PlayerStrike RollPlayerStrike(bool tap);
    // The current enemy's blow: dodge roll, race advantage, "nHPNow" lowered (not below 0).
    EnemyStrike RollEnemyStrike();
    // The player is down: true and "nHPNow" refilled when the revival roll succeeds.
    bool RollRevival();
    // The silver pot: filled to 30 x "nNowStage" with each new wave, paid on a cleared wave,
    // lost on a death. PaySilverPot returns the amount paid.
    void FillSilverPot();
    double PaySilverPot();
    void LoseSilverPot();
    // Clear gems after a cleared wave on new ground: 2 when the new step is 1 or 5, else 1.
    // Adds them to "nGem" and returns them (0 on ground already paid).
    int GiveClearGems();
    // The bonus roll after a cleared wave that did not raise the stage; PayWaveBonus adds it.
    WaveBonus RollWaveBonus();
    void PayWaveBonus(const WaveBonus& bonus);

    // ---- time away, hot time ----
    // Simulate the fights missed while away and post the rewards to the inbox; true when stage
    // progress was posted (the caller then opens the inbox on its second tab).
    bool CalReward();
    // The 20-gem gift of the 13:00-15:01 and 19:00-21:01 windows, once per window and day.
    void CheckHotTimeReward();
    // Schedule local notification 90 for the next hot time (going to the background).
    void HotTimePush();
    // Delay in seconds and text key of the next hot-time notice for `secondsSinceMidnight`.
    static int HotTimePushDelay(int secondsSinceMidnight);
    static std::string HotTimePushTextKey(int secondsSinceMidnight);

    // ---- enemy voice ----
    void DamageSound(int race, int id);
    void ManDamageSound();
    void WomanDamageSound();

    // ---- timed boosts ----
    // The boosts share one shape, one row of a table per BOOST_TYPE; the named operations below
    // are entry points into these.
    void StartBoost(BOOST_TYPE boost);
    void CheckBoostTime(BOOST_TYPE boost);      // one second of a running boost
    void CheckBoostCoolTime(BOOST_TYPE boost);  // one second of a cool-down
    bool IsBoostEnable(BOOST_TYPE boost);
    int GetBoostDuration(BOOST_TYPE boost);  // 0 for the dungeon HP boost, which has no run
    void ShowBoostBtn(BOOST_TYPE boost, engine::Node* holder);
    // The heartbeat's step: cool-down and run of each timed boost in column order, the dungeon
    // HP cool-down while a dungeon runs, then the labels.
    void AdvanceBoosts();

    void TouchGameDouble();
    void TouchGameAuto();
    void TouchGameBuff();
    void TouchDungeonHP();
    void StartGameDouble();
    void StartGameAuto();
    void StartGameBuff();
    void StartDungeonHP();
    // One second of a running boost / of a cool-down.
    void CheckGameDoubleTime();
    void CheckGameAutoTime();
    void CheckGameBuffTime();
    void CheckGameDoubleCoolTime();
    void CheckGameAutoCoolTime();
    void CheckGameBuffCoolTime();
    void CheckDungeonHPCoolTime();
    bool IsGameDoubleEnable();
    bool IsGameAutoEnable();
    bool IsGameBuffEnable();
    bool IsDungeonHPEnable();
    // Seconds a run lasts: 300 + the treasure's whole seconds (+ the shop's extension).
    int GetGameDoubleDuration();
    int GetGameAutoDuration();
    int GetGameBuffDuration();
    // Button texts; the Label forms carry the colour too.
    std::string GetGameDoubleString();
    std::string GetGameAutoString();
    std::string GetGameBuffString();
    std::string GetDungeonHPString();
    BoostLabel GetBoostLabel(BOOST_TYPE boost);
    // Refresh the labels of the buttons that exist.
    void CheckTimerString();
    // Build a button on `holder` and remember that it exists.
    void ShowGameDoubleBtn(engine::Node* holder);
    void ShowGameAutoBtn(engine::Node* holder);
    void ShowGameBuffBtn(engine::Node* holder);
    void ShowDungeonHPBtn(engine::Node* holder);

    // The timed boosts cannot be pressed and do not count while a side mode runs, except in a
    // dungeon, which has its own HP boost and lets the others run on.
    bool BoostsSuspended() const { return battleMode && !dungeonActive; }
    // Normal play waits: a side mode runs, or the reward inbox or the achievements screen shows.
    bool StageSuspended() const;

    // ---- unsaved stage state ----
    int waveSize = 0;      // entries of "arStageEnemyList"
    int wavePosition = 0;  // index of the enemy being fought
    int deathStreak = 0;   // deaths since the last cleared wave (the scene adds each death)
    // An offline simulation with kills asked for a new play scene (at once, or when a running
    // battle mode ends); the inbox of time away waits for it. The new scene clears it.
    bool sceneReloadPending = false;

    // ---- unsaved boost state: the buttons exist (their clocks only count then) ----
    std::array<bool, kBoostCount> boostBtnExists{};

    // ---- battle state of the side modes, shared with the play scene ----
    bool battleMode = false;  // a side mode runs and normal play is suspended
    bool friendMode = false;  // friend battle (true) or group battle (false)
    double myHP = 0;          // the player's HP in a side mode
    double myHPMax = 0;
    bool foeDown = false;        // the foe of the running battle has been killed
    bool dungeonActive = false;  // a dungeon runs

private:
    // A boost's label; an idle boost's name comes from `nameRead` once it holds one (read then
    // into it), or from the texts each time when it is nullptr.
    BoostLabel Label(BOOST_TYPE boost, std::string* nameRead);
    // The idle names on the buttons, read once per built button (a button is built again with
    // its column, and a language change rebuilds the play scene and so the column): the labels
    // are refreshed every second.
    std::array<std::string, kBoostCount> buttonNames_;

    GameLogicManager();
    ~GameLogicManager();
    GameLogicManager(const GameLogicManager&) = delete;
    GameLogicManager& operator=(const GameLogicManager&) = delete;

    StageEnemyItem* NowEnemy();
    bool TouchSpeedOrAttack(BOOST_TYPE boost);
    // What a timed boost changes elsewhere when its run starts or ends.
    void BoostRunChanged(BOOST_TYPE boost, bool running);

    std::unique_ptr<GameLogicData> record_;
};
