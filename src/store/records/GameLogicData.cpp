/*
 * Saves and restores the running fight, the race gods, the timed boosts and the daily allowances.
 * Two tables do the work: one describes a single enemy of the wave, the other the whole record,
 * and the second uses the first for its enemy list. Reset, load and save all pass through the
 * record's table, so they cover the same members. After a load, RepairOlderSave turns values that
 * mark an older save into usable ones.
 */
#include "store/records/GameLogicData.h"

#include "store/RecordFields.h"

namespace {

// Shared by the enemy list inside the record and by the two static converters below, so an enemy
// has the same saved form on either path.
const FieldTable<StageEnemyItem>& ItemFields() {
    static const FieldTable<StageEnemyItem> table{
        {"nRaceId", &StageEnemyItem::nRaceId}, {"nRaceType", &StageEnemyItem::nRaceType},
        {"nLevel", &StageEnemyItem::nLevel},   {"nName", &StageEnemyItem::nName},
        {"nHPMax", &StageEnemyItem::nHPMax},   {"nHP", &StageEnemyItem::nHP},
        {"nAttack", &StageEnemyItem::nAttack}, {"nAtkTimeGap", &StageEnemyItem::nAtkTimeGap},
    };
    return table;
}

using G = GameLogicData;

// The quoted names are the keys of the saved form. Renaming a C++ member is harmless as long as
// its string stays, but a changed string no longer finds the value that existing saves hold under
// the old one.
const FieldTable<G>& Fields() {
    static const FieldTable<G> table{
        {"nNowStage", &G::nNowStage},
        {"nBestStage", &G::nBestStage},
        {"nStateStep", &G::nStateStep},
        {"nTotalStep", &G::nTotalStep},
        {"nRecentRewardGemStep", &G::nRecentRewardGemStep},
        {"nStageMaxStepForGem", &G::nStageMaxStepForGem},
        {"arStageEnemyList", ListOf(&G::arStageEnemyList, &ItemFields)},
        {"nNowEnemyId", &G::nNowEnemyId},
        {"nNowEnemyRace", &G::nNowEnemyRace},
        {"nNowEnemyLevel", &G::nNowEnemyLevel},
        {"nNowEnemyName", &G::nNowEnemyName},
        {"nNowEnemyHPMax", &G::nNowEnemyHPMax},
        {"nNowEnemyHP", &G::nNowEnemyHP},
        {"nNowEnemyAttack", &G::nNowEnemyAttack},
        {"nNowEnemyTimeGap", &G::nNowEnemyTimeGap},
        {"nDoubleTime", &G::nDoubleTime},
        {"nDoubleCoolTime", &G::nDoubleCoolTime},
        {"bEnableGameDouble", &G::bEnableGameDouble},
        {"bGameDouble", &G::bGameDouble},
        {"nAutoTime", &G::nAutoTime},
        {"nAutoCoolTime", &G::nAutoCoolTime},
        {"bEnableGameAuto", &G::bEnableGameAuto},
        {"bGameAuto", &G::bGameAuto},
        {"nBuffTime", &G::nBuffTime},
        {"nBuffCoolTime", &G::nBuffCoolTime},
        {"bEnableGameBuff", &G::bEnableGameBuff},
        {"bGameBuff", &G::bGameBuff},
        {"bEnableDungeonHP", &G::bEnableDungeonHP},
        {"nDungeonHpCoolTime", &G::nDungeonHpCoolTime},
        {"nTouch", &G::nTouch},
        {"Speed48", &G::Speed48},
        {"Buff48", &G::Buff48},
        {"nH", &G::nH},
        {"nD", &G::nD},
        {"nE", &G::nE},
        {"nH_A", &G::nH_A},
        {"nD_A", &G::nD_A},
        {"nE_A", &G::nE_A},
        {"nHGodLevel", &G::nHGodLevel},
        {"nHGodHPMax", &G::nHGodHPMax},
        {"nHGodHP", &G::nHGodHP},
        {"nHGodAttack", &G::nHGodAttack},
        {"nHGodTimeGap", &G::nHGodTimeGap},
        {"nHGodChrLevel", &G::nHGodChrLevel},
        {"nHGodGrade", &G::nHGodGrade},
        {"nHRaceId", &G::nHRaceId},
        {"nHReborn", &G::nHReborn},
        {"nDGodLevel", &G::nDGodLevel},
        {"nDGodHPMax", &G::nDGodHPMax},
        {"nDGodHP", &G::nDGodHP},
        {"nDGodAttack", &G::nDGodAttack},
        {"nDGodTimeGap", &G::nDGodTimeGap},
        {"nDGodChrLevel", &G::nDGodChrLevel},
        {"nDGodGrade", &G::nDGodGrade},
        {"nDRaceId", &G::nDRaceId},
        {"nDReborn", &G::nDReborn},
        {"nEGodLevel", &G::nEGodLevel},
        {"nEGodHPMax", &G::nEGodHPMax},
        {"nEGodHP", &G::nEGodHP},
        {"nEGodAttack", &G::nEGodAttack},
        {"nEGodTimeGap", &G::nEGodTimeGap},
        {"nEGodChrLevel", &G::nEGodChrLevel},
        {"nEGodGrade", &G::nEGodGrade},
        {"nERaceId", &G::nERaceId},
        {"nEReborn", &G::nEReborn},
        {"nWarId", &G::nWarId},
        {"nInLastWarId", &G::nInLastWarId},
        {"nPvPCnt", &G::nPvPCnt},
        {"nPvPCntF", &G::nPvPCntF},
        {"reward13", &G::reward13},
        {"reward19", &G::reward19},
        {"DungeonF", &G::DungeonF},
        {"Lv1D_Clear", &G::Lv1D_Clear},
        {"Lv2D_Clear", &G::Lv2D_Clear},
        {"Lv3D_Clear", &G::Lv3D_Clear},
        {"Lv4D_Clear", &G::Lv4D_Clear},
        {"Lv5D_Clear", &G::Lv5D_Clear},
        {"Lv6D_Clear", &G::Lv6D_Clear},
        {"Lv7D_Clear", &G::Lv7D_Clear},
        {"Lv1_Try", &G::Lv1_Try},
        {"Lv2_Try", &G::Lv2_Try},
        {"Lv3_Try", &G::Lv3_Try},
        {"Lv4_Try", &G::Lv4_Try},
        {"Lv5_Try", &G::Lv5_Try},
        {"Lv6_Try", &G::Lv6_Try},
        {"Lv7_Try", &G::Lv7_Try},
        {"StageBalOk", &G::StageBalOk},
    };
    return table;
}

}  // namespace

std::shared_ptr<ValueArray> GameLogicData::ArrayToDicForStageEnemyItem(
    const ItemList<StageEnemyItem>& list) {
    return ItemsToArray(list, ItemFields());
}

ItemList<StageEnemyItem> GameLogicData::DicToArrayForStageEnemyItem(const ValueArray* array) {
    return ArrayToItems(array, ItemFields());
}

// Works on values already read, so it must follow ReadFields; AfterLoad calls it. Each repair
// replaces the value that triggered it, which is why a second run finds nothing to do.
void GameLogicData::RepairOlderSave() {
    // A negative count marks a save without a usable value: -1 becomes 10, while 0 is a real,
    // used-up count and stays 0. The 10 differs from the 5 that a new record starts with.
    if (nPvPCntF < 0) {
        nPvPCntF = 10;
    }
    // Saves from before the dungeon HP boost lack the member, which reads as -1.
    if (nDungeonHpCoolTime == -1) {
        // Moving the value off -1 is what keeps this to one time. Once 0 is saved, later loads
        // skip the block, so a flag that has since been cleared is not switched on again.
        nDungeonHpCoolTime = 0;
        // Overrides whatever was read for the flag. A new record differs here: it starts with cool
        // time 0 and the flag false.
        bEnableDungeonHP = true;
    }
}

// Defaults come from a newly built record with the same key, which puts the fight back at stage 1
// with an empty wave and the enemy values given in the header.
void GameLogicData::SetDefaults() {
    Fields().Reset(*this, GameLogicData(GetKey()));
}

void GameLogicData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void GameLogicData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}
