#pragma once

#include <memory>
#include <string>
#include <string_view>

class TreasureData;
class TreasureItem;

// The seventeen permanent bonuses. Every other rule reads a treasure only through
// GetTreasureVal(type key). Owns the treasure record "R_D".
class TreasureManager {
public:
    static TreasureManager* getInstance();

    TreasureData* GetData();
    void ReplaceData(std::unique_ptr<TreasureData> record);
    // The manager keeps nothing besides the record: the tab is shown while its port is installed.
    void ResetTransient();

    // The current value of the owned treasure of that type (latest obtained first), or 0.
    double GetTreasureVal(std::string_view type);
    // The definition with that id, or nullptr.
    static TreasureItem* treasure_data_find(TreasureData* record, int id);
    // Obtain treasure `id`: raises its level when already owned (returns true, no level limit on
    // this path), else adds it to the owned list (returns false).
    bool DoPickTreasure(int id);
    // One random pick with its notice; returns the id picked.
    int PickTreasureReal();
    // The pick popup and its buttons.
    void PickTreasure();
    void ClosePickPopup();
    void TreasureBuyGem();
    // The level-up button of the row of treasure `id` (the button's tag).
    void TreasureLevelUp(int id);
    // The six battle bonuses sent to the game server, "#"-joined.
    std::string MakeBuffStrForBattle();
    void DicTreasure();
    void CloseDicTreasure();
    // The once-a-second refresh while the tab is shown: rows whose affordability changed are
    // drawn again.
    void CheckBtnEnable();

    // An hour of play: the owned "IN_GAME_GOLD" and "IN_GAME_GEM" post their value as gold and
    // gem gifts to the inbox.
    void GiveHourlyPlayReward();

    // Gems one pick costs now: the first three are free.
    int GetPickPrice();
    // The treasure id of a pick roll r in 0..999.
    static int TreasureIdForRoll(int roll);
    // One level: +1 level, +100 price, + the value per level.
    static void LevelStep(TreasureItem& item);

private:
    TreasureManager();
    ~TreasureManager();
    TreasureManager(const TreasureManager&) = delete;
    TreasureManager& operator=(const TreasureManager&) = delete;

    std::unique_ptr<TreasureData> record_;
};
