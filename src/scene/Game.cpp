#include "scene/Game.h"

#include <string>

#include "common/Saturating.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/TreeDump.h"
#include "logic/QuestManager.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "net/ServerHelper.h"
#include "scene/BoostColumnView.h"
#include "scene/GameSupport.h"
#include "scene/TopLayer.h"
#include "store/records/SkillData.h"

using namespace game_scene;

namespace {

// Periods of the repeating timers, in seconds.
constexpr float kStandardAttackPeriod = 1.25f;
constexpr float kAutoAttackPeriod = 0.2f;

// Timer keys on the layer.
const char* const kStAttackKey = "StAttack";
const char* const kAutoTouchKey = "AutoTouch";

// The play count wraps back to 10 rather than growing without end.
constexpr int kGameCountLimit = 9999999;

}  // namespace

engine::Ref<engine::Scene> Game::createScene() {
    engine::Ref<engine::Scene> scene = engine::Scene::Create();
    engine::Ref<Game> layer = engine::Make<Game>();
    scene->AddChild(layer);
    layer->Init();
    return scene;
}

Game* Game::Current() {
    return Ports::Play().IsInstalled() ? dynamic_cast<Game*>(&Ports::Play().Get()) : nullptr;
}

Game::Game() = default;

Game::~Game() = default;

float Game::Speed() {
    const GameLogicData* stage = Stage();
    return stage != nullptr && stage->bGameDouble ? 2.0f : 1.0f;
}

int Game::NextTick(int counter) {
    return counter + 1 > kCounterLimit ? 2 : counter + 1;
}

void Game::Init() {
    // 1. Scene state.
    enemyReady_ = false;
    busy_ = false;
    deckHidden_ = false;
    userDataSent_ = false;
    stAttackTicks_ = autoTicks_ = enemyTicks_ = 0;
    hitCounter_ = 0;
    selectedTab_ = BTN_INFO;

    // 2. Count the play.
    GameHelperData* settings = Settings();
    settings->nGameCount = SaturatingAdd(settings->nGameCount, 1);
    if (settings->nGameCount > kGameCountLimit) {
        settings->nGameCount = 10;
    }

    // 3. The field's sprite sheet and the tip ticker; beginners' tips first below stage 30.
    engine::SpriteFrameCache::AddSpriteFramesWithFile("Field.plist");
    tipNumber_ = Stage()->nNowStage < 30 ? 1 : 3;
    MakeTipArea();

    // 4. Input. (The rules learn that the play scene shows when it enters the running scene.)
    InstallInput();

    // 5. The top layer with the one-second heartbeat.
    AddChild(TopLayer::create(), kZTopLayer, kTagTopLayer);

    // 6. The first wave, with the race's greeting at the start of a race block. The new wave's
    //    first blow lands 0.1 s in, before anyone can tap: a player coming back with the few hit
    //    points the last fight left would die before their first input, so every visit of the
    //    scene starts at full health, as the wave after a death does.
    Player()->nHPNow = Player()->nHPMax;
    CreateEnemy();
    PlayRaceGreeting();

    // 7. Top area, tab bar, deck panel and its first tab, the boost column, the silver pot.
    MakeTopArea();
    MakeMainBtn();
    MakeMidDeck();
    MakeDeckContent(static_cast<MAIN_BTN_TYPE>(selectedTab_));
    MakeAutoDoubleBtn();
    MakeTempGold();
    UpdateHP();
    UpdateEnemyHP();
    UpdateLevel();

    // 8. While online, mail from the platform service. (The companions take their places when
    //    the scene enters, once the rules can reach it.)
    if (Helper()->bOnline) {
        ServerHelper::getInstance()->GetItemFromLumen();
    }

    // 9. The player's attack portrait.
    ShowPortrait();

    // 10. The strike timers; the ban check. (The friend battle's return mark is cleared here
    //     once friend battles exist.)
    Schedule(kStAttackKey, kStandardAttackPeriod, [this](float) { StAttack(); });
    busy_ = false;
    if (Stage()->bGameAuto) {
        StartAutoTouch();
    }
    ServerHelper::getInstance()->GetBanUserFromLumen();

    // 11. The balance gift of older saves.
    BalanceGift();

    // 12. Companion record repair.
    RepairCompanionRecord();
}

void Game::OnEnter() {
    // The port is installed from here on: the companions' battle deck is placed through it. The
    // side modes take the server's replies for as long as the scene is on screen.
    PortNode::OnEnter();
    battle_.Install();
    if (!entered_) {
        entered_ = true;
        // A reload the rules asked for is done once this scene shows.
        Logic()->sceneReloadPending = false;
        SkillManager::getInstance()->SetFriendBattle();
    }
}

void Game::OnExit() {
    // A play scene that leaves takes its port with it, so nothing reaches a scene that is no
    // longer on screen; the side modes go with it.
    battle_.Release();
    PortNode::OnExit();
}

void Game::InstallInput() {
    // Every touch is taken when it begins and swallowed; only its end strikes.
    auto touch = engine::Make<engine::TouchListener>();
    touch->swallowTouches = true;
    touch->onBegan = [](const engine::Touch&) { return true; };
    touch->onEnded = [this](const engine::Touch& t) { OnTouchEnded(t.location); };
    AddTouchListener(touch);

    auto keys = engine::Make<engine::KeyListener>();
    keys->onReleased = [this](engine::KeyCode key) { OnKeyReleased(key); };
    AddKeyListener(keys);
}

void Game::BalanceGift() {
    GameHelperData* settings = Settings();
    const int stage = Stage()->nNowStage;
    if (settings->bBR1 || stage <= 1) {
        return;
    }
    ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GEM, 7.0 * stage - 7,
                                                 Text("balance_reward", "balance_reward"));
    settings->bBR1 = true;
    ShowRewardList(3);
}

void Game::RepairCompanionRecord() {
    SkillManager* skills = SkillManager::getInstance();
    SkillData* record = skills->GetData();
    if (record == nullptr) {
        return;
    }
    if (!record->bPatch) {
        for (const auto& item : record->arFriendList) {
            if (item && item->nReborn > 1) {
                item->nReborn = item->nStep / 11;
            }
        }
        record->bPatch = true;
        record->SaveData();
    }
    for (const auto& item : record->arFriendList) {
        if (item && item->nReborn < 0) {
            item->nReborn = item->nStep / 11;
        }
    }
}

void Game::PlayRaceGreeting() {
    const GameLogicData* stage = Stage();
    if (stage->nNowEnemyId != 0 || stage->nStateStep != 1) {
        return;
    }
    const int race = Settings()->nChrType;
    Effect(race == RACE_HUMAN   ? "humanfirst.mp3"
           : race == RACE_DEMON ? "demonfirst.mp3"
                                : "elffirst.mp3");
}

// ------------------------------------------------------------------------------------ input

void Game::OnTouchEnded(engine::Vec2 location) {
    // 1. The race-war and dungeon tap hooks come first (TouchGod, TouchDungeon).
    if (battle_.TouchEnded() || BattleModeRuns()) {
        return;
    }
    const float y = location.y;
    const bool aboveDeck = y > kDeckTop;
    // 2. No enemy to hit: a tap above the deck only puts the deck away.
    if (!enemyReady_) {
        if (aboveDeck && !deckHidden_) {
            HideDeck();
        }
        return;
    }
    // 3. A popup takes every tap.
    if (Helper()->bPopupOpen) {
        return;
    }
    // 4. A kill or death sequence runs.
    if (busy_) {
        if (aboveDeck && !deckHidden_) {
            HideDeck();
        }
        return;
    }
    // 5. The tap zone: above the deck while it shows (the tap also hides it), above the tab bar
    //    while it is hidden.
    if (!deckHidden_) {
        if (!aboveDeck) {
            return;
        }
        HideDeck();
    } else if (y <= kTabBarTop) {
        return;
    }
    // 6. The strike, with the tap bonus of the auto boost.
    Strike(true);
    // 7. The tap counts for the touch quests.
    GameLogicData* stage = Stage();
    stage->nTouch = SaturatingAdd(stage->nTouch, 1);
    QuestManager::getInstance()->ClearAchieve(QUEST_TOUCH, stage->nTouch);
}

void Game::OnKeyReleased(engine::KeyCode key) {
    if (key != engine::KeyCode::Back) {
        return;
    }
    GameHelper* helper = Helper();
    auto showing = [this](int tag) { return GetChildByTag(tag) != nullptr; };
    // Popups that belong to other screens close the way a generic popup does: gone, the game
    // resumed, the popup flags cleared.
    auto closeTagged = [this](int tag) {
        RemoveChildrenByTag(tag);
        CloseScenePopup();
        Effect("BtnTouch.mp3");
    };
    if (showing(POPUP_TAG_EXTRA) || showing(POPUP_TAG_TOAST)) {
        helper->ToastClose();
    } else if (showing(POPUP_TAG_REWARD_LIST)) {
        CloseRewardList();
    } else if (showing(POPUP_TAG_OPTIONS)) {
        options_.CloseOptionR();
    } else if (showing(POPUP_TAG_ACHIEVEMENTS)) {
        CloseAchievement();
    } else if (showing(POPUP_TAG_HELD)) {
        // It stays until its own button closes it.
    } else if (showing(POPUP_TAG_BATTLE)) {
        if (!battle_.dungeon.BackKey()) {
            closeTagged(POPUP_TAG_BATTLE);
        }
    } else if (showing(POPUP_TAG_POPUP)) {
        if (restartPopupOpen_) {
            CloseRestartPopup();
        } else if (successPopupOpen_) {
            // As its button: after a rebirth the new play scene follows.
            CloseEvolutionSuccess(successReborn_);
        } else if (gemConfirmOpen_) {
            CloseCheckUseGem();
        } else {
            helper->ClosePopup();
        }
    } else if (showing(POPUP_TAG_BATTLE_RESULT)) {
        // The battle result returns to the game with the battle screens.
        battle_.friendBattle.ReturnToGame();
    } else if (battle_.dungeon.BackKey()) {
        // In a running dungeon the leave popup opens.
    } else if (showing(POPUP_TAG_QUIT)) {
        helper->PauseRight();
    } else if (!deckHidden_) {
        HideDeck();
    } else if (!BattleModeRuns()) {
        helper->PausePopup(this, true);
    }
}

// ------------------------------------------------------------------------------------ timers

void Game::StAttack() {
    stAttackTicks_ = NextTick(stAttackTicks_);
    if (!userDataSent_) {
        userDataSent_ = true;
        ServerHelper::getInstance()->InsertUserData();
    }
    if (Speed() < 2 && stAttackTicks_ % 2 == 0) {
        return;
    }
    StrikeFromTimer();
}

void Game::AutoTouch() {
    autoTicks_ = NextTick(autoTicks_);
    if (Speed() < 2 && autoTicks_ % 2 == 0) {
        return;
    }
    StrikeFromTimer();
}

void Game::StrikeFromTimer() {
    // In a dungeon every landing strike is a step or a strike there.
    if (battle_.dungeon.TouchDungeon() || BattleModeRuns() || !enemyReady_ || busy_) {
        return;
    }
    Strike(false);
}

void Game::StartAutoTouch() {
    autoTicks_ = 0;
    Schedule(kAutoTouchKey, kAutoAttackPeriod, [this](float) { AutoTouch(); });
}

void Game::StopAutoTouch() {
    Unschedule(kAutoTouchKey);
}

// ------------------------------------------------------------------------------------ other
// screens

void Game::Restart() {
    engine::Director::getInstance()->ReplaceScene(createScene());
}

// The opening notices of the race war and the dungeons.
void Game::RaceWarFirstOpen() {
    if (warButton_) {
        warButton_->SetOpacity(255);
    }
    ShowRaceWarPopup(Text("open_war", "open_war"));
}

void Game::DungeonFirstOpen() {
    if (engine::Node* column = GetChildByTag(kTagBoostColumn)) {
        for (engine::Node* node : engine::FindInTree(*column, [](engine::Node& n) {
                 return n.Tag() == BoostColumnView::kTagDungeon;
             })) {
            node->SetOpacity(255);
        }
    }
    ShowDungeonPopup(Text("open_dungeon", "open_dungeon"));
}

void Game::Notice(const std::string& key) {
    PopupSound();
    Helper()->NotifyPopup(this, Text(key, "error"), true);
}

void Game::PopupSound() {
    Effect("popup.mp3");
}
