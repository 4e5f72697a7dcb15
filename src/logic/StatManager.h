#pragma once

#include <memory>
#include <string>

#include "common/Enums.h"

class StatData;

// The player's character: the power formula shared with companions and race gods, level up,
// grade up, evolution and rebirth, their prices and the attack with treasure bonuses. Owns the
// player record "T_D". Draws nothing: the play scene calls these rules and redraws.
//
// Growth runs through (stage k, grade g, level c): level ups walk c from 1 to 10; at c = 10 the
// next level up is a grade up paid in gems; at c = 10, g = 7 the player evolves to the next
// stage; evolving at stage 10 is a rebirth (stage 0 again, all power x 10).
class StatManager {
public:
    static StatManager* getInstance();

    StatData* GetData();
    void ReplaceData(std::unique_ptr<StatData> record);
    // The info tab counts as not shown.
    void ResetTransient();

    // power = 10^reborn x [B(imgId) x (grade / 5 + chrLevel / 10) + 2.4 x (B(0) + ... +
    // B(imgId - 1))]. Pure; used for the player, the companions and the race gods.
    static double GetStPower(int grade, int reborn, int chrLevel, int imgId);
    // B(k): 10..19 for stages 0..9, 100 for stage 10, 10 for anything else.
    static double GetPowerBase(int imgId);

    // One level up, or a grade up when "nChrLevel" is 10. Charges nothing.
    void LevelUpDo();
    // One evolution (callers check IsEvolutionMe first); true when it was a rebirth.
    bool EvolutionDo();
    // The level bookkeeping of a level up: "nLevel" + 1, the quest report, the experience carry.
    void IncreaseLevel();
    void ChangeExp(int amount);

    bool IsEnableGradeUp();
    bool IsEvolutionMe();
    // Experience never gates a level up.
    bool IsExpFullForLevelUp();
    // MONEY_GEM when a grade up is due, else MONEY_SILVER.
    MONEY_TYPE GetMoneyTypeForLevelUp();
    // Price of the next level up in that currency. A silver price that no longer fits in 32 bits
    // (very high rebirth counts) keeps growing as the same product instead of wrapping.
    double GetMoneyForLevelUp();
    bool IsFullMoneyForLevelUp();

    // Treasure attack bonus: "MY_ATK" plus "MY_BAT_ATK" while a side mode runs (battle, race war
    // or dungeon), else "MY_AUTO_ATK" while the auto boost runs, else "MY_TOUCH_ATK".
    double BuffAttack();
    double GetAttack();
    double GetNextAttack();

    // The localized name of character image `id` of `race` (1 "human", 3 "demon", any other value
    // "elf"): key race word + id, the key itself when there is no text.
    std::string GetChrName(int race, int id);
    // "nLevel"; a level of an older save (at most 769 with rebirths) is first converted to the
    // running count of level ups: "nReborn" x 770 + "nLevel".
    int GetLevel();
    // Gems for the next evolution: 100 x ("nReborn" + 1) for a rebirth, else ("nImgId" + 2) x 50.
    double GetEvolutionPrice();

private:
    StatManager();
    ~StatManager();
    StatManager(const StatManager&) = delete;
    StatManager& operator=(const StatManager&) = delete;

    std::unique_ptr<StatData> record_;
};
