#pragma once

// The seven dungeons from stage 60: a march of thousands of steps to a castle, one step per tap
// and per landing standard or auto attack, with finds of orbs and gems, a rewarded-video gem
// offer, and enemies beaten in a tap battle that may join as companions. Reaching the castle
// clears the dungeon for the day and pays what was found; dying offers a paid revival.
//
// The daily members (the free entry, clear flags, tries) are in GameLogicData; the run is here.
// The walk animations and the enemy's attacks are actions on the stage (BattleStage).

#include <vector>

#include "scene/battle/BattleStage.h"
#include "store/records/SkillData.h"

class Game;

namespace battle {

class Dungeon {
public:
    explicit Dungeon(Game& game) : game_(game) {}

    // ---- the selection ----
    void EnterDungeon();
    void MakeEnterDungeonPopup(bool first);
    void SelectDungeon(int n);
    void ReOpenDungeonPopup();
    void EnterDungeonReal(int n);
    void CloseBattlePopup();
    int Like_Select_Dungeon() const;
    bool IsDungeonCelar(int n) const;
    int GetPriceEnterDungeon(int n) const;
    int GetRebornPrice(int n) const;

    // ---- a run ----
    void MakeDungeon(int n);
    // A step or a strike; false when no dungeon runs (the caller goes on with normal play).
    bool TouchDungeon();
    void UpdateKm();
    void GetBonusGold();
    void GetBonusGem();
    void WalkBusyRelease();
    void SetDungeonBackGround();
    void ShowAdGemPopup();
    void GetGemFromVideoDungeon();
    void CloseAdGemPopup();
    void CloseAdPopupAuto();
    void IncreaseDungeonGem();
    void MakeDungeonEnemy();
    void StartDungeonBattle();
    void UpdateDungeonEnemyHP();
    void DungeonEnemyAttack();
    void DungeonEnemyKillAfterDo();
    void MakeGetEnemyDungeon();
    void OutDungeonNoReward();
    void ShowDungeonOutPopup(bool lost);
    void LoseDungeonPopup();
    void CloseDungeonOutPopup();
    void RebornDungeon();
    void ShowClearDungeonPopup();
    void ClearDungeon();
    void CloseDungeon();
    // The back key while a dungeon or its selection shows; false when it is not the dungeon's.
    bool BackKey();

    bool Active() const;

    // ---- run state ----
    int dungeonLevel = 1;
    int distanceLeft = 0;
    int reviveCount = 0;
    int orbPot = 0, gemPot = 0;
    std::vector<FriendItem> captured;
    double stepsSinceWalk = 0;
    bool walkBusy = false;
    bool findOrbs = false, findGems = false, encounter = false;
    FriendItem dungeonEnemy;
    bool foePresent = false;
    bool foeReady = false;
    bool dungeonHalted = false;
    bool adOfferShown = false;
    int selectedDungeon = 1;

private:
    BattleStage* Stage() const;
    void Walk(double speed);
    void RedrawPots();
    void AddCapturedImages(engine::Node* parent, engine::Vec2 centre);
    // The orb and gem pots, icon and amount, side by side about `centre`.
    void AddPots(engine::Node* parent, engine::Vec2 centre) const;
    bool PopupShown() const;

    Game& game_;
    bool selectionOpen_ = false;
    Gauge kmGauge_;
    Gauge enemyGauge_;
    engine::Ref<engine::Label> kmLabel_;
    engine::Ref<engine::Label> orbLabel_;
    engine::Ref<engine::Label> gemLabel_;
};

}  // namespace battle
