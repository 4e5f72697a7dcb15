/*
 * Supplies what the battle modes share on their stage: chance tests, race texts and pictures,
 * health gauges, hit effects and timers. Movement is done with engine actions; durations passed
 * through T shrink as the game speed rises, while the others stay in plain seconds. The portrait,
 * foes, flashes and tagged timers are children found again by tag, so FlashFoe works only after
 * BringOnFoe has run with the same flash tag.
 */
#include "scene/battle/BattleStage.h"

#include <algorithm>

#include "engine/Actions.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Random.h"
#include "logic/RuleText.h"
#include "logic/TreasureManager.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"

using namespace game_scene;

namespace battle {

float SpeedFactor() {
    return Game::Speed();
}

// At speed 2, an effect of 0.3 seconds takes 0.15. The speed is a divisor and must be above zero.
double T(double seconds) {
    return seconds / SpeedFactor();
}

int Roll() {
    auto bits = engine::FreshRandom();
    return static_cast<int>(engine::UniformInt(*bits, 1, 1000));
}

// The chance is in percent and the roll in tenths of one, with a flat 50 on top: 12.5 gives 125 +
// 50, so rolls up to 175 are critical. Even a chance of 0 leaves rolls up to 50.
bool IsCritical(double chance, int roll) {
    return roll <= static_cast<int>(chance * 10) + 50;
}

// No flat bonus here: a chance of 0 sets the limit to 0, which a roll starting at 1 never meets.
// Fractions below a tenth are cut off, so 12.34 counts as 123.
bool IsAvoided(double chance, int roll) {
    return roll <= static_cast<int>(chance * 10);
}

double TreasureValue(const char* key) {
    return TreasureManager::getInstance()->GetTreasureVal(key);
}

int PlayerRace() {
    return Settings()->nChrType;
}

std::string RaceWord(int race) {
    return RuleText::RaceWord(race);
}

std::string RaceName(int race) {
    const std::string word = RaceWord(race);
    // The word is both the text key and the fallback shown when no text is found.
    return Text(word, word);
}

std::string RaceIcon(int race) {
    // Any value other than human or demon gets the elf picture; RaceBackground does the same.
    return race == RACE_HUMAN   ? "RACE_HUMAN.png"
           : race == RACE_DEMON ? "RACE_DEMON.png"
                                : "RACE_ELF.png";
}

std::string RaceBackground(int race) {
    return race == RACE_HUMAN   ? "battle_bg_human.png"
           : race == RACE_DEMON ? "battle_bg_demon.png"
                                : "battle_bg_elf.png";
}

void Gauge::Show(double value, double maximum, double seconds) {
    // Health below zero shows as 0. A value above the maximum fills the bar but keeps its number:
    // 250 of 200 reads as such over a full bar.
    const double shown = std::max(value, 0.0);
    // A maximum of zero gives an empty bar instead of a division by zero; 50 of 200 gives 0.25.
    const float fraction =
        maximum > 0 ? static_cast<float>(std::clamp(shown / maximum, 0.0, 1.0)) : 0.0f;
    if (bar) {
        // Stops a glide still under way, so two scalings never pull the bar towards different
        // lengths. The text changes at once.
        bar->StopAllActions();
        bar->RunAction(engine::ScaleTo::Create(seconds, fraction, 1.0f));
    }
    if (text) {
        text->SetString(Notation(shown) + " / " + Notation(maximum));
    }
}

engine::Ref<BattleStage> BattleStage::Create(Game& game) {
    engine::Ref<BattleStage> stage = engine::Make<BattleStage>(game);
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    stage->SetContentSize(screen);
    engine::Ref<engine::Sprite> backdrop = QuillCommon::GetSprite("Black_Bg.png");
    // Hung from the top middle, so the picture meets the top edge whatever the screen's height.
    backdrop->SetAnchorPoint({0.5f, 1});
    backdrop->SetPosition(screen.width / 2, screen.height);
    stage->AddChild(backdrop, -10);
    return stage;
}

Gauge BattleStage::AddGauge(engine::Node* parent, engine::Vec2 at, const std::string& bar,
                            const std::string& mask, float textSize, int z) {
    Gauge gauge;
    // The mask clips the bar but is not scaled with it, so the gauge keeps its outline while the
    // bar shortens. Both are anchored at the left, which makes the bar empty from the right.
    engine::Ref<engine::Sprite> stencil = QuillCommon::GetSprite(mask);
    stencil->SetAnchorPoint({0, 0.5f});
    engine::Ref<engine::ClippingNode> clip = engine::ClippingNode::Create(stencil);
    clip->SetPosition(at);
    gauge.bar = QuillCommon::GetSprite(bar);
    gauge.bar->SetAnchorPoint({0, 0.5f});
    clip->AddChild(gauge.bar);
    parent->AddChild(clip, z);
    gauge.text = TextLabel("", textSize);
    gauge.text->SetTextColor(engine::kWhite);
    gauge.text->EnableOutline(engine::kBlack, 1);
    // The text is centred over at least 100 points, so it keeps clear of the left end even when
    // the bar's picture is narrow or has no size.
    const float width = std::max(gauge.bar->ContentSize().width, 100.0f);
    gauge.text->SetPosition(at.x + width / 2, at.y);
    parent->AddChild(gauge.text, z + 1);
    return gauge;
}

void BattleStage::UpdateMyHP() {
    GameLogicManager* logic = Logic();
    myGauge.Show(logic->myHP, logic->myHPMax, T(0.2));
}

void BattleStage::DamageMeNum(double damage, bool critical) {
    engine::Node* portrait = GetChildByTag(kTagPortrait);
    // Without a portrait on the stage the number still appears, at a fixed place.
    const engine::Vec2 at = portrait != nullptr ? engine::Vec2{portrait->BoundingBox().MidX(),
                                                               portrait->BoundingBox().MaxY()}
                                                : engine::Vec2{80, 400};
    // The random shift sideways keeps numbers from quick hits from all landing on one spot.
    FloatNumber({at.x + static_cast<float>(QuillCommon::GetRandom(0, 30)), at.y},
                "- " + Notation(damage), {242, 46, 46}, critical ? 28.0f : 18.0f);
}

void BattleStage::DamageMyAttackImg(int attackerRace) {
    engine::Node* portrait = GetChildByTag(kTagPortrait);
    if (portrait == nullptr) {
        return;
    }
    const float jolt = QuillCommon::GetRandom(0, 1) == 0 ? 5.0f : -5.0f;
    // The two moves cancel out, so the portrait ends where it began.
    portrait->RunAction(engine::Sequence::Create({
        engine::MoveBy::Create(T(0.05), {0, jolt}),
        engine::MoveBy::Create(T(0.05), {0, -jolt}),
    }));
    const engine::Rect box = portrait->BoundingBox();
    HitEffect(attackerRace, {box.MidX(), box.MidY()});
}

void BattleStage::MyImgAttackAni() {
    engine::Node* portrait = GetChildByTag(kTagPortrait);
    if (portrait == nullptr) {
        return;
    }
    // Plain seconds, not passed through T: the lunge does not shorten with the game speed.
    portrait->RunAction(engine::Sequence::Create({
        engine::MoveBy::Create(0.1, {20, 0}),
        engine::MoveBy::Create(0.1, {-20, 0}),
    }));
}

void BattleStage::FloatNumber(engine::Vec2 at, const std::string& text, engine::Color3 colour,
                              float size) {
    engine::Ref<engine::Label> number = NumberLabel(text, size);
    number->SetTextColor(colour);
    number->EnableOutline(engine::kBlack, 1);
    number->SetPosition(at);
    // The fade starts at 0.5 and lasts 0.3, so it ends together with the 0.8 rise. The label then
    // removes itself; otherwise spent numbers would pile up on the stage.
    number->RunAction(engine::Sequence::Create({
        engine::Spawn::Create({engine::MoveBy::Create(T(0.8), {0, 60}),
                               engine::Sequence::Create({engine::DelayTime::Create(T(0.5)),
                                                         engine::FadeOut::Create(T(0.3))})}),
        engine::RemoveSelf::Create(),
    }));
    AddChild(number, 50);
}

void BattleStage::HitEffect(int race, engine::Vec2 at) {
    game_.ShowEffectAt(race, true, Game::kZTopLayer + 1000, at);
}

void BattleStage::RedTint(engine::Node* node) {
    if (node == nullptr) {
        return;
    }
    // Ends on white, the neutral tint, which gives the picture its own colours back.
    node->RunAction(engine::Sequence::Create({
        engine::TintTo::Create(T(0.1), {230, 0, 0}),
        engine::DelayTime::Create(T(0.1)),
        engine::TintTo::Create(T(0.1), engine::kWhite),
    }));
}

engine::Vec2 BattleStage::BringOnFoe(const std::string& image, int tag, int flashTag, int z) {
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    const engine::Vec2 place{screen.width / 2 - 20, screen.height / 2 + 25};
    engine::Ref<engine::Sprite> foe = QuillCommon::GetSprite(image);
    // Starts small and transparent at the right edge, then slides, grows and fades in together.
    // The jolt is undone by its opposite, so the foe comes to rest on `place`, which is returned
    // for the caller's own placing.
    foe->SetPosition(screen.width, screen.height / 2);
    foe->SetScale(0.7f);
    foe->SetOpacity(0);
    const float jolt = QuillCommon::GetRandom(1, 10) > 4 ? -20.0f : 20.0f;
    foe->RunAction(engine::Sequence::Create({
        engine::Spawn::Create({engine::MoveTo::Create(T(0.3), place),
                               engine::ScaleTo::Create(T(0.3), 1.0f),
                               engine::FadeIn::Create(T(0.15))}),
        engine::MoveBy::Create(T(0.075), {0, jolt}),
        engine::MoveBy::Create(T(0.075), {0, -jolt}),
    }));
    AddChild(foe, z, tag);
    // A second, invisible copy waits just above the foe's resting place until FlashFoe shows it.
    engine::Ref<engine::Sprite> flash = QuillCommon::GetSprite(image);
    flash->SetPosition(place);
    flash->SetOpacity(0);
    AddChild(flash, z + 1, flashTag);
    return place;
}

void BattleStage::FlashFoe(int flashTag) {
    engine::Node* flash = GetChildByTag(flashTag);
    if (flash == nullptr) {
        return;
    }
    // A flash cut short may have been left anywhere between scale 1 and 2, so both its actions and
    // its scale are reset first. The sequence ends transparent and back at scale 1, ready for the
    // next hit.
    flash->StopAllActions();
    flash->SetScale(1);
    flash->RunAction(engine::Sequence::Create({
        engine::FadeIn::Create(0.1),
        engine::Spawn::Create({engine::ScaleTo::Create(0.4, 2.0f), engine::FadeOut::Create(0.4)}),
        engine::ScaleTo::Create(0.1, 1.0f),
    }));
}

void BattleStage::RepeatOn(int tag, double seconds, std::function<void()> step) {
    // The timer runs on a node of its own, so removing the child with this tag stops it without
    // touching the stage's other actions. The first step comes after one full delay.
    engine::Ref<engine::Node> timer = engine::Node::Create();
    AddChild(timer, 0, tag);
    timer->RunAction(engine::RepeatForever::Create(engine::Sequence::Create({
        engine::DelayTime::Create(seconds),
        engine::CallFunc::Create(std::move(step)),
    })));
}

void BattleStage::Every(double seconds, std::function<void()> step, unsigned times) {
    auto once = engine::Sequence::Create(
        {engine::DelayTime::Create(seconds), engine::CallFunc::Create(std::move(step))});
    // Zero means without end. These actions run on the stage itself and carry no tag, so unlike
    // RepeatOn they cannot be stopped one by one through a child.
    if (times == 0) {
        RunAction(engine::RepeatForever::Create(once));
    } else {
        RunAction(engine::Repeat::Create(once, times));
    }
}

void BattleStage::After(double seconds, std::function<void()> step) {
    // Runs the step once, on the stage's own actions, so what the step captures must stay valid
    // until the delay is over.
    RunAction(engine::Sequence::Create(
        {engine::DelayTime::Create(seconds), engine::CallFunc::Create(std::move(step))}));
}

}  // namespace battle
