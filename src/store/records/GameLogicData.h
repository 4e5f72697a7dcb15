#pragma once

#include <memory>
#include <string>

#include "store/ItemList.h"
#include "store/StoredRecord.h"

// One enemy of the current stage's wave.
class StageEnemyItem {
public:
    int nRaceId = 0;    // enemy image id
    int nRaceType = 0;  // RACE_TYPE
    int nLevel = 0;
    std::string nName;
    double nHPMax = 0;
    double nHP = 0;
    double nAttack = 0;
    double nAtkTimeGap = 0;  // seconds between attacks
};

// The running fight and the side modes (store key "G_D", owned by GameLogicManager): stage
// counters, the current wave and enemy, the timed boosts, the race gods, the daily allowances and
// the hot-time and dungeon flags. 87 members.
class GameLogicData : public StoredRecord {
public:
    static constexpr const char* KEY = "G_D";
    explicit GameLogicData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    // Stage and current enemy.
    int nNowStage = 1;
    int nBestStage = 1;
    int nStateStep = 1;
    int nTotalStep = 1;
    int nRecentRewardGemStep = 1;
    int nStageMaxStepForGem = 1;
    ItemList<StageEnemyItem> arStageEnemyList;
    int nNowEnemyId = 0;
    int nNowEnemyRace = 2;
    int nNowEnemyLevel = 1;
    std::string nNowEnemyName;
    double nNowEnemyHPMax = 200;
    double nNowEnemyHP = 200;
    double nNowEnemyAttack = 5;
    double nNowEnemyTimeGap = 3;

    // Timed boosts: seconds in the current run, seconds in the cool-down, cooling, running.
    int nDoubleTime = 0;
    int nDoubleCoolTime = 60;
    bool bEnableGameDouble = false;
    bool bGameDouble = false;
    int nAutoTime = 0;
    int nAutoCoolTime = 60;
    bool bEnableGameAuto = false;
    bool bGameAuto = false;
    int nBuffTime = 0;
    int nBuffCoolTime = 60;
    bool bEnableGameBuff = false;
    bool bGameBuff = false;
    bool bEnableDungeonHP = false;
    int nDungeonHpCoolTime = 0;
    int nTouch = 0;
    int Speed48 = 0;
    int Buff48 = 0;

    // Race war: battles started and kills per god (human, demon, elf), then the three gods.
    int nH = 0;
    int nD = 0;
    int nE = 0;
    int nH_A = 0;
    int nD_A = 0;
    int nE_A = 0;
    int nHGodLevel = 1;
    double nHGodHPMax = 9960;
    double nHGodHP = 9960;
    double nHGodAttack = 249;
    double nHGodTimeGap = 2;
    int nHGodChrLevel = 1;
    int nHGodGrade = 7;
    int nHRaceId = 10;
    int nHReborn = 0;
    int nDGodLevel = 1;
    double nDGodHPMax = 9960;
    double nDGodHP = 9960;
    double nDGodAttack = 249;
    double nDGodTimeGap = 2;
    int nDGodChrLevel = 1;
    int nDGodGrade = 7;
    int nDRaceId = 10;
    int nDReborn = 0;
    int nEGodLevel = 1;
    double nEGodHPMax = 9960;
    double nEGodHP = 9960;
    double nEGodAttack = 249;
    double nEGodTimeGap = 2;
    int nEGodChrLevel = 1;
    int nEGodGrade = 7;
    int nERaceId = 10;
    int nEReborn = 0;
    int nWarId = 0;
    int nInLastWarId = 0;

    // Daily allowances and flags.
    int nPvPCnt = 5;
    int nPvPCntF = 5;
    bool reward13 = false;
    bool reward19 = false;
    bool DungeonF = false;
    bool Lv1D_Clear = false;
    bool Lv2D_Clear = false;
    bool Lv3D_Clear = false;
    bool Lv4D_Clear = false;
    bool Lv5D_Clear = false;
    bool Lv6D_Clear = false;
    bool Lv7D_Clear = false;
    int Lv1_Try = 0;
    int Lv2_Try = 0;
    int Lv3_Try = 0;
    int Lv4_Try = 0;
    int Lv5_Try = 0;
    int Lv6_Try = 0;
    int Lv7_Try = 0;
    bool StageBalOk = true;

    static std::shared_ptr<ValueArray> ArrayToDicForStageEnemyItem(
        const ItemList<StageEnemyItem>& list);
    static ItemList<StageEnemyItem> DicToArrayForStageEnemyItem(const ValueArray* array);

    // Older saves: a negative "nPvPCntF" becomes 10; a missing "nDungeonHpCoolTime" (read as -1)
    // becomes 0 with "bEnableDungeonHP" true. Run by LoadData; running it again changes nothing.
    void RepairOlderSave();

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
    void AfterLoad() override { RepairOlderSave(); }
};
