#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Enums.h"

class SkillData;
class FriendItem;

// The companion tab of the main deck (owned list, recruit offer, popups), as the companion rules
// drive it. The screens install themselves once they exist; until then every call does nothing.
class FriendScreens {
public:
    virtual ~FriendScreens() = default;
    // The deck the tab sits in is sliding; deck buttons are ignored meanwhile.
    virtual bool IsDeckSliding() { return false; }
    // The owned list, drawn again.
    virtual void RedrawFriendList() {}
    // The recruit offer screen, drawn again.
    virtual void RedrawShopList() {}
    // One owned companion's row drawn again; `evolving` plays the evolution animation, which ends
    // with the success popup.
    virtual void RedrawFriendRow(double /*itemId*/, bool /*evolving*/) {}
    // The row of a companion that left the list (an evolution partner).
    virtual void RemoveFriendRow(double /*itemId*/) {}
    // The notice that a second identical level-10, grade-7 companion is needed.
    virtual void NeedFriendForEvolutionPopup(double /*itemId*/) {}
    // The once-a-second refresh of the tab.
    virtual void CheckBtnEnable() {}
};

// The play scene, as the companion rules use it: the battle deck panel, the attack motions and
// hits, and the play scene's confirmations. The play scene installs itself once it exists; until
// then every call does nothing.
class FriendPlayScene {
public:
    virtual ~FriendPlayScene() = default;
    // The current stage enemy has already fallen (its fade-out runs); companion hits are dropped.
    virtual bool IsEnemyDefeated() { return true; }
    // Replace the battle deck panel: one slot per member, top slot first. Each slot's countdown
    // empties over the member's nCooltime / speed seconds, calls SkillManager::Attack(itemId),
    // waits 0.5 / speed seconds and starts again.
    virtual void PlaceBattleDeck(const std::vector<double>& /*itemIds*/, float /*speed*/) {}
    virtual void RemoveBattleDeck() {}
    // The slot image's strike: 15 points right over 0.25 / speed s, SkillManager::AttackDo(itemId),
    // then back over the same time.
    virtual void PlayAttackMotion(double /*itemId*/, float /*speed*/) {}
    virtual void ShowCriticalEffect() {}
    virtual void ShowRaceEffect(int /*race*/) {}
    // The hit lands: the enemy takes the damage and its number floats as a companion hit.
    virtual void FriendHit(double /*damage*/, bool /*critical*/) {}
    // The rebirth confirmation for companion `itemId`; its confirmation calls
    // SkillManager::RestartFromPopup(itemId).
    virtual void ShowRestartPopup(double /*itemId*/, const std::string& /*text*/) {}
    // The gem-spend confirmation; `action` runs on "yes" and closes it itself (CloseCheckUseGem).
    virtual void CheckUseGem(double /*price*/, std::function<void()> /*action*/) {}
    virtual void CloseCheckUseGem() {}
};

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

    // nullptr installs the no-op defaults.
    void SetFriendScreens(FriendScreens* screens);
    void SetFriendPlayScene(FriendPlayScene* scene);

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

private:
    SkillManager();
    ~SkillManager();
    SkillManager(const SkillManager&) = delete;
    SkillManager& operator=(const SkillManager&) = delete;

    FriendScreens& Screens();
    FriendPlayScene& Scene();
    void SortByAttack();
    void RefreshCounters(FriendItem& item);
    double NextItemId();
    int BattleCount();
    bool PlaySceneExists();
    bool StageSuspended();
    bool PopupOpen();
    void Notice(const std::string& key);

    std::unique_ptr<SkillData> record_;
    FriendScreens* screens_ = nullptr;
    FriendPlayScene* scene_ = nullptr;
    double partnerId_ = -1;
};
