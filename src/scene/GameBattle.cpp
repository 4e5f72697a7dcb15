// The tap battle: strikes, the enemy's blows, and the sequences of a kill, a cleared wave, a
// death and the walk to the next wave.

#include <algorithm>
#include <string>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "logic/SkillManager.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"

using namespace game_scene;

namespace {

// Where the current enemy stands (its centre), and how the queue behind it recedes.
constexpr engine::Vec2 kEnemyCentre{212, 470};
// SetEnemy also applies this to the index in the wave to choose the size a newly advanced enemy
// grows from.
constexpr float kQueueShrink = 0.15f;  // per place behind the current enemy
constexpr float kQueueShift = 20;      // points per place
// SetEnemy multiplies it by the enemy's scale, so at 0.85 the shadow lies 52.7 points below the
// centre and still meets the smaller figure's feet.
constexpr float kShadowDrop = 62;      // from the enemy's centre to its feet

// These keys name the scheduled callbacks. A timer can only be stopped with the key it was started
// with, so Schedule and Unschedule must share these constants.
const char* const kEnemyAttackKey = "EnemyAttack";
const char* const kWalkKey = "DelayMakeNextEnemy";
const char* const kDiedKey = "MeDied";
const char* const kEnemyDoneKey = "SetEnemyDone";

constexpr engine::Color3 kHitRed{230, 0, 0};
// A red that reads on the dark toast board (4.5:1 and more).
constexpr engine::Color3 kToastRed{255, 96, 96};

// An animation time under the speed boost.
double T(double seconds) {
    // The speed is read when an action is built, so a change of speed does not touch actions
    // already running. At speed 2, T(0.5) gives 0.25 s.
    return seconds / Game::Speed();
}

// A squash of the struck enemy, `depth` 0 to 5 (to 98.5 to 99 % of its width or height): both
// ways, one of them starting when the other has gone halfway, in the order they are run.
ActionPool::Actions SquashActions(int depth, bool yFirst) {
    const float s = 0.985f + 0.001f * static_cast<float>(depth);
    const double t = T(0.1);
    const auto squash = [s, t](bool y, bool delayed) -> engine::Ref<engine::Action> {
        std::vector<engine::Ref<engine::Action>> steps;
        // The delay equals one half of the squash, so the second axis starts shrinking just as the
        // first starts back: at speed 1 the pair lasts 0.3 s.
        if (delayed) {
            steps.push_back(engine::DelayTime::Create(t));
        }
        steps.push_back(engine::ScaleTo::Create(t, y ? 1.0f : s, y ? s : 1.0f));
        // Each squash ends at full size, so quick repeated strikes cannot shrink the enemy bit by
        // bit.
        steps.push_back(engine::ScaleTo::Create(t, 1.0f, 1.0f));
        return engine::Sequence::Create(std::move(steps));
    };
    if (yFirst) {
        return {squash(false, true), squash(true, false)};
    }
    return {squash(false, false), squash(true, true)};
}

// A bob: up by `height` and back down, each move taking `seconds`.
void AddBob(std::vector<engine::Ref<engine::Action>>& moves, float height, double seconds) {
    moves.push_back(engine::MoveBy::Create(T(seconds), {0, height}));
    moves.push_back(engine::MoveBy::Create(T(seconds), {0, -height}));
}

}  // namespace

// ------------------------------------------------------------------------------------ strikes

void Game::Strike(bool tap) {
    const PlayerStrike strike = Logic()->RollPlayerStrike(tap);
    if (strike.critical) {
        ShowCriticalEffect();
    }
    Effect("Atk0.mp3");
    ShowEffect(Settings()->nChrType, false, kZHitEffects);
    // The damage goes in before the portrait bump: a killing blow sets busy_ here, and
    // BumpPortrait then does nothing.
    TouchAttack(strike.damage);
    DamageEnemyNum(strike.damage, kZEffects, strike.critical);
    BumpPortrait();
}

// Bumps the hero's portrait only while a fight is really going on: the portrait exists, the enemy
// has arrived, no popup is open and no kill, death or walk is under way.
void Game::BumpPortrait() {
    if (GetChildByTag(kTagPortrait) == nullptr || !enemyReady_ || Helper()->bPopupOpen || busy_) {
        return;
    }
    MyImgAttackAni();
}

// Takes the damage off the current enemy for both the player and the companions, and starts the
// kill sequence once its HP is gone. It does not check for an enemy already down: another call at
// zero HP would start a second kill sequence, which is why FriendHit asks IsEnemyDefeated first.
void Game::TouchAttack(double damage) {
    GameLogicManager* logic = Logic();
    logic->DamageEnemy(damage);
    UpdateEnemyHP();
    logic->DamageSound(logic->GetNowEnemyRace(), logic->GetNowEnemyRaceId());

    const int index = logic->wavePosition;
    engine::Node* enemy = GetChildByTag(kTagEnemy + index);
    if (logic->GetNowEnemyHPNow() <= 0) {
        // From here until the next enemy is set up, EnemyAttack and DelayHPUpdate return early, so
        // the fallen enemy cannot hurt the player.
        busy_ = true;
        // Kept in a member because EnemyKillAfterDo needs the answer half a second later, when it
        // chooses between the next enemy and the end of the wave.
        killedLast_ = logic->IsAllEnemyClear();
        if (killedLast_) {
            SkillManager::getInstance()->HideFriendBattle();
            RemovePortrait();
        }
        // Stopping the flash also drops a blow still waiting in its sequence.
        if (engine::Node* flash = GetChildByTag(kTagFlash + index)) {
            flash->StopAllActions();
            flash->SetOpacity(0);
        }
        if (enemy != nullptr) {
            enemy->RunAction(engine::Sequence::Create({
                engine::FadeOut::Create(T(0.5)),
                engine::CallFunc::Create([this] { EnemyKillAfterDo(); }),
            }));
        } else {
            // With no enemy node to carry the fade, a timer of the same length continues the kill;
            // otherwise busy_ would stay set and the battle would stand still.
            ScheduleOnce("EnemyKillAfterDo", static_cast<float>(T(0.5)),
                         [this](float) { EnemyKillAfterDo(); });
        }
    }
    if (enemy == nullptr) {
        return;
    }
    // The struck enemy squashes a little, one way and then the other, or the other way first.
    const int depth = QuillCommon::GetRandom(0, 5);
    const bool yFirst = QuillCommon::GetRandom(0, 100) > 49;
    // The key tells apart each depth and order: depth 3 with y first gives 3 * 2 + 1 = 7, with x
    // first 6. The speed belongs to it because SquashActions builds its durations with T.
    for (const auto& squash :
         strikeMoves_.Take(StrikeMoveKey(StrikeMove::Squash, Speed(), depth * 2 + (yFirst ? 1 : 0)),
                           [depth, yFirst] { return SquashActions(depth, yFirst); })) {
        enemy->RunAction(squash);
    }
}

// ------------------------------------------------------------------------------------ enemy blows

void Game::EnemyAttack() {
    // Only an enemy on screen strikes; its counter only moves then.
    if (!enemyReady_) {
        return;
    }
    enemyTicks_ = NextTick(enemyTicks_);
    // The timer's interval does not depend on the speed. Below speed 2 odd counts are passed over,
    // so count 3 does nothing and count 4 strikes; from speed 2 on, each count may strike.
    if (Speed() < 2 && enemyTicks_ % 2 != 0) {
        return;
    }
    // Tested after the counter has moved, so the count runs on through a kill sequence or a side
    // mode.
    if (busy_ || BattleModeRuns()) {
        return;
    }
    engine::Node* flash = GetChildByTag(kTagFlash + Logic()->wavePosition);
    // Without a flash to play, the blow lands at once, so the damage does not depend on the node
    // being there.
    if (flash == nullptr) {
        DelayHPUpdate();
        return;
    }
    RunEnemyAttackAnimation(flash);
}

// The hit flash of the striking enemy swells and fades; 0.1 s in, its blow lands. It keeps its
// own pace: these times are not halved by the speed boost.
void Game::RunEnemyAttackAnimation(engine::Node* flash) {
    // An earlier flash may still be running, so it is stopped and the node put back to its waiting
    // state: full size and transparent. The last step of the new sequence brings it back to that
    // same state.
    flash->StopAllActions();
    flash->SetScale(1);
    flash->SetOpacity(0);
    flash->RunAction(engine::Sequence::Create({
        engine::FadeIn::Create(0.1),
        engine::CallFunc::Create([this] { DelayHPUpdate(); }),
        engine::Spawn::Create({engine::ScaleTo::Create(0.4, 2.0f), engine::FadeOut::Create(0.4)}),
        engine::ScaleTo::Create(0.1, 1.0f),
    }));
}

// Carries one enemy blow to its end: dodged, survived, revived or dead. It runs from the flash's
// callback, or straight from EnemyAttack when there is no flash.
void Game::DelayHPUpdate() {
    // The enemy fell during the flash (or the player did): its blow never lands. A new wave's
    // opening blow lands before the enemy is ready to be hit, so readiness does not gate it.
    if (busy_) {
        return;
    }
    const EnemyStrike strike = Logic()->RollEnemyStrike();
    // A dodge skips only the sound, the red tint and the numbers; the HP display and the check for
    // a fallen player below run either way.
    if (!strike.dodged) {
        Effect("Atk0.mp3");
        for (int tag : {kTagBackBg, kTagFrontBg}) {
            if (engine::Node* bg = GetChildByTag(tag)) {
                bg->RunAction(engine::Sequence::Create({
                    engine::TintTo::Create(T(0.1), kHitRed),
                    engine::DelayTime::Create(T(0.1)),
                    engine::TintTo::Create(T(0.1), engine::kWhite),
                }));
            }
        }
        TopDamageEffect();
        DamageMeNum(strike.shown);
        if (GetChildByTag(kTagPortrait) != nullptr && !Helper()->bPopupOpen) {
            DamageMyAttackImg();
        }
    }
    UpdateHP();
    if (!strike.down) {
        return;
    }
    // Set before the revival roll and cleared again if it succeeds. In that case the same enemy
    // stays and the fight goes on; otherwise it stays set until MeDied.
    busy_ = true;
    if (Logic()->RollRevival()) {
        UpdateHP();
        busy_ = false;
        Helper()->ToastClose();
        Helper()->ToastPopup(this, Text("reborn_desc", "reborn_desc"), 1.0f, engine::kWhite);
        return;
    }

    // The death sequence.
    enemyReady_ = false;
    // This also cancels a pending SetEnemyDone. A wave's opening blow can kill 0.1 s in, before
    // the enemy is ready at 0.15 s, and the late timer would otherwise set enemyReady_ again in
    // the middle of the death sequence.
    RemoveWaveNodes();
    const bool stageDown = Logic()->InitStageAfterDieN();
    RemovePortrait();
    SkillManager::getInstance()->HideFriendBattle();
    UpdateStage(1.0);
    // The pot is emptied before UpdateTempGold, so that the display shows the loss.
    Logic()->LoseSilverPot();
    UpdateTempGold();
    Helper()->ToastClose();
    if (stageDown) {
        UpdateStageDown();
        Helper()->ToastPopup(this, Text("five_fail", "five_fail"), 2.0f, kToastRed);
    } else {
        Helper()->ToastPopup(this, Text("init_chapter", "init_chapter"), 1.4f, kToastRed);
    }
    // A fixed second, whatever the speed.
    ScheduleOnce(kDiedKey, 1.0f, [this](float) { MeDied(); });
}

// Ends the death sequence by building a new wave. CreateEnemy only starts the opening flash; its
// blow comes 0.1 s later, when busy_ is already clear and the HP is full again.
void Game::MeDied() {
    CreateEnemy();
    StatData* player = Player();
    player->nHPNow = player->nHPMax;
    // CreateEnemy has already drawn the HP, but before the refill, so it is drawn again.
    UpdateHP();
    busy_ = false;
    ShowPortrait();
    SkillManager::getInstance()->SetFriendBattle();
    engine::Log("fail");
    // Only deaths that leave the player at step 1 count towards the streak. The step is read after
    // InitStageAfterDieN and CreateEnemy have run.
    if (Stage()->nStateStep == 1) {
        GameLogicManager* logic = Logic();
        logic->deathStreak += 1;
        engine::Log("fail %d", logic->deathStreak);
    }
}

// ------------------------------------------------------------------------------------ kills

void Game::EnemyKillAfterDo() {
    GameLogicManager* logic = Logic();
    enemyReady_ = false;
    RemoveWaveNodes();

    // More enemies are left in the wave. SetNextEnemy must come before SetEnemy, which draws from
    // wavePosition on. The attack timer keeps running, and although busy_ is cleared at once, the
    // new enemy counts as ready only when SetEnemyDone fires.
    if (!killedLast_) {
        logic->SetNextEnemy();
        SetEnemy();
        UpdateEnemyLabel();
        UpdateStage();
        UpdateEnemyHP();
        UpdateHP();
        busy_ = false;
        ShowPortrait();
        return;
    }

    // The wave is cleared.
    Unschedule(kEnemyAttackKey);
    // The result is kept until the rewards are paid, then picks the walk. busy_ stays set all the
    // way to DelayMakeNextEnemy.
    const bool stageUp = logic->AfterKillEnemy();

    StatManager::getInstance()->ChangeExp(2);
    const double pot = logic->PaySilverPot();
    UpdateGold();
    if (pot > 0) {
        engine::Ref<engine::Label> paid = NumberLabel("+ " + Notation(pot), 14);
        paid->SetTextColor({242, 255, 3});
        paid->EnableOutline(engine::kBlack, 2);
        const engine::Vec2 from =
            tempGoldIcon_ ? tempGoldIcon_->Position() : engine::Vec2{350, 600};
        paid->SetPosition(from.x, from.y - 20);
        // The label rises for a full second but has faded out after 0.5 s; RemoveSelf waits for
        // the longer of the two.
        paid->RunAction(engine::Sequence::Create({
            engine::Spawn::Create({
                engine::MoveBy::Create(T(1.0), {0, 50}),
                engine::Sequence::Create(
                    {engine::DelayTime::Create(T(0.3)), engine::FadeOut::Create(T(0.2))}),
            }),
            engine::RemoveSelf::Create(),
        }));
        AddChild(paid, kZEffects);
    }
    UpdateTempGold();

    const int gems = logic->GiveClearGems();
    if (gems > 0) {
        Effect("getCoin.mp3");
        engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite("gem.png");
        engine::Ref<engine::Label> amount = NumberLabel("+ " + std::to_string(gems), 14);
        amount->SetAnchorPoint({0, 0.5f});
        amount->SetPosition(icon->ContentSize().width + 4, icon->ContentSize().height / 2);
        icon->AddChild(amount);
        icon->SetPosition(kEnemyCentre.x, kEnemyCentre.y + 40);
        icon->SetOpacity(0);
        // The icon shows for 1.3 s at speed 1 (0.3 in, 0.7 still, 0.3 out) and rises 60 points in
        // all.
        icon->RunAction(engine::Sequence::Create({
            engine::Spawn::Create(
                {engine::FadeIn::Create(T(0.3)), engine::MoveBy::Create(T(0.3), {0, 30})}),
            engine::DelayTime::Create(T(0.7)),
            engine::Spawn::Create(
                {engine::FadeOut::Create(T(0.3)), engine::MoveBy::Create(T(0.3), {0, 30})}),
            engine::RemoveSelf::Create(),
        }));
        AddChild(icon, kZEffects);
        UpdateGem();
    }
    UpdateLevel();

    if (stageUp) {
        WalkToNextStage();
        UpdateStageUp();
    } else {
        WalkToNextStep();
    }
}

// Walks into a new stage: the front picture bobs, grows and leaves upwards while the back one
// comes in. Neither is put back afterwards, because CreateEnemy replaces both through
// SetBackGround.
void Game::WalkToNextStage() {
    engine::Node* front = GetChildByTag(kTagFrontBg);
    engine::Node* back = GetChildByTag(kTagBackBg);
    if (front != nullptr) {
        std::vector<engine::Ref<engine::Action>> bobs;
        // Six moves; the steps sound at the first and the fourth.
        bobs.push_back(engine::CallFunc::Create([] { Effect("move_walk01.mp3"); }));
        AddBob(bobs, 30, 0.25);
        // This bob is written out instead of using AddBob, so that the second step can sound
        // between its two moves.
        bobs.push_back(engine::MoveBy::Create(T(0.25), {0, 40}));
        bobs.push_back(engine::CallFunc::Create([] { Effect("move_walk01.mp3"); }));
        bobs.push_back(engine::MoveBy::Create(T(0.25), {0, -40}));
        AddBob(bobs, 50, 0.25);
        front->RunAction(engine::Sequence::Create(std::move(bobs)));
        // Runs alongside the bobs, which end at 1.5 s. The bobs cancel out to zero, so only the
        // 700 points upwards remain. This sequence ends at 2.3 s, before the next wave at 2.5 s.
        front->RunAction(engine::Sequence::Create({
            engine::ScaleTo::Create(T(1.0), 1.2f),
            engine::CallFunc::Create([] { Effect("floor.mp3"); }),
            engine::Spawn::Create({
                engine::FadeOut::Create(T(1.0)),
                engine::EaseBackOut::Create(engine::MoveBy::Create(T(1.3), {0, 700})),
            }),
        }));
    }
    if (back != nullptr) {
        // The picture is still transparent when it jumps down 700 points in no time, so the jump
        // is not seen; the move back up ends where it began.
        back->RunAction(engine::Sequence::Create({
            engine::DelayTime::Create(T(1.0)),
            engine::MoveBy::Create(0, {0, -700}),
            engine::Spawn::Create({
                engine::FadeIn::Create(T(0.7)),
                engine::EaseBackOut::Create(engine::MoveBy::Create(T(0.7), {0, 700})),
            }),
        }));
    }
    ScheduleOnce(kWalkKey, static_cast<float>(T(2.5)), [this](float) { DelayMakeNextEnemy(); });
}

void Game::WalkToNextStep() {
    const WaveBonus bonus = Logic()->RollWaveBonus();
    engine::Node* front = GetChildByTag(kTagFrontBg);
    engine::Node* back = GetChildByTag(kTagBackBg);
    // The bonus is captured by value because the callback runs after this method has returned.
    auto payBonus = [this, bonus] {
        if (bonus.money == MONEY_GEM) {
            GetBonusGem(bonus.amount);
        } else {
            GetBonusGold(bonus.amount);
        }
    };

    std::vector<engine::Ref<engine::Action>> bobs;
    double grow, fade, backWait, backFade, next;
    // The first three bobs take 6 * 0.25 = 1.5 s, then the bonus is paid, and the last two add 4 *
    // 0.2 = 0.8 s. That makes 2.3 s, the same as `grow`, so the front starts to fade when the
    // bobbing stops.
    if (bonus.amount > 0) {
        // A longer walk, the bonus found half way.
        AddBob(bobs, 30, 0.25);
        AddBob(bobs, 20, 0.25);
        AddBob(bobs, 10, 0.25);
        bobs.push_back(engine::CallFunc::Create(payBonus));
        AddBob(bobs, 20, 0.2);
        AddBob(bobs, 10, 0.2);
        grow = 2.3, fade = 0.8, backWait = 2.1, backFade = 0.9, next = 3.2;
    } else {
        AddBob(bobs, 30, 0.25);
        AddBob(bobs, 20, 0.25);
        AddBob(bobs, 10, 0.2);
        // The back starts to appear 0.2 s before the front fades (0.5 against 0.7), as in the
        // longer walk. `next` must not be less than grow + fade, here 1.5 s, or the new wave would
        // cut off the fade.
        grow = 0.7, fade = 0.8, backWait = 0.5, backFade = 0.9, next = 1.5;
    }
    if (front != nullptr) {
        front->RunAction(engine::Sequence::Create(std::move(bobs)));
        front->RunAction(engine::Sequence::Create(
            {engine::ScaleTo::Create(T(grow), 1.2f), engine::FadeOut::Create(T(fade))}));
    } else if (bonus.amount > 0) {
        // The bonus normally hangs on the front picture's actions; without that picture it is paid
        // at once, so it is not lost.
        payBonus();
    }
    if (back != nullptr) {
        back->RunAction(engine::Sequence::Create(
            {engine::DelayTime::Create(T(backWait)), engine::FadeIn::Create(T(backFade))}));
    }
    ScheduleOnce(kWalkKey, static_cast<float>(T(next)), [this](float) { DelayMakeNextEnemy(); });
}

// Both walks end here. Clearing busy_ lets the opening blow of the new wave land, and the
// companions and portrait taken away at the last kill come back.
void Game::DelayMakeNextEnemy() {
    CreateEnemy();
    busy_ = false;
    SkillManager::getInstance()->SetFriendBattle();
    ShowPortrait();
    PlayRaceGreeting();
}

void Game::GetBonusGold(double amount) {
    Logic()->PayWaveBonus({MONEY_SILVER, amount});
    UpdateGold();
    ToastReward(Text("hide_gold", "hide_gold"), MONEY_SILVER, amount);
}

void Game::GetBonusGem(double amount) {
    Logic()->PayWaveBonus({MONEY_GEM, amount});
    UpdateGem();
    ToastReward(Text("hide_gold", "hide_gold"), MONEY_GEM, amount);
}

void Game::ToastReward(const std::string& text, MONEY_TYPE money, double amount) {
    // Toasts share one tag, so a new one replaces the one on show instead of lying over it.
    RemoveChildrenByTag(POPUP_TAG_TOAST);
    engine::Ref<engine::Sprite> panel = QuillCommon::GetSprite("Warning_bg2.png");
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    panel->SetPosition(screen.width / 2, 440);
    const engine::Size size = panel->ContentSize();
    const float w = size.width > 0 ? size.width : 260;
    const float h = size.height > 0 ? size.height : 60;
    engine::Ref<engine::Label> message = TextLabel(text, 14);
    message->SetPosition(w / 2, h * 0.7f);
    panel->AddChild(message);
    engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(money == MONEY_SILVER ? "silver.png"
                                                              : money == MONEY_GOLD ? "gold.png"
                                                                                    : "gem.png");
    icon->SetPosition(w / 2 - 20, h * 0.3f);
    panel->AddChild(icon);
    // Gems are shown as a whole number with the fraction cut off, so 12.7 reads 12.
    const std::string shown = money == MONEY_GEM    ? std::to_string(static_cast<long long>(amount))
                              : money == MONEY_GOLD ? QuillCommon::DoubleToString(amount)
                                                    : Notation(amount);
    engine::Ref<engine::Label> value = NumberLabel(shown, 14);
    value->SetAnchorPoint({0, 0.5f});
    value->SetPosition(w / 2 - 4, h * 0.3f);
    panel->AddChild(value);
    panel->SetOpacity(0);
    panel->RunAction(engine::Sequence::Create({
        engine::FadeIn::Create(0.1),
        engine::DelayTime::Create(1.3),
        engine::FadeOut::Create(0.1),
        engine::RemoveSelf::Create(),
    }));
    AddChild(panel, kZPopup + 1, POPUP_TAG_TOAST);
}

// ------------------------------------------------------------------------------------ waves

void Game::RemoveWaveNodes() {
    // SetEnemy tags its nodes by index in the wave, so this clears waves of up to five; a longer
    // one would leave nodes behind.
    for (int i = 0; i < 5; ++i) {
        RemoveChildrenByTag(kTagEnemy + i);
        RemoveChildrenByTag(kTagFlash + i);
        RemoveChildrenByTag(kTagShadow + i);
    }
    // Without this, the timer of a removed enemy could mark the next one ready too early.
    Unschedule(kEnemyDoneKey);
}

// Builds a whole new wave. MakeEnemy must run first, since the label, background, figures and
// timer all read the enemy it makes, and SetEnemy must run before the flash is looked up.
void Game::CreateEnemy() {
    RemoveWaveNodes();
    GameLogicManager* logic = Logic();
    logic->MakeEnemy();
    UpdateEnemyLabel();
    SetBackGround();
    SetEnemy();
    // The new enemy strikes once as it arrives; its further blows come with the timer.
    if (engine::Node* flash = GetChildByTag(kTagFlash + logic->wavePosition)) {
        RunEnemyAttackAnimation(flash);
    }
    // The interval is taken once per wave, from its first enemy; later enemies of the wave strike
    // on the same timer.
    Schedule(kEnemyAttackKey, static_cast<float>(logic->GetNowEnemyTimeGap()),
             [this](float) { EnemyAttack(); });
    UpdateStage();
    UpdateEnemyHP();
    UpdateHP();
    logic->FillSilverPot();
    UpdateTempGold();
}

// Lays two copies of one picture over each other, the back one transparent. The walks fade the
// front out and the back in, so the scene seems to go on.
void Game::SetBackGround() {
    RemoveChildrenByTag(kTagBackBg);
    RemoveChildrenByTag(kTagFrontBg);
    const int race = Logic()->GetNowEnemyRace();
    const std::string image = race == RACE_HUMAN ? "battle_bg_human.png"
                              : race == RACE_ELF ? "battle_bg_elf.png"
                                                 : "battle_bg_demon.png";
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    engine::Ref<engine::Sprite> back = QuillCommon::GetSprite(image);
    back->SetPosition(screen.width / 2, screen.height / 2);
    back->SetOpacity(0);
    AddChild(back, 0, kTagBackBg);
    engine::Ref<engine::Sprite> front = QuillCommon::GetSprite(image);
    front->SetPosition(screen.width / 2, screen.height / 2);
    AddChild(front, 1, kTagFrontBg);
}

// Draws the enemies still standing. Tags follow the index in the wave, position and size the
// distance from the current enemy: at position 1 of 3, enemy 1 stands at (212, 470) in full size
// and enemy 2 at (232, 490) at 0.85.
void Game::SetEnemy() {
    GameLogicManager* logic = Logic();
    const int first = logic->wavePosition;
    const int count = logic->waveSize;
    for (int i = first; i < count; ++i) {
        const int place = i - first;
        // The current enemy in front, each one behind it further back.
        const int z = 100 - place * 3;
        const float scale = 1.0f - kQueueShrink * static_cast<float>(place);
        const engine::Vec2 at{kEnemyCentre.x + kQueueShift * place,
                              kEnemyCentre.y + kQueueShift * place};
        const std::string image = logic->GetSubEnemyImageName(i);

        engine::Ref<engine::Sprite> shadow = QuillCommon::GetSprite("shadow.png");
        shadow->SetPosition(at.x, at.y - kShadowDrop * scale);
        shadow->SetScale(scale);
        // Each place uses three layers, shadow, figure and copy: 98 to 100 for the current enemy,
        // 95 to 97 for the next. That is why z falls by 3 per place.
        AddChild(shadow, z - 2, kTagShadow + i);

        engine::Ref<engine::Sprite> enemy = QuillCommon::GetSprite(image);
        enemy->SetPosition(at);
        AddChild(enemy, z - 1, kTagEnemy + i);

        engine::Ref<engine::Sprite> copy = QuillCommon::GetSprite(image);
        copy->SetPosition(at);
        // For the current enemy this copy is the hit flash; for those waiting it is a black veil
        // that darkens them.
        AddChild(copy, z, kTagFlash + i);

        if (place == 0) {
            // The hit flash waits transparent over the current enemy.
            copy->SetOpacity(0);
            // The first enemy grows from 0.7, the second from 0.85, the third from 0.7 and the
            // fourth from 0.55. The floor of 0.1 keeps the scale positive at high indexes.
            const float from =
                first == 0 ? 0.7f : std::max(0.1f, 1.0f - kQueueShrink * static_cast<float>(first));
            enemy->SetScale(from);
            enemy->SetOpacity(0);
            const float jolt = QuillCommon::GetRandom(1, 10) > 4 ? -20.0f : 20.0f;
            enemy->RunAction(engine::Spawn::Create({
                engine::ScaleTo::Create(T(0.15), 1.0f),
                engine::FadeIn::Create(T(0.15)),
                engine::Sequence::Create({
                    engine::MoveBy::Create(T(0.075), {0, jolt}),
                    engine::MoveBy::Create(T(0.075), {0, -jolt}),
                }),
            }));
        } else {
            enemy->SetScale(scale);
            copy->SetScale(scale);
            copy->SetColor(engine::kBlack);
            copy->SetOpacity(150);
        }
    }
    // The same 0.15 s as the arrival animation, so the enemy becomes ready when it has reached
    // full size.
    ScheduleOnce(kEnemyDoneKey, static_cast<float>(T(0.15)), [this](float) { SetEnemyDone(); });
}

void Game::SetEnemyDone() {
    enemyReady_ = true;
}

// Also true while an enemy is still arriving or a sequence is running, so it really tells whether
// there is nothing to hit just now.
bool Game::IsEnemyDefeated() {
    return !enemyReady_ || busy_ || Logic()->GetNowEnemyHPNow() <= 0;
}

void Game::FriendHit(double damage, bool critical) {
    if (IsEnemyDefeated()) {
        return;
    }
    TouchAttack(damage);
    DamageEnemyFriendNum(damage, kZEffects, critical);
}
