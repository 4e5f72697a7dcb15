#pragma once

// Screen ports: the one way the rules reach a screen or a layer above them.
//
// The rules (this folder) never include a scene, a battle screen, the network clients or the
// application object. Where a rule must redraw, open or ask something of one of them, it calls a
// small port declared here, grouped by screen (the play scene, its boost column, the deck tabs,
// the battle screen, the title scene), by upper layer (the battle modes) or by platform service
// (the application, the server clients, the ads).
//
// Contract:
// - Screens (every panel, tab and popup, and the scenes): the node derives from
//   PortNode<BaseNode, Port, Ports::Slot> (below). It installs its port when it enters the
//   running scene and releases it when it leaves, so "the screen is shown" and "its port is
//   installed" are one fact: a rule asks Ports::X().IsInstalled() and keeps no flag of its own.
//   A popup is a node of its own on the play layer; removing it is closing it.
// - Services (the application object, the ad layer, the server clients) are no nodes: they keep
//   a PortGuard member initialised in their constructor, installed for as long as they live.
// - Lifetime: a guard uninstalls its port when it is released or destroyed, so a screen that goes
//   takes its port with it and nothing is left pointing at it. Guards are move-only. While two
//   screens of the same kind overlap, the newest installed is the one used; when it goes the
//   older one is used again.
// - Uninstalled: Get() returns a do-nothing port. Every method has a default that does nothing
//   and answers the neutral value written beside it, so headless rules run exactly as when the
//   screen is simply not on display. A rule therefore never changes a screen's state (a popup
//   flag, a "shown" mark) before a port call that may do nothing; the screen sets its own state.
// - Threads: the main thread only, like every scene and rule.
//
// Later screens add methods to these ports (always with a do-nothing default) rather than adding
// new ways to plug in.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Node.h"
#include "logic/BoostTypes.h"

// ---------------------------------------------------------------------------------- the slot

template <class Port>
class PortSlot {
public:
    // Uninstalls its port when destroyed. Keep it as a member of the object that implements the
    // port; an empty (moved-from or default) guard does nothing.
    class [[nodiscard]] Guard {
    public:
        Guard() = default;
        Guard(Guard&& other) noexcept
            : slot_(std::exchange(other.slot_, nullptr)),
              port_(std::exchange(other.port_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                Release();
                slot_ = std::exchange(other.slot_, nullptr);
                port_ = std::exchange(other.port_, nullptr);
            }
            return *this;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { Release(); }

        // Uninstalls now (the scene is torn down before its members are).
        void Release() {
            if (slot_ != nullptr) {
                slot_->Remove(port_);
                slot_ = nullptr;
                port_ = nullptr;
            }
        }

    private:
        friend class PortSlot;
        Guard(PortSlot* slot, Port* port) : slot_(slot), port_(port) {}
        PortSlot* slot_ = nullptr;
        Port* port_ = nullptr;
    };

    [[nodiscard]] Guard Install(Port& port) {
        installed_.push_back(&port);
        return Guard(this, &port);
    }
    // The port installed last, or the do-nothing one.
    Port& Get() { return installed_.empty() ? none_ : *installed_.back(); }
    bool IsInstalled() const { return !installed_.empty(); }

private:
    void Remove(Port* port) {
        for (auto it = installed_.end(); it != installed_.begin();) {
            --it;
            if (*it == port) {
                installed_.erase(it);
                return;
            }
        }
    }

    std::vector<Port*> installed_;
    Port none_;
};

template <class Port>
using PortGuard = typename PortSlot<Port>::Guard;

// ---------------------------------------------------------------------------------- screens

// The play scene `Game`: its layer, the currency counters of the top bar and deck panel, the
// strike timers, the main deck, the companions' battle deck and the scene's confirmations.
class PlayScreen {
public:
    virtual ~PlayScreen() = default;

    // The layer the play scene's popups and toasts are shown on (never null while installed).
    virtual engine::Node* PopupLayer() { return nullptr; }

    // ---- counters ----
    virtual void UpdateGold() {}  // silver
    virtual void UpdateOrb() {}   // gold, shown as orbs
    virtual void UpdateGem() {}

    // ---- scene ----
    // Start / stop the 0.2 s auto-attack timer.
    virtual void StartAutoTouch() {}
    virtual void StopAutoTouch() {}
    // Open the reward inbox on tab 1 (video ladder), 2 (away) or 3 (gifts).
    virtual void ShowRewardList(int /*tab*/) {}
    // Replace the running scene with a new play scene.
    virtual void Restart() {}
    // Reopen the options popup.
    virtual void ShowOption() {}
    // The main deck is sliding; deck buttons are ignored meanwhile.
    virtual bool IsDeckSliding() { return false; }

    // ---- the heartbeat's steps of the play scene ----
    virtual void CheckInfoAreaForEnable() {}
    virtual void RaceWarFirstOpen() {}
    virtual void DungeonFirstOpen() {}
    virtual void CheckAutoUpgradeAndUp() {}

    // ---- the companions on the play scene ----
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

    // ---- confirmations ----
    // The gem-spend confirmation (`Game::CheckUseGem`); `action` runs on "yes" and closes it
    // itself (CloseCheckUseGem). Uninstalled: nothing is spent.
    virtual void CheckUseGem(double /*price*/, std::function<void()> /*action*/) {}
    virtual void CloseCheckUseGem() {}
};

// The boost buttons of the right-edge column ("Videoads.png" with a centred label).
class BoostColumn {
public:
    virtual ~BoostColumn() = default;
    // Build the button of `boost` on `holder`, removing the previous one.
    virtual void Build(BOOST_TYPE /*boost*/, engine::Node* /*holder*/) {}
    // 127 while running or cooling down, 255 when usable again.
    virtual void SetOpacity(BOOST_TYPE /*boost*/, int /*opacity*/) {}
    virtual void SetLabel(BOOST_TYPE /*boost*/, const BoostLabel& /*label*/) {}
};

// The companion tab of the main deck (owned list, recruit offer, popups).
class CompanionTab {
public:
    virtual ~CompanionTab() = default;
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
    // The once-a-second refresh of the tab's buttons.
    virtual void CheckBtnEnable() {}
};

// The treasure tab of the main deck with its pick popup and dictionary.
class TreasureTab {
public:
    virtual ~TreasureTab() = default;
    // Draw the whole tab again (after a pick).
    virtual void RedrawList() {}
    // Draw one owned treasure's row again (after a level up or an affordability change).
    virtual void RedrawRow(int /*treasureId*/) {}
    // The pick popup with its price in gems (0 or 50).
    virtual void ShowPickPopup(int /*price*/) {}
    virtual void RemovePickPopup() {}
    // The dictionary of every definition; the not-owned ones dimmed.
    virtual void ShowDictionary() {}
    virtual void RemoveDictionary() {}
};

// The achievements screen of the play scene.
class AchievementScreen {
public:
    virtual ~AchievementScreen() = default;
    // Draw the row of quest `questId` again (after a claim).
    virtual void RedrawRow(int /*questId*/) {}
    // The once-a-second refresh of the screen's buttons.
    virtual void CheckBtnEnable() {}
};

// The reward inbox popup of the play scene. Installed while it shows; while it does (or the
// achievements screen does) the stage is suspended.
class RewardListScreen {
public:
    virtual ~RewardListScreen() = default;
    // The current tab drawn again (an entry was posted or collected).
    virtual void RedrawRewardList() {}
};

// The shop tab of the main deck. Installed while the tab is shown.
class ShopTab {
public:
    virtual ~ShopTab() = default;
    // The whole tab drawn again (after a grant).
    virtual void RedrawShopList() {}
    // The ladder row's timer label.
    virtual void SetRewardTimerLabel(const std::string& /*text*/) {}
    // Draw the ladder row (tag 99) again.
    virtual void RedrawRewardRow() {}
};

// The battle screen of a running side mode (friend battle, race war, dungeon), installed while
// that screen is on display.
class BattleScreen {
public:
    virtual ~BattleScreen() = default;
    // Redraw the player's HP gauge ("myHP" of GameLogicManager).
    virtual void UpdateMyHP() {}
};

// The title scene `Main`.
class TitleScreen {
public:
    virtual ~TitleScreen() = default;
    // Start the platform restore check for a fixed id.
    virtual void GetDataFromServerF() {}
    // The game server's reply to the name check ("CHK_NAME"), its body as received.
    virtual void GetResultChkName(const std::string& /*body*/) {}
};

// The side modes' own rules (friend battle, race war and its result board, dungeons), which live
// above the rules: the game server's replies for them and their once-a-second steps. Installed by
// the battle layer; uninstalled, a reply changes nothing and the steps are skipped.
class BattleModes {
public:
    virtual ~BattleModes() = default;
    // The host's answer to a share that was awaited (`GameLogicManager::ShareResult`).
    virtual void ShareResult(int /*result*/) {}
    // One second of the race-war entry wait (`GameLogicManager::RaceWarEnterCoolTimeUpdate`).
    virtual void RaceWarEnterCoolTimeUpdate() {}
    // An opponent team text ("AI" or six fields separated by "|") for the friend battle.
    virtual void MakeBattleEnemyFromServer(const std::string& /*text*/) {}
    // Ends a side mode and goes back to normal play.
    virtual void ReturnToGame() {}
    // A war status text; `fromStatus` is true for the status request, false after a kill report.
    virtual void SetRaceWarTimeNDestroy(const std::string& /*text*/, bool /*fromStatus*/) {}
    // Starts the fought god's cool-time and rebuilds the war map.
    virtual void MakeReMapForRaceWar() {}
    // Sends the war battle's kill report again.
    virtual void InsertResultRaceWar() {}
    // A war result text for the result board; `fromButton` is true for the last-result button.
    virtual void MakeSetDataRaceWarResult(const std::string& /*text*/, bool /*fromButton*/) {}
    // What the two battle videos pay (VIDEO_GRANT_BATTLE_RETRY, VIDEO_GRANT_DUNGEON_GEM): the
    // lost battle's run goes on fully healed (`fullHeal`, then ReturnToBattle); the dungeon's gem
    // pot grows. Either does nothing once its mode has ended.
    virtual void ReturnToBattleAfterVideo() {}
    virtual void IncreaseDungeonGem() {}
};

// ---------------------------------------------------------------------------------- platform

// The application object.
class AppObject {
public:
    virtual ~AppObject() = default;
    // Every record to the store in one commit.
    virtual void SaveDataAll() {}
    // The backup payload of every stored record; empty when there is none to give.
    virtual std::string DataForClude() { return {}; }
    // Restores every record from a backup payload; false (nothing changed) when it is refused.
    virtual bool LoadDataByCloud(const std::string& /*payload*/) { return false; }
    // Builds every manager's record from the store again.
    virtual void InitSetting() {}
    // Replace the running scene with the intro scene / the title scene.
    virtual void RunIntroScene() {}
    virtual void RunTitleScene() {}
};

// The game-server and platform-service clients, as the player services use them.
class ServerClient {
public:
    virtual ~ServerClient() = default;
    virtual void DeleteTempIdData() {}
    virtual void SetDataToLumen(bool /*flag*/) {}
    virtual void GetDataFromLumen(bool /*flag*/) {}
};

// The grants of a purchase (a boost pass or a package), from the shop tab or delivered by mail.
// A service: installed from launch for the life of the process (services/ShopGrants), so a mailed
// purchase is paid with no screen up. Uninstalled (no game launched): nothing is granted, and the
// mailbox leaves a purchase on the service.
class ShopPurchases {
public:
    virtual ~ShopPurchases() = default;
    // 1 speed, 2 power (attack buff), 3 ad boost.
    virtual void BuyDoneAdBuff(int /*kind*/) {}
    // Packages 1 to 3.
    virtual void BuyDonePackage(int /*package*/) {}
};

// What a rewarded video pays once it has been watched to the end.
enum VIDEO_GRANT {
    VIDEO_GRANT_GAME_DOUBLE = 0,  // speed boost
    VIDEO_GRANT_GAME_BUFF,        // attack buff
    VIDEO_GRANT_REWARD_VIDEO,     // ladder reward
    VIDEO_GRANT_DUNGEON_HP,       // dungeon HP
    VIDEO_GRANT_BATTLE_RETRY,     // battle retry
    VIDEO_GRANT_DUNGEON_GEM,      // dungeon gems
};

// Advertisements and rewarded videos: the one way anything reaches the ad layer (AdManager).
// Uninstalled: no ad shows and no video is ready.
class AdDisplay {
public:
    virtual ~AdDisplay() = default;
    virtual void HideBannerAd() {}
    virtual void ShowBannerAd() {}
    virtual void ShowMiddleAd(int /*placement*/) {}
    virtual void HideMiddleAd() {}
    // The host has a rewarded video ready.
    virtual bool HasVideoAd() { return false; }
    // Start a rewarded video at `placement`; `grant` is paid when it has been watched.
    virtual void ShowVideoAd(int /*placement*/, VIDEO_GRANT /*grant*/) {}
    // The heartbeat's steps of the ad layer: pay a finished video, poll the two offer walls.
    virtual void CheckVideoReward() {}
    virtual void CheckOfferWallNative() {}
    virtual void CheckOfferWallNative2() {}
};

// ---------------------------------------------------------------------------------- the slots

namespace Ports {
PortSlot<PlayScreen>& Play();
PortSlot<BoostColumn>& Boosts();
PortSlot<CompanionTab>& Companions();
PortSlot<TreasureTab>& Treasures();
PortSlot<AchievementScreen>& Achievements();
PortSlot<ShopTab>& Shop();
PortSlot<RewardListScreen>& RewardList();
PortSlot<BattleScreen>& Battle();
PortSlot<TitleScreen>& Title();
PortSlot<BattleModes>& BattleRules();
PortSlot<AppObject>& App();
PortSlot<ServerClient>& Server();
PortSlot<ShopPurchases>& Purchases();
PortSlot<AdDisplay>& Ads();

// The play scene's popup layer while the play scene is up, else none.
inline engine::Node* PlayLayer() {
    return Play().Get().PopupLayer();
}
}  // namespace Ports

// ---------------------------------------------------------------------------------- panels

// A screen node implementing `Port`, installed in `Slot` while it is part of the running scene:
//     class TreasureList : public PortNode<engine::Node, TreasureTab, Ports::Treasures> { ... };
// Overrides of OnEnter / OnExit call PortNode's. Built before it enters (a scene made before the
// director runs it), a node reaches the rules only once it is on screen.
template <class BaseNode, class Port, PortSlot<Port>& (*Slot)()>
class PortNode : public BaseNode, public Port {
public:
    void OnEnter() override {
        BaseNode::OnEnter();
        port_ = Slot().Install(*this);
        shown_ = true;
    }
    void OnExit() override {
        port_.Release();
        shown_ = false;
        BaseNode::OnExit();
    }
    // Installed: on screen.
    bool IsShown() const { return shown_; }

private:
    PortGuard<Port> port_;
    bool shown_ = false;
};
