// The play scene's modal screens over the stage: the reward inbox and the achievements. Each is a
// node of its own on the play layer (tag 15 / 17) that is its screen port while it shows; opening
// and closing them here keeps the popup marks, the pause and the stage suspension in one place.

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "logic/QuestManager.h"
#include "logic/ShopManager.h"
#include "scene/AchievementsPopup.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/RewardListPopup.h"
#include "services/AdManager.h"

using namespace game_scene;

namespace {

// The achievements arm the full-screen advertisement on a fresh roll of at least this.
constexpr int kFullAdRoll = 700;

void OpenModal(Game& game, engine::Ref<engine::Node> screen, int tag) {
    GameHelper* helper = Helper();
    helper->bPopupOpen = true;
    helper->bGamePopupOpen = true;
    Effect("popup.mp3");
    game.AddChild(screen, Game::kZPopup, tag);
    engine::Director::getInstance()->Pause();
}

void CloseModal(Game& game, int tag) {
    Effect("BtnTouch.mp3");
    game.RemoveChildrenByTag(tag);
    engine::Director::getInstance()->Resume();
    GameHelper* helper = Helper();
    helper->bPopupOpen = false;
    helper->bGamePopupOpen = false;
}

}  // namespace

void Game::ShowRewardList(int tab) {
    engine::Log("ShowRewardList %d", tab);
    GameHelper* helper = Helper();
    if (Logic()->StageSuspended() || helper->bPopupOpen) {
        return;
    }
    OpenModal(*this, RewardListPopup::create(*this, tab), POPUP_TAG_REWARD_LIST);
}

void Game::CloseRewardList() {
    auto* shown = dynamic_cast<RewardListPopup*>(GetChildByTag(POPUP_TAG_REWARD_LIST));
    const bool giftSeen = shown != nullptr && shown->GiftTabShown();
    CloseModal(*this, POPUP_TAG_REWARD_LIST);
    if (!giftSeen && ShopManager::getInstance()->UncollectedRewards(true) > 0) {
        Helper()->SelectPopup(this, Text("gift_guide", "gift_guide"), true,
                              PopupButton{[this] { ShowGiftRewardListN(); }, Text("ok", "OK")});
    }
}

void Game::ShowGiftRewardListN() {
    Helper()->ClosePopup();
    ShowRewardList(3);
}

void Game::ShowAchievement() {
    GameHelper* helper = Helper();
    if (Logic()->StageSuspended()) {
        return;
    }
    helper->ToastClose();
    if (helper->bPopupOpen) {
        return;
    }
    std::unique_ptr<engine::RandomBits> bits = engine::FreshRandom();
    if (engine::UniformInt(*bits, 1, 1000) >= kFullAdRoll) {
        AdManager* ads = AdManager::getInstance();
        ads->SetFullAdForGame(true);
        ads->RefreshFullAd();
    }
    OpenModal(*this, AchievementsPopup::create(*this), POPUP_TAG_ACHIEVEMENTS);
}

void Game::CloseAchievement() {
    CloseModal(*this, POPUP_TAG_ACHIEVEMENTS);
    QuestManager::getInstance()->SetQuestTab(1);
    AdManager* ads = AdManager::getInstance();
    ads->ShowFullAdForAfterGame();
    ads->SetFullAdForGame(false);
}
