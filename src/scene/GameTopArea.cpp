// The top area of the play screen and the scene's redraws: stage, HP, enemy, level, the
// currency counters and the silver pot; the damage numbers and hit effects; the portrait.

#include <algorithm>
#include <string>

#include "engine/Actions.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "logic/SkillManager.h"
#include "scene/EffectPool.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"

using namespace game_scene;

namespace {

// Draws the upper part of the play scene and keeps it in step with the player, stage and enemy
// records. MakeTopArea builds the nodes once; the Update methods then read the live records and
// rewrite labels or move gauges, so a caller changes the record first and calls the matching
// Update after. Strikes show as pooled damage numbers and pooled slash and burst sprites that
// remove themselves when their actions end. Times passed through T shrink with the speed boost, so
// pooled actions built with it are stored under a key that holds the pace. The portrait is found
// by its tag, not by a member, and moves only by offsets that cancel out.
constexpr int kZTopArea = 2000;
constexpr int kTagBlink = 77;      // action tag of the "UP!" blink
constexpr int kTagGaugeMove = 78;  // action tag of a gauge's move
constexpr int kTagStageRoll = 79;  // action tag of the stage label's roll

// Places in the top area (screen points). Only the tap limits, the portrait and the effects are
// fixed by the game's look; the rest is laid out here.
constexpr engine::Vec2 kStageLabelAt{197, 672};
// Limit for the stage number's width, applied when the label is made and again after each roll,
// because a number with more digits needs a new fit.
constexpr float kStageLabelWidth = 108;
constexpr engine::Vec2 kStageGaugeAt{137, 652};
constexpr engine::Vec2 kRaceIconAt{22, 622};
constexpr engine::Vec2 kNameAt{44, 622};
constexpr engine::Vec2 kHpGaugeAt{14, 596};
constexpr engine::Vec2 kHpLabelAt{90, 596};
constexpr engine::Vec2 kEnemyRaceIconAt{372, 622};
constexpr engine::Vec2 kEnemyLabelAt{350, 622};
constexpr engine::Vec2 kEnemyHpGaugeAt{214, 596};
constexpr engine::Vec2 kEnemyHpLabelAt{304, 596};
constexpr engine::Vec2 kWarButtonAt{30, 672};
constexpr engine::Vec2 kSilverPotAt{318, 566};
constexpr engine::Vec2 kEnemyCentre{212, 470};
constexpr engine::Vec2 kPortraitAt{4, 417};

double T(double seconds) {
    // Game time to real time: 0.3 seconds at speed 2 becomes 0.15. The speed is read when an
    // action is built, so an action already running keeps its old pace.
    return seconds / Game::Speed();
}

const char* RaceIcon(int race) {
    return race == RACE_HUMAN ? "RACE_HUMAN.png"
           : race == RACE_ELF ? "RACE_ELF.png"
                              : "RACE_DEMON.png";
}

// A gauge: the bar image clipped by its mask, drawn from its left end; its x scale is the fill.
engine::Ref<engine::Sprite> AddGauge(engine::Node* parent, const std::string& bar,
                                     const std::string& mask, engine::Vec2 at, int z) {
    // The stencil and the bar are both anchored at their left middle, so scaling the bar in x
    // pulls in its right end while the left end stays in place. The clip stays unscaled, which
    // keeps the mask's outline whole at any fill.
    engine::Ref<engine::Sprite> stencil = QuillCommon::GetSprite(mask);
    stencil->SetAnchorPoint({0, 0.5f});
    engine::Ref<engine::ClippingNode> clip = engine::ClippingNode::Create(stencil);
    clip->SetPosition(at);
    engine::Ref<engine::Sprite> gauge = QuillCommon::GetSprite(bar);
    gauge->SetAnchorPoint({0, 0.5f});
    clip->AddChild(gauge);
    parent->AddChild(clip, z);
    // Only the bar is returned, since MoveGauge needs nothing else. The clip belongs to the parent
    // and holds the bar.
    return gauge;
}

void MoveGauge(engine::Sprite* gauge, double seconds, float fill, bool ease = false) {
    if (gauge == nullptr) {
        return;
    }
    // Ratio can give more than 1 when the current value is above the maximum, and a negative value
    // would flip the bar. The clamp keeps the bar inside its mask.
    fill = std::clamp(fill, 0.0f, 1.0f);
    // The previous move is stopped first, or two scale actions would pull the bar to different
    // fills. The new one starts from the scale the bar has now, so an interrupted gauge does not
    // jump.
    gauge->StopActionByTag(kTagGaugeMove);
    engine::Ref<engine::Action> move = engine::ScaleTo::Create(seconds, fill, 1.0f);
    if (ease) {
        move = engine::Ref<engine::Action>(engine::EaseInOut::Create(move, 2.0).get());
    }
    // The tag goes on after the optional easing wrap, because the outer action is the one that
    // runs and that the next StopActionByTag must find.
    move->SetTag(kTagGaugeMove);
    gauge->RunAction(move);
}

float Ratio(double now, double max) {
    // A maximum of zero or less gives an empty gauge instead of a division by zero. For example 30
    // of 120 gives 0.25.
    return max > 0 ? static_cast<float>(now / max) : 0.0f;
}

// The sprite of a frame of the field's sheet, or of an image file of that name.
engine::Ref<engine::Sprite> FieldSprite(const std::string& name) {
    if (engine::SpriteFrameCache::Find(name) != nullptr) {
        // The sheet is asked first, and a name it does not hold is taken as an image file.
        // ShowFrame makes the same choice, so a sprite made here can change to a name from either
        // source.
        return engine::Sprite::CreateWithSpriteFrameName(name);
    }
    return QuillCommon::GetSprite(name);
}

void ShowFrame(engine::Sprite* sprite, const std::string& name) {
    if (engine::SpriteFrameCache::Find(name) != nullptr) {
        sprite->SetSpriteFrame(name);
    } else {
        sprite->SetImage(name);
    }
}

const char* EffectRace(int race) {
    return race == RACE_HUMAN ? "HUMAN" : race == RACE_ELF ? "ELF" : "Demon";
}

// The names of a strike's effects for one race at one pace: the frames' common start, the two
// burst variants' frame names, and the pool's kinds. The effects' times follow the speed boost,
// so each pace has kinds of its own. A strike comes several times a second and the pace seldom
// changes: a race's names are made again only when it did.
struct StrikeNames {
    // No race and no pace yet: with the empty prefix this makes the first request for a slot build
    // its names.
    int race = -1;
    float pace = 0;
    std::string prefix;
    std::string slashKind;
    std::string variant[2];  // by the hit counter's parity
    std::string burstKind[2];
};

const StrikeNames& StrikeNamesFor(int race, float pace) {
    // One set for each race that has names of its own (a strike on the player's portrait shows
    // the enemy's race between the player's own).
    static StrikeNames byRace[3];
    // Races other than human and elf share the third slot. The race is compared as well as the
    // pace, so the slot is rebuilt if a different race lands in it. The reference returned stays
    // valid, but its strings change when the same slot is asked for at another pace.
    StrikeNames& names = byRace[race == RACE_HUMAN ? 0 : race == RACE_ELF ? 1 : 2];
    if (names.race != race || names.pace != pace || names.prefix.empty()) {
        names.race = race;
        names.pace = pace;
        names.prefix = std::string("EF_") + EffectRace(race) + "_eetc";
        const std::string at = " at " + std::to_string(pace);
        // For humans at pace 2 the slash kind reads "EF_HUMAN_eetc2 at 2.000000". The pace is in
        // the name because the effect's actions have their times fixed when they are built.
        names.slashKind = names.prefix + "2" + at;
        for (int odd = 0; odd < 2; ++odd) {
            // The demons' even burst is a single frame.
            const bool threeFrames = odd == 1 || race == RACE_HUMAN || race == RACE_ELF;
            names.variant[odd] = names.prefix + (odd == 1 ? "1" : "0");
            // The frame count is part of the kind, and ShowEffectAt works out its own count from
            // the same condition. The two tests must stay alike, or a kind would name a different
            // number of frames than its action plays.
            names.burstKind[odd] = names.variant[odd] + (threeFrames ? " of 3" : " of 1") + at;
        }
    }
    return names;
}

}  // namespace

// ------------------------------------------------------------------------------------ top area

void Game::MakeTopArea() {
    topPanel_ = QuillCommon::GetSprite("TOP_tap.png");
    // Anchored at its top middle and placed at the top edge of the visible area, so the panel
    // hangs from the screen's top whatever its height.
    topPanel_->SetAnchorPoint({0.5f, 1.0f});
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    topPanel_->SetPosition(screen.width / 2, screen.height);
    AddChild(topPanel_, kZTopArea);

    // The race-war entrance, dimmed until the race war opens at stage 30.
    engine::Ref<engine::MenuItemImage> war = engine::MenuItemImage::Create(
        "war_icon.png", "war_icon_t.png", [this](engine::MenuItem*) { EnterRaceWar(); });
    war->SetPosition(kWarButtonAt);
    engine::Ref<engine::Label> enter = TextLabel(Text("enter", "Enter"), 10);
    enter->SetPosition(war->ContentSize().width / 2, 6);
    war->AddChild(enter);
    if (Stage()->nNowStage < 30) {
        // Only the look changes below stage 30: the item stays in the menu and its callback still
        // calls EnterRaceWar.
        war->SetOpacity(100);
    }
    warButton_ = war;
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    menu->AddItem(war);
    AddChild(menu, kZTopArea + 1);

    stageLabel_ = NumberLabel(std::to_string(Stage()->nNowStage), 20);
    stageLabel_->EnableOutline(engine::kBlack, 2);
    stageLabel_->SetPosition(kStageLabelAt);
    QuillCommon::AutoChangeSizeForLabel(stageLabel_.get(), kStageLabelWidth);
    AddChild(stageLabel_, kZTopArea + 2);

    stageGauge_ = AddGauge(this, "TOP_tap_stage_gage.png", "TOP_tap_stage_gage_mask.png",
                           kStageGaugeAt, kZTopArea + 1);

    // The player's race icon is set here and not kept in a member, while the enemy's is kept
    // because UpdateEnemyLabel changes its image with each new enemy.
    engine::Ref<engine::Sprite> raceIcon = QuillCommon::GetSprite(RaceIcon(Settings()->nChrType));
    raceIcon->SetPosition(kRaceIconAt);
    AddChild(raceIcon, kZTopArea + 1);
    nameLabel_ = TextLabel("", 11);
    nameLabel_->SetAnchorPoint({0, 0.5f});
    nameLabel_->SetPosition(kNameAt);
    AddChild(nameLabel_, kZTopArea + 2);
    hpGauge_ =
        AddGauge(this, "TOP_tap_HP_gage.png", "TOP_tap_HP_mask.png", kHpGaugeAt, kZTopArea + 1);
    hpLabel_ = NumberLabel("", 11);
    hpLabel_->EnableOutline(engine::kBlack, 1);
    hpLabel_->SetPosition(kHpLabelAt);
    AddChild(hpLabel_, kZTopArea + 2);

    enemyRaceIcon_ = QuillCommon::GetSprite(RaceIcon(Logic()->GetNowEnemyRace()));
    enemyRaceIcon_->SetPosition(kEnemyRaceIconAt);
    AddChild(enemyRaceIcon_, kZTopArea + 1);
    if (!enemyLabel_) {
        // UpdateEnemyLabel may have run before the top area was built and made the label already.
        // It is then reused here with its text, and only placed and added to the scene.
        enemyLabel_ = TextLabel("", 11);
    }
    enemyLabel_->SetAnchorPoint({1, 0.5f});
    enemyLabel_->SetPosition(kEnemyLabelAt);
    AddChild(enemyLabel_, kZTopArea + 2);
    enemyHpGauge_ = AddGauge(this, "TOP_tap_HP_gage_Eenemy.png", "TOP_tap_HP_mask.png",
                             kEnemyHpGaugeAt, kZTopArea + 1);
    enemyHpLabel_ = NumberLabel("", 11);
    enemyHpLabel_->EnableOutline(engine::kBlack, 1);
    enemyHpLabel_->SetPosition(kEnemyHpLabelAt);
    AddChild(enemyHpLabel_, kZTopArea + 2);
    // Fills the enemy's name and the stage gauge. The name label and both HP labels stay empty
    // until UpdateLevel, UpdateHP and UpdateEnemyHP run.
    UpdateEnemyLabel();
    UpdateStage();
}

// ------------------------------------------------------------------------------------ redraws

void Game::UpdateHP() {
    const StatData* player = Player();
    if (hpLabel_) {
        hpLabel_->SetString(Notation(player->nHPNow) + " / " + Notation(player->nHPMax));
    }
    // The label changes at once while the bar follows over a tenth of a second of game time. A
    // missing label or gauge is skipped, so this may be called before the top area exists.
    MoveGauge(hpGauge_.get(), T(0.1), Ratio(player->nHPNow, player->nHPMax));
}

void Game::UpdateEnemyHP() {
    GameLogicManager* logic = Logic();
    const double now = logic->GetNowEnemyHPNow();
    const double max = logic->GetNowEnemyHPMax();
    if (enemyHpLabel_) {
        std::string text = Notation(now);
        text += " / ";
        // The maximum's text comes from enemyHpMaxText_, while the current value is formatted anew
        // on each call, as it is the part that changes with every hit.
        text += enemyHpMaxText_.Of(max);
        enemyHpLabel_->SetString(text);
    }
    MoveGauge(enemyHpGauge_.get(), T(0.2), Ratio(now, max));
}

void Game::UpdateEnemyLabel() {
    GameLogicManager* logic = Logic();
    if (!enemyLabel_) {
        // Made on demand without a parent, so an enemy can be set up before MakeTopArea runs. The
        // text waits in the label until MakeTopArea adds it to the scene.
        enemyLabel_ = TextLabel("", 11);
    }
    enemyLabel_->SetString("Lv." + std::to_string(logic->GetNowEnemyLevel()) + "\n" +
                           logic->GetNowEnemyName());
    if (enemyRaceIcon_) {
        enemyRaceIcon_->SetImage(RaceIcon(logic->GetNowEnemyRace()));
    }
}

float Game::StageGaugeWidth(int step) {
    // The result is a fill from 0 to 1, not a width in points. The steps are uneven, so they are
    // listed rather than computed, and any step outside 1 to 4, zero and negative ones too, gives
    // a full gauge.
    switch (step) {
        case 1:
            return 0.18f;
        case 2:
            return 0.38f;
        case 3:
            return 0.60f;
        case 4:
            return 0.80f;
        default:
            return 1.0f;
    }
}

void Game::UpdateStage(double seconds) {
    MoveGauge(stageGauge_.get(), T(seconds), StageGaugeWidth(Stage()->nStateStep), true);
}

namespace {
// After a second the stage label rolls away by 30 points, is rewritten, and rolls in from the
// other side.
void RollStageLabel(engine::Label* label, float direction) {
    if (label == nullptr) {
        return;
    }
    // A roll cut short leaves the label off its place and partly faded. The moves below are
    // relative, so without this reset each interruption would shift the label for good.
    label->StopActionByTag(kTagStageRoll);
    label->SetPosition(kStageLabelAt);
    label->SetOpacity(255);
    engine::Ref<engine::Label> keep = label;
    // With direction 1 the label rises from y 672 to 702 while it fades, jumps down 60 to 642
    // unseen, and rises 30 back to 672. Direction -1 mirrors this. The moves add up to zero, and
    // the first second is not shortened by the speed boost.
    auto roll = engine::Sequence::Create({
        engine::DelayTime::Create(1.0),
        engine::Spawn::Create(
            {engine::MoveBy::Create(T(0.3), {0, 30 * direction}), engine::FadeOut::Create(T(0.3))}),
        engine::CallFunc::Create([label] {
            // The stage is read when the old number has faded, not when the roll was started. If
            // the stage changes again during the wait, the newest number is the one that appears.
            label->SetString(std::to_string(Stage()->nNowStage));
            QuillCommon::AutoChangeSizeForLabel(label, kStageLabelWidth);
        }),
        engine::MoveBy::Create(0, {0, -60 * direction}),
        engine::Spawn::Create(
            {engine::MoveBy::Create(T(0.3), {0, 30 * direction}), engine::FadeIn::Create(T(0.3))}),
    });
    roll->SetTag(kTagStageRoll);
    label->RunAction(roll);
}
}  // namespace

void Game::UpdateStageUp() {
    RollStageLabel(stageLabel_.get(), 1);
}

void Game::UpdateStageDown() {
    RollStageLabel(stageLabel_.get(), -1);
}

void Game::UpdateLevel() {
    StatManager* stats = StatManager::getInstance();
    const int level = stats->GetLevel();
    if (levelLabel_) {
        levelLabel_->SetString("LV." + std::to_string(level));
    }
    if (nameLabel_) {
        nameLabel_->SetString("Lv." + std::to_string(level) + "\n" + Settings()->strUserName);
    }
    // The gauge has two states only: full when a level up can be paid or an evolution is due,
    // empty otherwise. The "UP!" mark follows the same condition.
    const bool offer = stats->IsFullMoneyForLevelUp() || stats->IsEvolutionMe();
    MoveGauge(levelGauge_.get(), T(0.3), offer ? 1.0f : 0.0f);
    if (upMark_) {
        // This method runs on each silver or gem change. A blink that already runs is left alone,
        // since restarting it each time would keep the mark stuck in its first fade.
        const bool blinking = upMark_->GetActionByTag(kTagBlink) != nullptr;
        if (offer && !blinking) {
            auto blink = engine::RepeatForever::Create(engine::Sequence::Create({
                engine::FadeOut::Create(0.5),
                engine::FadeIn::Create(0.5),
                engine::DelayTime::Create(1.0),
            }));
            blink->SetTag(kTagBlink);
            upMark_->RunAction(blink);
        } else if (!offer) {
            upMark_->StopActionByTag(kTagBlink);
            // The blink may be stopped in the middle of a fade, so full opacity is put back by
            // hand.
            upMark_->SetOpacity(255);
        }
    }
}

void Game::UpdateGold() {
    if (silverLabel_) {
        // Despite the method's name this counter shows nSilver; nGold is shown by UpdateOrb.
        // DoLevelUp picks between them by the currency it charged.
        silverLabel_->SetString(Notation(Player()->nSilver));
    }
    // A new balance can make a level up payable or not, so the gauge and the "UP!" mark are worked
    // out again.
    UpdateLevel();
}

void Game::UpdateOrb() {
    if (orbLabel_) {
        orbLabel_->SetString(QuillCommon::DoubleToString(Player()->nGold));
    }
}

void Game::UpdateGem() {
    if (gemLabel_) {
        gemLabel_->SetString(QuillCommon::DoubleToString(Player()->nGem));
    }
    UpdateLevel();
}

void Game::MakeTempGold() {
    // Takes away an earlier pot first, so a second call replaces it instead of stacking another on
    // top. The label is a child of the icon and leaves with it.
    RemoveChildrenByTag(kTagSilverPot);
    tempGoldIcon_ = QuillCommon::GetSprite("reward_silver_get.png");
    tempGoldIcon_->SetPosition(kSilverPotAt);
    AddChild(tempGoldIcon_, kZTopArea + 1, kTagSilverPot);
    tempGoldLabel_ = NumberLabel("", 11);
    tempGoldLabel_->SetTextColor({242, 255, 3});
    tempGoldLabel_->EnableOutline(engine::kBlack, 2);
    tempGoldLabel_->SetPosition(tempGoldIcon_->ContentSize().width / 2, -8);
    tempGoldIcon_->AddChild(tempGoldLabel_);
    UpdateTempGold();
}

void Game::UpdateTempGold() {
    if (!tempGoldLabel_) {
        return;
    }
    const double pot = Player()->nTempGold;
    // An empty pot shows no text rather than a zero.
    tempGoldLabel_->SetString(pot > 0 ? Notation(pot) : "");
}

// ------------------------------------------------------------------------------------ numbers

namespace {
// A damage number's actions: it floats up, and meanwhile it pops, stretches and fades; it leaves
// when its float ends, the longest of the two. Its pace is its own: these times are not halved by
// the speed boost. The two run side by side on the number, as parts of a spawn would (each
// steps by the same times, the float first), without the spawn's own step every tick.
std::vector<engine::Ref<engine::Action>> FloatDamageActions() {
    // The pop takes 0.2 + 0.15 + 0.05 + 0.1 + 0.2 + 0.3 = 1.0 second, and the float takes 1.4. The
    // number is therefore fully faded for the last 0.4 seconds before RemoveSelf takes it out.
    return {
        engine::Sequence::Create({
            engine::MoveBy::Create(1.4, {0, 170}),
            engine::RemoveSelf::Create(),
        }),
        engine::Sequence::Create({
            engine::FadeIn::Create(0.2),
            engine::ScaleTo::Create(0.15, 1.5f, 0.7f),
            engine::DelayTime::Create(0.05),
            engine::ScaleTo::Create(0.1, 1.0f, 1.0f),
            engine::DelayTime::Create(0.2),
            engine::EaseOut::Create(engine::FadeOut::Create(0.3), 1.5),
        }),
    };
}

// A damage number near the enemy.
void FloatDamage(EffectPool<engine::Label>& pool, engine::Node* parent, double damage, int order,
                 bool critical, engine::Color3 colour) {
    const float fontSize = critical ? 32 : 20;
    // The two kinds differ in font size, which is fixed when the label is made. Text, colour,
    // outline and place are set again below on every use, as a label from the pool may carry those
    // of an earlier hit.
    const auto& effect = pool.Take(
        critical ? "critical" : "plain", [fontSize] { return NumberLabel("", fontSize); },
        [](engine::Node*) { return FloatDamageActions(); });
    engine::Label* number = effect.node.get();
    number->SetString(Notation(damage));
    number->SetTextColor(colour);
    // A deep red ring keeps the white figure at 4.5:1 and more against it.
    number->EnableOutline(critical ? engine::Color3{200, 0, 0} : engine::kBlack, critical ? 2 : 1);
    number->SetAnchorPoint({0, 0});
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    // Measured after the text is set, because the centring depends on the width of this number. On
    // a screen 400 wide, a number 40 wide gives c = 200 - 20 + 30 = 210, so x falls between 140
    // and 260.
    const engine::Size size = number->ContentSize();
    const int c = static_cast<int>(screen.width / 2 - size.width / 2 + 30);
    const int e = static_cast<int>(screen.height / 2 - size.height / 2 + 50);
    number->SetPosition(static_cast<float>(QuillCommon::GetRandom(c - 70, c + 50)),
                        static_cast<float>(QuillCommon::GetRandom(e, e + 90)));
    // The first action is a fade in, so the number starts unseen; otherwise it would flash at full
    // strength before the first step.
    number->SetOpacity(0);
    effect.Run();
    parent->AddChild(effect.node, order);
}
}  // namespace

void Game::DamageEnemyNum(double damage, int order, bool critical) {
    // Shares one pool with DamageEnemyFriendNum. That works because FloatDamage sets the colour on
    // each use.
    FloatDamage(numberEffects_, this, damage, order, critical, engine::kWhite);
}

void Game::DamageEnemyFriendNum(double damage, int order, bool critical) {
    // Companion hits float the same way, in the companions' pale blue.
    FloatDamage(numberEffects_, this, damage, order, critical, {170, 230, 255});
}

void Game::DamageMeNum(double damage) {
    // Made new for each hit instead of taken from the pool. It starts at x 34 to 64 and y 477,
    // over the portrait, and its wait and fade (0.5 + 0.3) end together with the 0.8 second rise.
    engine::Ref<engine::Label> number = NumberLabel("- " + Notation(damage), 18);
    number->SetTextColor({255, 60, 60});
    number->EnableOutline(engine::kBlack, 1);
    number->SetPosition(kPortraitAt.x + 30 + static_cast<float>(QuillCommon::GetRandom(0, 30)),
                        kPortraitAt.y + 60);
    number->RunAction(engine::Sequence::Create({
        engine::Spawn::Create({engine::MoveBy::Create(T(0.8), {0, 60}),
                               engine::Sequence::Create({engine::DelayTime::Create(T(0.5)),
                                                         engine::FadeOut::Create(T(0.3))})}),
        engine::RemoveSelf::Create(),
    }));
    AddChild(number, kZEffects);
}

// ------------------------------------------------------------------------------------ effects

void Game::ShowCriticalEffect() {
    engine::Ref<engine::Sprite> mark = FieldSprite("Critical.png");
    const engine::Size size = mark->ContentSize();
    // Half the mark's size is added so that the random range describes its lower left corner,
    // which keeps a large mark from being cut off at the left edge.
    mark->SetPosition(static_cast<float>(QuillCommon::GetRandom(0, 70)) + size.width / 2,
                      static_cast<float>(QuillCommon::GetRandom(148, 362)) + size.height / 2);
    mark->SetOpacity(0);
    // Not halved by the speed boost.
    mark->RunAction(engine::Sequence::Create({
        engine::FadeIn::Create(0.2),
        engine::DelayTime::Create(0.3),
        engine::Spawn::Create({engine::FadeOut::Create(0.2), engine::ScaleTo::Create(0.2, 0.0f)}),
        engine::RemoveSelf::Create(),
    }));
    AddChild(mark, kZEffects);
}

void Game::ShowEffect(int race, bool half, int order) {
    // Spreads the strikes over a square around the enemy's centre: x 172 to 252 and y 430 to 510.
    // ShowEffectAt does the drawing and is used directly when the place is known.
    ShowEffectAt(race, half, order,
                 {kEnemyCentre.x + static_cast<float>(QuillCommon::GetRandom(-40, 40)),
                  kEnemyCentre.y + static_cast<float>(QuillCommon::GetRandom(-40, 40))});
}

void Game::ShowEffectAt(int race, bool half, int order, engine::Vec2 at) {
    // After 900000, an even count, the counter goes back to 1, an odd one, so the two burst
    // variants keep alternating across the wrap.
    hitCounter_ = hitCounter_ + 1 > 900000 ? 1 : hitCounter_ + 1;
    const StrikeNames& names = StrikeNamesFor(race, Speed());
    const std::string& prefix = names.prefix;
    const float scale = half ? 0.5f : 1.0f;

    // The maker and action lambdas here hold references to locals of this call, so they are only
    // valid while Take itself runs and must not be kept for later.
    const auto& slash = strikeEffects_.Take(
        names.slashKind, [&prefix] { return FieldSprite(prefix + "2_0.png"); },
        [](engine::Node*) -> engine::Ref<engine::Action> {
            return engine::Sequence::Create({
                engine::DelayTime::Create(T(0.198)),
                engine::FadeOut::Create(T(0.1)),
                engine::RemoveSelf::Create(),
            });
        });
    slash.node->SetPosition(at);
    // Set on each use for the slash and the burst alike: half-size and full-size strikes share the
    // same kinds, so a pooled sprite may come back with the other scale.
    slash.node->SetScale(scale);
    slash.node->SetRotation(static_cast<float>(QuillCommon::GetRandom(-150, 150)));
    slash.Run();
    AddChild(slash.node, order);

    // Two burst variants by the hit counter's parity; the demons' second is a single frame.
    const bool odd = hitCounter_ % 2 == 1;
    const bool threeFrames = odd || race == RACE_HUMAN || race == RACE_ELF;
    const std::string& variant = names.variant[odd ? 1 : 0];
    const auto frame = [&variant](int i) { return variant + "_" + std::to_string(i) + ".png"; };
    const auto& burst = strikeEffects_.Take(
        names.burstKind[odd ? 1 : 0], [&frame] { return FieldSprite(frame(0)); },
        [&frame, threeFrames](engine::Node* node) -> engine::Ref<engine::Action> {
            auto* raw = static_cast<engine::Sprite*>(node);
            std::vector<engine::Ref<engine::Action>> steps;
            const int frames = threeFrames ? 3 : 1;
            for (int i = 0; i < frames; ++i) {
                if (i > 0) {
                    // The frame's name is copied into the callback, because it runs long after
                    // this call's locals are gone. The sprite is held by plain pointer, since an
                    // action owning the node it runs on would keep that node alive.
                    steps.push_back(
                        engine::CallFunc::Create([raw, name = frame(i)] { ShowFrame(raw, name); }));
                }
                // Three frames of 0.066 make 0.198, the same time the slash stays before it fades,
                // so the burst is gone when the slash begins to disappear.
                steps.push_back(engine::DelayTime::Create(T(0.066)));
            }
            steps.push_back(engine::RemoveSelf::Create());
            return engine::Sequence::Create(std::move(steps));
        });
    burst.node->SetPosition(at.x + static_cast<float>(QuillCommon::GetRandom(-20, 20)),
                            at.y + static_cast<float>(QuillCommon::GetRandom(-20, 20)));
    burst.node->SetScale(scale);
    burst.Run();
    AddChild(burst.node, order);
}

void Game::ShowRaceEffect(int race) {
    ShowEffect(race, true, kZHitEffects);
}

void Game::TopDamageEffect() {
    if (!topPanel_) {
        return;
    }
    // The tints go to fixed colours, not by offsets, so flashes that overlap under quick hits
    // still finish at white.
    topPanel_->RunAction(engine::Sequence::Create({
        engine::TintTo::Create(T(0.1), {230, 0, 0}),
        engine::DelayTime::Create(T(0.1)),
        engine::TintTo::Create(T(0.1), engine::kWhite),
    }));
}

void Game::DamageMyAttackImg() {
    engine::Node* portrait = GetChildByTag(kTagPortrait);
    if (portrait == nullptr || !enemyReady_ || Helper()->bPopupOpen || busy_) {
        return;
    }
    // Half of the jolts go up first and half go down first. The direction is part of the key,
    // because the stored actions have their height built in and would otherwise repeat whichever
    // came first.
    const bool up = QuillCommon::GetRandom(0, 1) == 0;
    for (const auto& jolt :
         strikeMoves_.Take(StrikeMoveKey(StrikeMove::Jolt, Speed(), up ? 1 : 0), [up] {
             const float height = up ? 5.0f : -5.0f;
             return ActionPool::Actions{engine::Sequence::Create({
                 engine::MoveBy::Create(T(0.05), {0, height}),
                 engine::MoveBy::Create(T(0.05), {0, -height}),
             })};
         })) {
        portrait->RunAction(jolt);
    }
    const engine::Rect box = portrait->BoundingBox();
    // The strike lands on the middle of the portrait as drawn, at half size and one layer above
    // it, in the race of the enemy that dealt it.
    ShowEffectAt(Logic()->GetNowEnemyRace(), true, kZPortrait + 1, {box.MidX(), box.MidY()});
}

void Game::MyImgAttackAni() {
    engine::Node* portrait = GetChildByTag(kTagPortrait);
    if (portrait == nullptr) {
        return;
    }
    // The portrait lunges 20 points to the right and comes back, so it ends where it began.
    // Nothing but the pace varies here, hence the fixed variant 0 in the key.
    for (const auto& bump : strikeMoves_.Take(StrikeMoveKey(StrikeMove::Bump, Speed(), 0), [] {
             return ActionPool::Actions{engine::Sequence::Create({
                 engine::MoveBy::Create(T(0.1), {20, 0}),
                 engine::MoveBy::Create(T(0.1), {-20, 0}),
             })};
         })) {
        portrait->RunAction(bump);
    }
}

void Game::ShowPortrait() {
    // A portrait that is already up is kept as it is, even if the character has changed since.
    // RebuildPortrait is the way to refresh it.
    if (GetChildByTag(kTagPortrait) != nullptr) {
        return;
    }
    const StatData* player = Player();
    engine::Ref<engine::Node> portrait =
        MakeChrImageSmall(GetRaceItem(Settings()->nChrType, player->nImgId));
    portrait->SetScale(0.7f);
    portrait->SetAnchorPoint({0, 0});
    portrait->SetPosition(kPortraitAt);
    AddChild(portrait, kZPortrait, kTagPortrait);
}

void Game::RemovePortrait() {
    RemoveChildrenByTag(kTagPortrait);
}

void Game::RebuildPortrait() {
    // The character's image is fixed when the portrait is made, so an evolution has to make a new
    // one. Whether it was up is noted before the removal, so a hidden portrait stays hidden.
    const bool present = GetChildByTag(kTagPortrait) != nullptr;
    RemovePortrait();
    if (present) {
        ShowPortrait();
    }
}
