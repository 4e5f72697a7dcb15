#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Enums.h"

class SkillData;
class FriendItem;

// The companions: the rotating recruit offer, buying, levelling, grading, evolving (which consumes
// an identical partner), the god's rebirth, dismissal and the battle deck of up to three whose
// members strike the stage enemy on their own timers. Owns the companion record "I_D".
//
// Button handlers take the pressed button's tag, which is the companion's nItemId.
class SkillManager {
public:
    static SkillManager* getInstance();

    SkillData* GetData();
    void ReplaceData(std::unique_ptr<SkillData> record);
    // No evolution partner remembered.
    void ResetTransient();

    // ---- Queries ----
    // The list item (owned or offered) with that nItemId, or nullptr.
    FriendItem* GetFriendItem(double id);
    // Owned companions while the player's "nLevel" is at most 9; 3 from level 10 on.
    int GetFriendCount();
    bool IsMaxFriend();        // 10 or more owned
    bool IsMaxBattleFriend();  // 3 or more in the battle deck
    // The highest index owned in that race reaches `index` (false with none of that race).
    bool HasThisFriend(int race, int index);
    // nAttack plus the companion treasures ("FR_TA_ATK" only for another race than the player's).
    double GetFriendAttack(const FriendItem& item);
    // The sum of GetFriendAttack over the owned battle-deck members.
    double GetFriendTotalAttack();
    double GetEvolutionPrice(const FriendItem& item);
    // One gem per whole five minutes left of "CoolTimeFriend", at least 1.
    double GetRefreshPrice();
    // The id of the partner the last evolution request chose, or -1.
    double GetEvolutionPartnerId() const { return partnerId_; }

    // ---- Rules ----
    void SetLevelUpPrice(FriendItem* item);
    void LevelUpDo(FriendItem* item);
    void MakeFriendThree();
    // A companion granted by a dungeon: race, index, level, grade, step, rebirths and name are
    // filled by the caller.
    void InsertFriendGet(const FriendItem& item);
    // A companion granted by shop package 1, 2 or 3.
    void MakeFriendForPackage(int kind);
    void SetFriendBattle();
    void HideFriendBattle();
    void Attack(double itemId);
    void AttackDo(double itemId);
    void EvolutionReal(FriendItem* item);
    void RestartFromPopup(double itemId);

    // ---- Button handlers (tag = nItemId) ----
    void BuyFriend(double itemId);
    void FriendLevelUp(double itemId);
    void GoBattle(double itemId);  // join the battle deck
    void GoRest(double itemId);    // leave the battle deck
    void FireReal(double itemId);  // dismissal, after its confirmation
    // The offer's refresh button; its tag is 1 when it was drawn affordable, else 0.
    void FriendRefesh(int tag);
    void FriendRefreshReal();
    // The top bar's once-a-second refresh of the companion tab.
    void CheckBtnEnable();

    // The character multiplier of index 0..9 (0 outside).
    static int CharacterMultiplier(int index);
    // The whole list (owned and offered) by nAttack, the strongest first.
    void SortByAttack();

private:
    SkillManager();
    ~SkillManager();
    SkillManager(const SkillManager&) = delete;
    SkillManager& operator=(const SkillManager&) = delete;

    void RefreshCounters(FriendItem& item);
    double NextItemId();
    int BattleCount();
    bool PlaySceneExists();
    bool StageSuspended();
    bool PopupOpen();
    void Notice(const std::string& key);

    std::unique_ptr<SkillData> record_;
    double partnerId_ = -1;
};
