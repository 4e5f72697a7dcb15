// The companions' battle deck on the play screen: one slot per member with its countdown, and
// the strike motion. The rules (who is in the deck, what a hit does) are SkillManager's.

#include <string>

#include "engine/Actions.h"
#include "engine/ProgressTimer.h"
#include "logic/SkillManager.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "store/records/SkillData.h"

using namespace game_scene;

namespace {

constexpr int kSlots = 3;
constexpr float kSlotGap = 43.5f;
// The allies stand between the hero and the enemy: the panel's left edge just right of the
// portrait (4..89 across, 417..466 up), its foot just above the tip bar (375), so neither the
// hero nor the front enemy (its figure from x 165) is covered.
constexpr engine::Vec2 kDeckAt{92, 448};  // the panel's left edge, half way up
constexpr float kSlotX = 36;              // the slots' column on the panel
constexpr float kSlotHeight = 40;         // a small character image, 70 points at 0.57
// Under the damage numbers and hit effects (4000) and the hero's portrait (5000): the hero's
// strike bump and the numbers pass over the allies, never behind them.
constexpr int kZFriendDeck = Game::kZEffects - 500;
constexpr int kTagMotion = 82;

}  // namespace

void Game::PlaceBattleDeck(const std::vector<double>& itemIds, float speed) {
    RemoveBattleDeck();
    if (speed <= 0) {
        speed = 1;
    }
    engine::Ref<engine::Sprite> panel = QuillCommon::GetSprite("Battle_Freind_Deck.png");
    panel->SetAnchorPoint({0, 0.5f});
    panel->SetPosition(kDeckAt);
    friendDeck_ = engine::Ref<engine::Node>(panel.get());
    AddChild(panel, kZFriendDeck, kTagFriendDeck);

    SkillManager* skills = SkillManager::getInstance();
    const engine::Size size = panel->ContentSize();
    const float centreX = kSlotX;
    const float topY = size.height / 2 + kSlotGap;
    for (int slot = 0; slot < kSlots; ++slot) {
        const float y = topY - kSlotGap * static_cast<float>(slot);
        const FriendItem* item = slot < static_cast<int>(itemIds.size())
                                     ? skills->GetFriendItem(itemIds[slot])
                                     : nullptr;
        if (item == nullptr) {
            engine::Ref<engine::Sprite> lock = QuillCommon::GetSprite("Lock.png");
            // A lock as tall as the slot it closes, so the three do not run into each other.
            const float lockHeight = lock->ContentSize().height;
            if (lockHeight > kSlotHeight) {
                lock->SetScale(kSlotHeight / lockHeight);
            }
            lock->SetPosition(centreX, y);
            panel->AddChild(lock);
            continue;
        }
        engine::Ref<engine::Node> image =
            MakeChrImageSmall(GetRaceItem(item->nRaceType, item->nRaceId));
        image->SetPosition(centreX, y);
        panel->AddChild(image);
        friendSlots_.emplace_back(item->nItemId, image);

        // The countdown to the next strike: a dark wedge that empties, then the strike, then a
        // short rest; forever, until the deck is rebuilt.
        engine::Ref<engine::Sprite> shade = QuillCommon::GetSprite("Black_blank.png");
        engine::Ref<engine::ProgressTimer> countdown = engine::ProgressTimer::Create(shade);
        countdown->SetType(engine::ProgressTimer::Type::Radial);
        countdown->SetReverseDirection(true);
        countdown->SetColor(engine::kBlack);
        countdown->SetOpacity(200);
        countdown->SetContentSize({121 * 0.57f, 70 * 0.57f});
        countdown->SetPosition(centreX, y);
        countdown->SetPercentage(100);
        const double id = item->nItemId;
        const double cooltime = item->nCooltime > 0 ? item->nCooltime : 2.0;
        countdown->RunAction(engine::RepeatForever::Create(engine::Sequence::Create({
            engine::ProgressFromTo::Create(cooltime / speed, 100, 0),
            engine::CallFunc::Create([id] { SkillManager::getInstance()->Attack(id); }),
            engine::DelayTime::Create(0.5 / speed),
        })));
        panel->AddChild(countdown, 1);
    }
}

void Game::RemoveBattleDeck() {
    RemoveChildrenByTag(kTagFriendDeck);
    friendDeck_ = nullptr;
    friendSlots_.clear();
}

void Game::PlayAttackMotion(double itemId, float speed) {
    if (speed <= 0) {
        speed = 1;
    }
    for (auto& [id, image] : friendSlots_) {
        if (id != itemId || !image) {
            continue;
        }
        auto motion = engine::Sequence::Create({
            engine::EaseIn::Create(engine::MoveBy::Create(0.25 / speed, {15, 0}), 2.5),
            engine::CallFunc::Create([itemId] { SkillManager::getInstance()->AttackDo(itemId); }),
            engine::EaseOut::Create(engine::MoveBy::Create(0.25 / speed, {-15, 0}), 2.5),
        });
        motion->SetTag(kTagMotion);
        image->RunAction(motion);
        return;
    }
}
