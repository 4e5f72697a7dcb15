/*
 * Plays a run of automatic battles against opponents asked from the server, in two modes: the
 * player with companions against one opponent for gold, or two teams meeting fighter against
 * fighter for gems. MakeBattleScene resets one battle, requests the opponent and builds the stage;
 * BattleStart follows once both the countdown and the reply are done. Timed blows then lower HP
 * until CheckGameOver decides the battle and opens a result popup. From there ReturnToBattle
 * starts the next battle, or ReturnToGame settles pendingReward and leaves. The flags running_ (a
 * run is live) and battleOver (this battle is decided) keep late replies, timers and presses from
 * acting twice.
 */
#include "scene/battle/FriendBattle.h"

#include <algorithm>

#include "common/BattleTexts.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/ProgressTimer.h"
#include "engine/TreeDump.h"
#include "logic/GameCounters.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "net/ServerHelper.h"
#include "scene/Game.h"
#include "scene/GameSupport.h"
#include "scene/battle/BattleMenus.h"
#include "services/AdManager.h"
#include "store/records/SkillData.h"

using namespace game_scene;

namespace battle {

namespace {

// Upper bound for the stored runs-left counters; ShowBattleScene clamps to it when it takes a run
// off.
constexpr int kRunsPerDay = 10;
constexpr int kBattlesPerRun = 10;
constexpr int kTagResultPopup = POPUP_TAG_BATTLE_RESULT;
constexpr int kTagTick = 30;
constexpr int kTagOpponent = 31;
// Fighter tags are a base plus the index in the team vector. The bases lie 20 apart, so a team of
// up to 20 fighters stays clear of the next range.
constexpr int kTagMyFighter = 40;     // + team index
constexpr int kTagEnemyFighter = 60;  // + team index
constexpr int kTagMyCompanion = 80;   // + deck index
constexpr int kTagEnemyCompanion = 90;
// Shared by the cool-down rings of both sides, so that CheckGameOver can find and stop them
// together with one search.
constexpr int kTagCompanionRing = 99;
constexpr int kCompanionSlots = 3;
constexpr float kCompanionSlotGap = 43.5f;
constexpr float kCompanionSlotX = 36;
constexpr float kCompanionPanelY = 500;
constexpr int kTagFakeOpponents = 32;
// Time between two exchanges of blows, before T() is applied to it.
constexpr double kTickSeconds = 0.6666667;
// AskForAnotherEnemy compares with "greater than", so the counter may reach 10: ten further
// requests go out after the first one before the run is given up.
constexpr int kMaxEnemyRetries = 9;
// The continue's video: rewarded-video placement 2.
constexpr int kContinueVideoPlacement = 2;

constexpr engine::Vec2 kMyPortraitAt{90, 330};
constexpr engine::Vec2 kOpponentAt{290, 390};
constexpr float kColumnTop = 520;
constexpr float kColumnGap = 55.5f;

// A friend battle is paid and charged in gems, a group battle in gold. The fee, the payout and the
// balance refresh all take the currency from here, so they cannot disagree.
int CurrencyOf(bool friendMode) {
    return friendMode ? MONEY_GEM : MONEY_GOLD;
}

// The sign of the amount chooses the direction: 40 adds 40, -10 takes 10 away, and 0 leaves the
// purse untouched. Subtract is handed the positive size of the charge.
void PayOrCharge(bool friendMode, double amount) {
    if (amount > 0) {
        Purse::Add(CurrencyOf(friendMode), amount);
    } else if (amount < 0) {
        Purse::Subtract(CurrencyOf(friendMode), -amount);
    }
}

// The file name is the race's word, a dash and the image id. The flashing faces and the made-up
// opponent draw races 1 to 3 and ids 0 to 10, so each of those pairs needs a picture.
std::string OpponentImage(int race, int imageId) {
    return RaceWord(race) + "-" + std::to_string(imageId) + ".png";
}

// Turns a companion from the server's reply into the same record the player's own companions use,
// marked as bought and set to attack. Battle HP is not filled in here; the friend mode sets it on
// its own copy.
FriendItem CompanionFrom(const battle_texts::OpponentCompanion& c) {
    FriendItem item;
    item.nRaceId = c.raceId;
    item.nRaceType = c.raceType;
    item.nChrLevel = c.chrLevel;
    item.nGrade = c.grade;
    item.nStep = c.step;
    item.nName = c.name;
    item.nAttack = c.attack;
    item.nPriceType = c.priceType;
    item.nPrice = c.price;
    item.nCooltime = c.cooltime;
    item.bBuy = true;
    item.bAttackMode = true;
    return item;
}

}  // namespace

// The stage belongs to the game scene and is replaced for every battle, so it is looked up on each
// use and not kept. The result can be null, which is why the timed callbacks test it.
BattleStage* FriendBattle::Stage() const {
    return game_.BattleStageShown();
}

// ------------------------------------------------------------------------------------ offer

void FriendBattle::BattlePopup() {
    GameHelper* helper = Helper();
    if (helper->bPopupOpen || BattleModeRuns()) {
        return;
    }
    helper->ToastClose();
    Effect("popup.mp3");
    const GameLogicData* stage = game_scene::Stage();
    BattlePanel panel = OpenBattlePanel(game_, "popup_2.png", Text("battle_guide", "battle_guide"),
                                        [this] { CloseBattlePopup(); });
    // One row per mode. The tag travels through the enter button to EnterBattleReal, where 2 means
    // the friend battle and 1 the group battle.
    struct Block {
        const char* image;
        const char* reward;
        const char* icon;
        int runsLeft;
        int tag;
        float y;
    };
    const Block blocks[] = {
        {"battle1.png", "group_reward", "gold.png", stage->nPvPCnt, 1, 210},
        {"battle2.png", "friend_reward", "gem.png", stage->nPvPCntF, 2, 90},
    };
    // Each mode's picture is a band with its emblem at the left; the reward, the runs left and
    // the entry stand in the band to the emblem's right.
    constexpr float kTextLeft = 92, kTextRoom = 170;
    for (const Block& block : blocks) {
        engine::Ref<engine::Sprite> picture = QuillCommon::GetSprite(block.image);
        picture->SetPosition(panel.width / 2, block.y);
        panel.board->AddChild(picture);
        const float bandHeight = picture->ContentSize().height;
        engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(block.icon);
        icon->SetScale(0.8f);
        icon->SetPosition(kTextLeft, bandHeight / 2 + 22);
        picture->AddChild(icon);
        engine::Ref<engine::Label> reward = TextLabel(Text(block.reward, block.reward), 13);
        reward->SetAnchorPoint({0, 0.5f});
        reward->SetPosition(kTextLeft + 12, bandHeight / 2 + 22);
        QuillCommon::AutoChangeSizeForLabel(reward.get(), kTextRoom - 12);
        picture->AddChild(reward);
        engine::Ref<engine::Label> runs =
            TextLabel(QuillCommon::FormatOne(Text("check_battle", "check_battle"),
                                             std::to_string(std::max(0, block.runsLeft))),
                      12);
        runs->SetAnchorPoint({0, 0.5f});
        runs->SetPosition(kTextLeft - 8, bandHeight / 2 + 2);
        QuillCommon::AutoChangeSizeForLabel(runs.get(), kTextRoom);
        picture->AddChild(runs);
        // A mode with no runs left still shows its band and a count of 0, but gets no enter
        // button. This is the check that keeps a used-up mode from starting, as EnterBattleReal
        // looks only at the balance and the fighters.
        if (block.runsLeft > 0) {
            const int tag = block.tag;
            panel.menu->AddItem(MakeBattleButton(
                "button4_off.png", "button4_off_t.png", Text("enter", "enter"), 14,
                {panel.width / 2 + 95, block.y - 21}, [this, tag] { EnterBattleReal(tag); }, tag));
        }
    }
    panel.menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png",
                                         Text("close", "Close"), 16, {150, 20},
                                         [this] { CloseBattlePopup(); }));
    popupOpen_ = true;
    engine::Director::getInstance()->Pause();
}

void FriendBattle::CloseBattlePopup() {
    Effect("BtnTouch.mp3");
    CloseBattlePanel(game_);
    popupOpen_ = false;
}

// Checks that the player could pay for a loss before anything of the run is set up: 2 gems and at
// least one attacking companion for a friend battle, 10 gold for a group battle. Nothing is
// charged here; the fee falls due only when the run ends lost without a single win. A failed check
// shows a notice and uses up no run.
void FriendBattle::EnterBattleReal(int tag) {
    CloseBattlePanel(game_);
    popupOpen_ = false;
    const bool friendBattle = tag == 2;
    const StatData* player = Player();
    if (friendBattle) {
        if (player->nGem < 2) {
            game_.BattleNotice("need_gem2");
            return;
        }
        // A friend battle is fought by the companions alone, so at least one must be both bought
        // and set to attack. The same test picks the team in MakeBattleScene, which therefore
        // never starts with an empty one.
        bool anyFighter = false;
        for (const auto& item : SkillManager::getInstance()->GetData()->arFriendList) {
            anyFighter = anyFighter || (item && item->bBuy && item->bAttackMode);
        }
        if (!anyFighter) {
            game_.BattleNotice("one_friend");
            return;
        }
    } else if (player->nGold < 10) {
        game_.BattleNotice("need_orb10");
        return;
    }
    // Set before the stage is built and cleared only in ReturnToGame, so it spans every battle of
    // the run.
    Logic()->battleMode = true;
    ShowBattleScene(friendBattle);
    ServerHelper::getInstance()->InsertUserData();
}

// ------------------------------------------------------------------------------------ a run

void FriendBattle::ShowBattleScene(bool friendBattle) {
    Helper()->ToastClose();
    GameLogicManager* logic = Logic();
    GameLogicData* stage = game_scene::Stage();
    logic->friendMode = friendBattle;
    running_ = true;
    winCount = 0;
    // A group run starts from 5 because each win doubles the amount: 10, 20, 40 and so on. A
    // friend run starts from 0 and gains 2 per win. The 5 is only a seed and is not paid to a run
    // without a win.
    pendingReward = shownReward = friendBattle ? 0 : 5;
    int& runs = friendBattle ? stage->nPvPCntF : stage->nPvPCnt;
    // The counter never leaves 0 to 10: 10 becomes 9, and 0 stays 0.
    runs = std::clamp(runs - 1, 0, kRunsPerDay);
    roundNo = 1;
    continueOffered = false;
    fullHeal = false;
    lossPending_ = false;
    MakeBattleScene(false);
}

// Prepares one battle. With again false the player's side is built fresh; with again true it keeps
// the HP left from the battle before, plus a part of the maximum. The opponent's side is cleared
// in both cases and filled when the reply arrives.
void FriendBattle::MakeBattleScene(bool again) {
    QuillCommon::getInstance()->PlayBackGround("battle.mp3", true);
    GameLogicManager* logic = Logic();
    const bool friendBattle = logic->friendMode;
    if (friendBattle) {
        myIndex = enemyIndex = 0;
        if (!again) {
            myTeam.clear();
            int position = 0;
            for (const auto& item : SkillManager::getInstance()->GetData()->arFriendList) {
                if (item && item->bBuy && item->bAttackMode) {
                    // A copy, so the damage taken in battle never reaches the saved companion. Its
                    // HP comes from its attack: an attack of 50 gives 1000 HP.
                    FriendItem fighter = *item;
                    fighter.battleHPMax = fighter.battleHP = 20 * item->nAttack;
                    fighter.teamIndex = position++;
                    myTeam.push_back(fighter);
                }
            }
        } else {
            for (FriendItem& member : myTeam) {
                if (fullHeal) {
                    member.battleHP = member.battleHPMax;
                    fullHeal = false;
                } else {
                    member.battleHP =
                        std::min(member.battleHPMax, member.battleHP + 0.2 * member.battleHPMax);
                }
            }
        }
        enemyTeam.clear();
    } else if (!again) {
        // In a group battle the player's own HP counts, and it is kept in the shared game logic
        // because the stage's gauge and damage code read it too.
        logic->myHPMax = logic->myHP = Player()->nHPMax;
    } else if (fullHeal) {
        logic->myHPMax = logic->myHP = Player()->nHPMax;
        fullHeal = false;
    } else {
        // The maximum is read again before healing. A player with 300 of 1000 HP goes on with 500,
        // one with 900 is capped at 1000.
        logic->myHPMax = Player()->nHPMax;
        logic->myHP = std::min(logic->myHPMax, logic->myHP + 0.2 * logic->myHPMax);
    }
    // These flags must be down before the request goes out: the reply handler drops a reply while
    // enemyLoaded is set, so a flag left over from the last battle would lose the new opponent.
    // With started_ down, even a quick reply only marks the opponent as loaded and waits for the
    // countdown.
    enemyLoaded = false;
    started_ = false;
    battleOver = false;
    enemyFriends.clear();
    enemy = EnemyItem{};
    // Kept in a member because repeated requests ask for the same race, and the made-up opponent
    // takes it as its own.
    requestRace = QuillCommon::GetRandom(1, 3);
    const int level = Player()->nLevel;
    enemyRetries = 0;
    AskForEnemy(Roll() <= 100 ? level + 100 : level);
    BuildStage();
}

// The one place that sends the request. Callers may pass a level below 1, which is raised to 1
// here.
void FriendBattle::AskForEnemy(int level) {
    ServerHelper::getInstance()->GetEnemmyFromServer(requestRace, std::max(1, level),
                                                     Logic()->friendMode);
}

// Used when a reply lacks the opponent's values or companions, or holds no fighter able to fight.
// It asks again 200 levels below the player: level 350 asks for 150, level 120 ends up asking for
// 1. The counter returns to 0 with a usable reply and with each new battle, so only failures in a
// row end the run.
void FriendBattle::AskForAnotherEnemy() {
    if (enemyRetries > kMaxEnemyRetries) {
        // Ten broken teams in a row: the battle cannot be fought.
        EndWithServerError(true);
        return;
    }
    enemyRetries += 1;
    AskForEnemy(Player()->nLevel - 200);
}

// Builds what can be shown before the opponent is known: background, bars, the player's name and
// gauge, and the countdown. The opponent's name and gauge follow in ShowOpponentBlock.
void FriendBattle::BuildStage() {
    engine::Ref<BattleStage> stage = BattleStage::Create(game_);
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    const int race = PlayerRace();
    engine::Ref<engine::Sprite> background = QuillCommon::GetSprite(RaceBackground(race));
    background->SetPosition(screen.width / 2, screen.height / 2);
    stage->AddChild(background, 0, BattleStage::kTagBackground);
    engine::Ref<engine::Sprite> top = QuillCommon::GetSprite("battle_top_ui.png");
    top->SetPosition(screen.width / 2, screen.height - 45);
    stage->AddChild(top, 5);
    engine::Ref<engine::Sprite> bottom = QuillCommon::GetSprite("battle_bottom_ui.png");
    bottom->SetPosition(screen.width / 2, 40);
    stage->AddChild(bottom, 5);

    engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(RaceIcon(race));
    icon->SetPosition(20, screen.height - 25);
    stage->AddChild(icon, 6);
    engine::Ref<engine::Label> name = engine::Label::Create(
        Player() ? "Lv. " + std::to_string(Player()->nLevel) + " " + Settings()->strUserName
                 : std::string(),
        QuillCommon::getInstance()->GetSystemFont(), QuillCommon::getInstance()->GetFontSize(12));
    name->SetAnchorPoint({0, 0.5f});
    name->SetPosition(36, screen.height - 25);
    stage->AddChild(name, 6);
    stage->myGauge = stage->AddGauge(stage.get(), {10, screen.height - 55},
                                     "battle_tap_HP_gage.png", "battle_tap_HP_gage_mask.png");

    countdown = 3;
    countdownLabel_ = NumberLabel(std::to_string(countdown), 60);
    countdownLabel_->EnableOutline(engine::kBlack, 3);
    countdownLabel_->SetPosition(screen.width / 2, screen.height / 2);
    stage->AddChild(countdownLabel_, 40);

    // ShowFrontGauges reaches the stage through Stage(), so the new stage must be in place before
    // the gauges are filled.
    game_.ReplaceBattleStage(stage);
    ShowFrontGauges();
    stage->Every(
        1.0, [this] { BattleCounter(); }, 3);
    // Opponents flash past while the countdown runs.
    engine::Ref<engine::Node> fakes = engine::Node::Create();
    stage->AddChild(fakes, 30, kTagFakeOpponents);
    // A new face starts every 0.3 seconds at x 900 and ends at -500, then removes itself so that
    // the faces do not pile up during a long wait for the server. BattleStart removes the whole
    // holder by its tag.
    fakes->RunAction(engine::RepeatForever::Create(engine::Sequence::Create({
        engine::CallFunc::Create([fakes = fakes.get()] {
            engine::Ref<engine::Sprite> face = QuillCommon::GetSprite(
                OpponentImage(QuillCommon::GetRandom(1, 3), QuillCommon::GetRandom(0, 10)));
            face->SetPosition(900, 380);
            face->RunAction(engine::Sequence::Create(
                {engine::MoveBy::Create(0.3, {-1400, 0}), engine::RemoveSelf::Create()}));
            fakes->AddChild(face);
        }),
        engine::DelayTime::Create(0.3),
    })));
}

// Brings both gauges up to date with whoever stands in front: the current fighter of each team, or
// the player and the single opponent. The index checks matter because it is also called while the
// stage is being built, when the opponent's team is still empty.
void FriendBattle::ShowFrontGauges() {
    BattleStage* stage = Stage();
    if (stage == nullptr) {
        return;
    }
    GameLogicManager* logic = Logic();
    if (logic->friendMode) {
        if (myIndex < static_cast<int>(myTeam.size())) {
            const FriendItem& a = myTeam[myIndex];
            stage->myGauge.Show(a.battleHP, a.battleHPMax, T(0.2));
        }
        if (enemyIndex < static_cast<int>(enemyTeam.size())) {
            const FriendItem& b = enemyTeam[enemyIndex];
            enemyGauge_.Show(b.battleHP, b.battleHPMax, T(0.2));
        }
    } else {
        stage->UpdateMyHP();
        enemyGauge_.Show(enemy.hp, enemy.hpMax, T(0.2));
    }
}

// Takes in the server's answer. Unreadable text ends the run, a bot answer leads to a made-up
// opponent, an incomplete team leads to another request, and only a complete one is stored.
// Everything is first gathered in local lists, so a refused reply leaves the members as they were.
void FriendBattle::MakeBattleEnemyFromServer(const std::string& text) {
    engine::Log("MakeBattleEnemyFromServer: %s", text.c_str());
    // A reply for a battle that is over, or a second reply to one request, changes nothing.
    if (!running_ || enemyLoaded) {
        return;
    }
    const std::optional<battle_texts::OpponentReply> reply = battle_texts::ReadOpponentTeam(text);
    if (!reply) {
        EndWithServerError(true);
        return;
    }
    if (reply->bot) {
        MakeBattleEnemy();
    } else {
        if (!reply->stat || !reply->companions) {
            AskForAnotherEnemy();
            return;
        }
        const bool friendBattle = Logic()->friendMode;
        std::vector<FriendItem> team;
        std::vector<FriendItem> companions;
        int position = 0;
        for (const battle_texts::OpponentCompanion& c : *reply->companions) {
            FriendItem item = CompanionFrom(c);
            // The opponent's bonuses are added to the companion's attack once, here. With an
            // attack of 40, bonus[3] of 5 and bonus[4] of 3, a companion of the opponent's own
            // race strikes with 45 and one of another race with 48.
            item.nAttack += reply->bonus[3];
            if (c.raceType != reply->race) {
                item.nAttack += reply->bonus[4];
            }
            if (friendBattle) {
                FriendItem fighter = item;
                // HP is five times the attack as sent, before the bonuses: 40 gives 200, whether
                // the companion strikes with 45 or 48.
                fighter.battleHPMax = fighter.battleHP = 5 * c.attack;
                fighter.teamIndex = position++;
                // A fighter without HP would fall before it strikes: not a team to fight.
                if (fighter.battleHPMax > 0) {
                    team.push_back(fighter);
                }
            }
            companions.push_back(item);
        }
        if (friendBattle && team.empty()) {
            AskForAnotherEnemy();
            return;
        }
        // Later blows read this array by position: [1] is the opponent's critical chance, [2] its
        // chance to avoid the player's hit and [5] its companions' critical chance. [0], [3] and
        // [4] are already added to the attack values in this method and must not be added again.
        oppBonus = reply->bonus;
        enemy.name = reply->name;
        enemy.race = reply->race;
        enemy.level = reply->level;
        enemy.imageId = reply->stat->imageId;
        enemy.step = reply->stat->step;
        enemy.grade = reply->stat->grade;
        enemy.hpMax = enemy.hp = reply->stat->hpMax;
        enemy.attack = reply->stat->attack + oppBonus[0];
        enemyRetries = 0;
        enemyFriends = std::move(companions);
        enemyTeam = std::move(team);
    }
    engine::Log("pass");
    // Set only after the opponent is complete, since StartWhenReady may begin the battle at once
    // if the countdown is already over.
    enemyLoaded = true;
    StartWhenReady();
}

// Makes up an opponent near the player's level, from ten below (but at least 1) to one above. All
// its other values follow from that level: level 85 gives step 84 / 70 = 1, grade 8 % 7 + 1 = 2,
// 16900 HP and an attack of 850.
void FriendBattle::MakeBattleEnemy() {
    // Clears the bonuses of the opponent before, which would otherwise still count in the blows of
    // this battle.
    oppBonus.fill(0);
    const int level = Player()->nLevel;
    enemy.race = requestRace;
    enemy.level = QuillCommon::GetRandom(std::max(1, level - 10), level + 1);
    enemy.imageId = QuillCommon::GetRandom(0, 10);
    enemy.step = (enemy.level - 1) / 70;
    enemy.grade = ((enemy.level - 1) / 10) % 7 + 1;
    enemy.hpMax = enemy.hp = 200.0 * enemy.level - 100;
    enemy.attack = 10.0 * enemy.level;
    enemy.name = StatManager::getInstance()->GetChrName(enemy.race, enemy.imageId);
    enemyFriends.clear();
    enemyTeam.clear();
    if (Logic()->friendMode) {
        // A friend battle needs a team: the made-up opponent brings one fighter of its own.
        FriendItem fighter;
        fighter.nRaceType = enemy.race;
        fighter.nRaceId = enemy.imageId;
        fighter.nGrade = enemy.grade;
        fighter.nAttack = enemy.attack;
        fighter.nCooltime = 4;
        fighter.bBuy = fighter.bAttackMode = true;
        // The same factor of five as for a fighter from the server: an attack of 850 gives 4250
        // HP.
        fighter.battleHPMax = fighter.battleHP = 5 * enemy.attack;
        enemyTeam.push_back(fighter);
        enemyFriends.push_back(fighter);
    }
}

// Called once a second. The countdown starts at 3, so the third call brings it to 0 and opens the
// gate for the start; the label never shows less than 0.
void FriendBattle::BattleCounter() {
    countdown -= 1;
    if (countdownLabel_) {
        countdownLabel_->SetString(std::to_string(std::max(countdown, 0)));
    }
    if (countdown <= 0) {
        started_ = true;
        StartWhenReady();
    }
}

// The countdown and the server's reply can finish in either order. Both call this, and whichever
// comes second passes the test and starts the battle.
void FriendBattle::StartWhenReady() {
    if (started_ && enemyLoaded && running_ && Stage() != nullptr) {
        BattleStart();
    }
}

void FriendBattle::BattleStart() {
    BattleStage* stage = Stage();
    if (stage == nullptr) {
        return;
    }
    Effect("battle_start.mp3");
    battleOver = false;
    // Lowered again so that a further call of StartWhenReady cannot start the same battle twice.
    started_ = false;
    stage->RemoveChildrenByTag(kTagFakeOpponents);
    if (countdownLabel_) {
        countdownLabel_->SetVisible(false);
    }
    GameHelperData* settings = Settings();
    // The guide text is shown with the first battle only; the flag is kept in the settings.
    if (!settings->bBG) {
        settings->bBG = true;
        Helper()->NotifyPopup(&game_, Text("battle_g", "battle_g"), false);
    }
    ShowOpponentBlock();
    // An empty node whose only task is to carry the repeating blow action. Stopping its actions
    // ends the blows without touching the animations of the faces.
    engine::Ref<engine::Node> tick = engine::Node::Create();
    stage->AddChild(tick, 0, kTagTick);
    if (Logic()->friendMode) {
        PlaceFriendFighters();
    } else {
        // The player's portrait, and the opponent's sliding in before the blows start.
        engine::Ref<engine::Node> mine = CharacterImages::MakeChrImageSmall(
            CharacterImages::GetRaceItem(PlayerRace(), Player()->nImgId));
        mine->SetScale(0.7f);
        mine->SetPosition(kMyPortraitAt);
        stage->AddChild(mine, 20, BattleStage::kTagPortrait);
        engine::Ref<engine::Sprite> opponent =
            QuillCommon::GetSprite(OpponentImage(enemy.race, enemy.imageId));
        opponent->SetPosition(600, kOpponentAt.y);
        stage->AddChild(opponent, 20, kTagOpponent);
        opponent->RunAction(engine::Sequence::Create({
            engine::MoveTo::Create(T(0.3), kOpponentAt),
            engine::CallFunc::Create([this, tick = tick.get()] {
                tick->RunAction(engine::RepeatForever::Create(engine::Sequence::Create({
                    engine::DelayTime::Create(T(kTickSeconds)),
                    engine::CallFunc::Create([this] { MainAttackBoth(); }),
                })));
            }),
        }));
        PlaceGroupCompanions();
    }
}

// Adds the opponent's race icon, name and gauge, which have to wait for the reply. The gauge is
// made anew for each battle since it is attached to that battle's stage, and it is filled at the
// end by ShowFrontGauges.
void FriendBattle::ShowOpponentBlock() {
    BattleStage* stage = Stage();
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    engine::Ref<engine::Sprite> icon = QuillCommon::GetSprite(RaceIcon(enemy.race));
    icon->SetPosition(214, screen.height - 25);
    stage->AddChild(icon, 6);
    engine::Ref<engine::Label> name = engine::Label::Create(
        "Lv. " + std::to_string(enemy.level) + " " + enemy.name,
        QuillCommon::getInstance()->GetSystemFont(), QuillCommon::getInstance()->GetFontSize(12));
    name->SetAnchorPoint({0, 0.5f});
    name->SetPosition(230, screen.height - 25);
    stage->AddChild(name, 6);
    enemyGauge_ = stage->AddGauge(stage, {204, screen.height - 55}, "battle_tap_Enemy_HP_gage.png",
                                  "battle_tap_HP_gage_mask.png");
    for (engine::Node* node :
         {static_cast<engine::Node*>(icon.get()), static_cast<engine::Node*>(name.get())}) {
        node->SetOpacity(0);
        node->RunAction(engine::FadeIn::Create(T(0.2)));
    }
    ShowFrontGauges();
}

// The waiting column at each side's edge, filled from the top down: index 0 stands at y 520, index
// 2 at 520 - 2 * 55.5 = 409.
engine::Vec2 FriendBattle::FighterPlace(bool mine, int index) const {
    return {mine ? 41.0f : 219.0f + 94.0f, kColumnTop - kColumnGap * static_cast<float>(index)};
}

engine::Vec2 FriendBattle::FrontPlace(bool mine) const {
    return {mine ? 140.0f : 254.0f, 330};
}

engine::Node* FriendBattle::FighterNode(bool mine, int index) const {
    BattleStage* stage = Stage();
    return stage == nullptr
               ? nullptr
               : stage->GetChildByTag((mine ? kTagMyFighter : kTagEnemyFighter) + index);
}

// Lets both teams drop into their columns one after another and sends the first of each side to
// the front. The blow loop starts right away, but FriendTick does nothing while entering is set.
void FriendBattle::PlaceFriendFighters() {
    BattleStage* stage = Stage();
    entering = true;
    for (int side = 0; side < 2; ++side) {
        const bool mine = side == 0;
        const std::vector<FriendItem>& team = mine ? myTeam : enemyTeam;
        for (int i = 0; i < static_cast<int>(team.size()); ++i) {
            engine::Ref<engine::Node> face = CharacterImages::MakeChrImageSmall(
                CharacterImages::GetRaceItem(team[i].nRaceType, team[i].nRaceId));
            const engine::Vec2 place = FighterPlace(mine, i);
            face->SetPosition(place.x, place.y + 700);
            std::vector<engine::Ref<engine::Action>> steps = {
                engine::DelayTime::Create(T(0.2 * i)),
                engine::MoveTo::Create(T(0.7), place),
            };
            // The first fighter falls for 0.7 and walks for 0.3, so entering ends after 1.0. The
            // tick at about 0.67 is skipped and the one at about 1.33 is the first to strike. Both
            // sides take the same time, so the player's side alone clears the flag.
            if (i == 0) {
                steps.push_back(engine::MoveTo::Create(T(0.3), FrontPlace(mine)));
                if (mine) {
                    steps.push_back(engine::CallFunc::Create([this] { entering = false; }));
                }
            }
            face->RunAction(engine::Sequence::Create(std::move(steps)));
            stage->AddChild(face, 20, (mine ? kTagMyFighter : kTagEnemyFighter) + i);
        }
    }
    FriendBattleReBothAttack();
}

// Starts the blow loop afresh. The old action is stopped first because both sides may send a new
// fighter forward after the same exchange, and each of them calls this; two loops would double the
// pace.
void FriendBattle::FriendBattleReBothAttack() {
    BattleStage* stage = Stage();
    engine::Node* tick = stage != nullptr ? stage->GetChildByTag(kTagTick) : nullptr;
    if (tick == nullptr || battleOver) {
        return;
    }
    tick->StopAllActions();
    tick->RunAction(engine::RepeatForever::Create(engine::Sequence::Create({
        engine::DelayTime::Create(T(kTickSeconds)),
        engine::CallFunc::Create([this] { MainAttackBoth(); }),
    })));
}

void FriendBattle::PlaceGroupCompanions() {
    BattleStage* stage = Stage();
    // In a group battle myTeam holds the companions on the deck, not fighters. Attack and AttackDo
    // use the slot index for this list, so its order must match the faces placed below.
    myTeam.clear();
    for (const auto& item : SkillManager::getInstance()->GetData()->arFriendList) {
        if (item && item->bBuy && item->bAttackMode) {
            myTeam.push_back(*item);
        }
    }
    // Each side's companions on a deck panel like the play scene's: three slots stacked, each
    // with the dark wedge of its cool-down; the player's at the left edge, the opponent's at the
    // right.
    for (int side = 0; side < 2; ++side) {
        const bool player = side == 0;
        const std::vector<FriendItem>& list = player ? myTeam : enemyFriends;
        engine::Ref<engine::Sprite> panel = QuillCommon::GetSprite("Battle_Freind_Deck.png");
        panel->SetAnchorPoint({player ? 0.0f : 1.0f, 0.5f});
        panel->SetPosition(player ? 0.0f : engine::Director::getInstance()->VisibleSize().width,
                           kCompanionPanelY);
        stage->AddChild(panel, 25);
        const engine::Size size = panel->ContentSize();
        const float x = player ? kCompanionSlotX : size.width - kCompanionSlotX;
        const float top = size.height / 2 + kCompanionSlotGap;
        // Companions beyond the third get no slot, and because the slot's ring is what triggers
        // the attack, they do not take part.
        for (int i = 0; i < static_cast<int>(list.size()) && i < kCompanionSlots; ++i) {
            const float y = top - kCompanionSlotGap * static_cast<float>(i);
            engine::Ref<engine::Node> face = CharacterImages::MakeChrImageSmall(
                CharacterImages::GetRaceItem(list[i].nRaceType, list[i].nRaceId));
            face->SetPosition(x, y);
            panel->AddChild(face, 0, (player ? kTagMyCompanion : kTagEnemyCompanion) + i);
            engine::Ref<engine::ProgressTimer> ring =
                engine::ProgressTimer::Create(QuillCommon::GetSprite("Black_blank.png"));
            ring->SetType(engine::ProgressTimer::Type::Radial);
            ring->SetReverseDirection(true);
            ring->SetColor(engine::kBlack);
            ring->SetOpacity(200);
            ring->SetContentSize({121 * 0.57f, 70 * 0.57f});
            ring->SetPosition(x, y);
            ring->SetPercentage(100);
            // The wedge runs from full to empty in this time, then the companion strikes and half
            // a second passes before the next round. A cool-down of 4 at a speed factor of 1 gives
            // about 2.67 seconds, so roughly 3.17 between strikes. The lower limit keeps a
            // cool-down of 0 from striking without pause.
            const double wait = std::max(0.1, list[i].nCooltime / 1.5 / SpeedFactor());
            const int index = i;
            ring->RunAction(engine::RepeatForever::Create(engine::Sequence::Create({
                engine::ProgressFromTo::Create(wait, 100, 0),
                engine::CallFunc::Create([this, player, index] {
                    if (player) {
                        Attack(index);
                    } else {
                        AttackFromEnemyFriend(index);
                    }
                }),
                engine::DelayTime::Create(0.5),
            })));
            panel->AddChild(ring, 1, kTagCompanionRing);
        }
    }
}

// Searches the whole tree because the faces are children of the deck panel, not of the stage
// itself. Returns the first match, or null when the slot is empty.
engine::Node* FriendBattle::CompanionNode(bool mine, int index) const {
    BattleStage* stage = Stage();
    if (stage == nullptr) {
        return nullptr;
    }
    const int tag = (mine ? kTagMyCompanion : kTagEnemyCompanion) + index;
    for (engine::Node* node :
         engine::FindInTree(*stage, [tag](engine::Node& n) { return n.Tag() == tag; })) {
        return node;
    }
    return nullptr;
}

// ------------------------------------------------------------------------------------ blows

void FriendBattle::MainAttackBoth() {
    if (battleOver || Stage() == nullptr) {
        return;
    }
    if (Logic()->friendMode) {
        FriendTick();
    } else {
        GroupTick();
    }
}

// One exchange between the two front fighters. Both strike before either is checked, so a fighter
// that falls in this exchange still lands its blow. A fallen fighter goes back to its column and
// the next one steps forward, with the blows halted in the meantime.
void FriendBattle::FriendTick() {
    if (entering || myIndex >= static_cast<int>(myTeam.size()) ||
        enemyIndex >= static_cast<int>(enemyTeam.size())) {
        return;
    }
    BattleStage* stage = Stage();
    Effect("Atk0.mp3");
    FriendItem& a = myTeam[myIndex];
    FriendItem& b = enemyTeam[enemyIndex];
    const int myRace = PlayerRace();
    engine::Node* aNode = FighterNode(true, myIndex);
    engine::Node* bNode = FighterNode(false, enemyIndex);
    auto lunge = [](engine::Node* node, float dx) {
        if (node != nullptr) {
            node->RunAction(engine::Sequence::Create({engine::MoveBy::Create(T(0.1), {dx, 0}),
                                                      engine::MoveBy::Create(T(0.1), {-dx, 0})}));
        }
    };
    // 1. The player's fighter strikes.
    lunge(aNode, 25);
    // Bonuses are added first, then a critical hit multiplies the sum, then the race advantage is
    // applied. An attack of 100 with bonuses of 10, 5 and, for a foreign race, 5 gives 120, or 180
    // when critical.
    double damage = a.nAttack + TreasureValue("FR_ATK") + TreasureValue("FR_BAT_ATK");
    // Compares the two players' races, not those of the fighters; the fighters' races count in the
    // race advantage below.
    if (enemy.race != myRace) {
        damage += TreasureValue("FR_TA_ATK");
    }
    bool critical = IsCritical(TreasureValue("FR_CRITICAL"), Roll());
    if (critical) {
        damage *= 1.5;
    }
    damage = ApplyRaceAdvantage(a.nRaceType, b.nRaceType, damage);
    b.battleHP -= damage;
    const engine::Vec2 bAt = FrontPlace(false), aAt = FrontPlace(true);
    Logic()->DamageSound(b.nRaceType, b.nRaceId);
    stage->HitEffect(a.nRaceType, bAt);
    stage->FloatNumber({bAt.x, bAt.y + 30}, Notation(damage), engine::kWhite, critical ? 28 : 18);
    // 2. The opponent's fighter strikes back.
    lunge(bNode, -25);
    double back = b.nAttack;
    const bool backCritical = IsCritical(oppBonus[5], Roll());
    if (backCritical) {
        back *= 1.5;
    }
    back = ApplyRaceAdvantage(b.nRaceType, a.nRaceType, back);
    a.battleHP -= back;
    stage->HitEffect(b.nRaceType, aAt);
    stage->FloatNumber({aAt.x, aAt.y + 30}, "- " + Notation(back), {242, 46, 46},
                       backCritical ? 28 : 18);
    // 3. Both gauges.
    ShowFrontGauges();
    // 4. The opponent's fighter falls.
    auto fall = [this](bool mine, int index) {
        if (engine::Node* node = FighterNode(mine, index)) {
            node->SetOpacity(100);
            node->RunAction(engine::MoveTo::Create(T(0.3), FighterPlace(mine, index)));
        }
    };
    // The new fighter waits 0.2, walks for 0.3 and then restarts the blow loop, so the next
    // exchange comes only after it has arrived.
    auto stepForward = [this](bool mine, int index) {
        if (engine::Node* node = FighterNode(mine, index)) {
            node->RunAction(engine::Sequence::Create({
                engine::DelayTime::Create(T(0.2)),
                engine::MoveTo::Create(T(0.3), FrontPlace(mine)),
                engine::CallFunc::Create([this] { FriendBattleReBothAttack(); }),
            }));
        }
    };
    engine::Node* tick = stage->GetChildByTag(kTagTick);
    // The opponent's side is checked first, and its last fall returns at once. When the last
    // fighters of both sides fall in the same exchange, the battle therefore counts as won.
    if (b.battleHP <= 0) {
        fall(false, enemyIndex);
        if (tick != nullptr) {
            tick->StopAllActions();
        }
        if (enemyIndex + 1 >= static_cast<int>(enemyTeam.size())) {
            lastWon = true;
            for (int i = 0; i < static_cast<int>(enemyTeam.size()); ++i) {
                if (engine::Node* node = FighterNode(false, i)) {
                    node->RunAction(engine::FadeOut::Create(T(1)));
                }
            }
            // The blows are stopped and the result is held back until the fade of the opponent's
            // team, which takes 1, has ended. lastWon carries the outcome over to DelayBattleOver.
            stage->After(T(1.7), [this] { DelayBattleOver(); });
            return;
        }
        enemyIndex += 1;
        stepForward(false, enemyIndex);
        ShowFrontGauges();
    }
    // 5. The player's fighter falls.
    if (a.battleHP <= 0) {
        fall(true, myIndex);
        if (tick != nullptr) {
            tick->StopAllActions();
        }
        if (myIndex + 1 >= static_cast<int>(myTeam.size())) {
            lastWon = false;
            stage->After(T(1.7), [this] { DelayBattleOver(); });
            return;
        }
        myIndex += 1;
        stepForward(true, myIndex);
        ShowFrontGauges();
    }
}

// One exchange in a group battle: the player's hit, then the opponent's, each of which can be
// avoided. HP is checked only after both, so both can drop to 0 or below in one tick;
// CheckGameOver then compares what is left.
void FriendBattle::GroupTick() {
    BattleStage* stage = Stage();
    GameLogicManager* logic = Logic();
    const int myRace = PlayerRace();
    // 1. The player's hit.
    if (!IsAvoided(oppBonus[2], Roll())) {
        double damage = StatManager::getInstance()->GetAttack();
        const bool critical = IsCritical(TreasureValue("MY_CRITICAL"), Roll());
        if (critical) {
            damage *= 1.5;
        }
        damage = ApplyRaceAdvantage(myRace, enemy.race, damage);
        enemy.hp -= damage;
        stage->MyImgAttackAni();
        stage->HitEffect(myRace, kOpponentAt);
        stage->FloatNumber({kOpponentAt.x, kOpponentAt.y + 40}, Notation(damage), engine::kWhite,
                           critical ? 28 : 18);
        logic->DamageSound(enemy.race, enemy.imageId);
    }
    // 2. The opponent's hit.
    if (!IsAvoided(TreasureValue("MY_AVOID"), Roll())) {
        double damage = enemy.attack;
        const bool critical = IsCritical(oppBonus[1], Roll());
        if (critical) {
            damage *= 1.5;
        }
        damage = ApplyRaceAdvantage(enemy.race, myRace, damage);
        logic->myHP -= damage;
        stage->DamageMyAttackImg(enemy.race);
        stage->DamageMeNum(damage, critical);
        BattleStage::RedTint(stage->GetChildByTag(BattleStage::kTagPortrait));
    }
    // 3. The opponent squashes; both gauges.
    if (engine::Node* opponent = stage->GetChildByTag(kTagOpponent)) {
        opponent->RunAction(engine::Sequence::Create(
            {engine::ScaleTo::Create(0.05, 1.0f, 0.97f), engine::ScaleTo::Create(0.05, 1.0f)}));
    }
    ShowFrontGauges();
    if (enemy.hp <= 0 || logic->myHP <= 0) {
        CheckGameOver(false);
    }
}

// Plays the companion's lunge, with the hit in the middle of it: forward for 0.25, AttackDo, and
// back again.
void FriendBattle::Attack(int index) {
    if (battleOver) {
        return;
    }
    engine::Node* slot = CompanionNode(true, index);
    if (slot == nullptr) {
        return;
    }
    slot->RunAction(engine::Sequence::Create({
        engine::EaseIn::Create(engine::MoveBy::Create(T(0.25), {15, 0}), 2.5),
        engine::CallFunc::Create([this, index] { AttackDo(index); }),
        engine::MoveBy::Create(T(0.25), {-15, 0}),
    }));
}

void FriendBattle::AttackDo(int index) {
    // Checked again because the battle may have been decided during the quarter second of the
    // lunge, and myTeam is emptied when the run ends.
    if (battleOver || index >= static_cast<int>(myTeam.size()) || Stage() == nullptr) {
        return;
    }
    const FriendItem& c = myTeam[index];
    double damage = c.nAttack + TreasureValue("FR_ATK") + TreasureValue("FR_BAT_ATK");
    if (enemy.race != PlayerRace()) {
        damage += TreasureValue("FR_TA_ATK");
    }
    const bool critical = IsCritical(TreasureValue("FR_CRITICAL"), Roll());
    if (critical) {
        damage *= 1.5;
    }
    damage = ApplyRaceAdvantage(c.nRaceType, enemy.race, damage);
    enemy.hp -= damage;
    Stage()->HitEffect(c.nRaceType, kOpponentAt);
    Stage()->FloatNumber({kOpponentAt.x - 30, kOpponentAt.y + 20}, Notation(damage),
                         {170, 230, 255}, critical ? 24 : 16);
    Effect("Atk1_1.mp3");
    ShowFrontGauges();
    if (enemy.hp <= 0) {
        CheckGameOver(false);
    }
}

void FriendBattle::AttackFromEnemyFriend(int index) {
    AttackDoFromEnemyFriend(index);
}

// The counterpart of AttackDo for the opponent's companions. It hits the player's HP directly,
// with no lunge, and cannot be avoided. The attack already holds the opponent's bonuses, so only
// the critical chance is read here.
void FriendBattle::AttackDoFromEnemyFriend(int index) {
    if (battleOver || index >= static_cast<int>(enemyFriends.size()) || Stage() == nullptr) {
        return;
    }
    Effect("Atk1_1.mp3");
    const FriendItem& c = enemyFriends[index];
    double damage = c.nAttack;
    const bool critical = IsCritical(oppBonus[5], Roll());
    if (critical) {
        damage *= 1.5;
    }
    damage = ApplyRaceAdvantage(c.nRaceType, PlayerRace(), damage);
    GameLogicManager* logic = Logic();
    logic->myHP -= damage;
    Stage()->DamageMeNum(damage, critical);
    BattleStage::RedTint(Stage()->GetChildByTag(BattleStage::kTagPortrait));
    ShowFrontGauges();
    if (logic->myHP <= 0) {
        CheckGameOver(true);
    }
}

// ------------------------------------------------------------------------------------ results

void FriendBattle::DelayBattleOver() {
    CheckGameOver(!lastWon);
}

// The charge for a run lost without a win: 2 gems or 10 gold, but never more than the player has.
// With 7 gold the fee is 7, and a balance below 0 costs nothing.
int FriendBattle::LostFee() const {
    const bool friendBattle = Logic()->friendMode;
    const double balance = Purse::Balance(CurrencyOf(friendBattle));
    return static_cast<int>(std::max(0.0, std::min(friendBattle ? 2.0 : 10.0, balance)));
}

// Decides the battle once; the blow loop, the companions of both sides and the delayed end of a
// friend battle can all arrive here, and the first one counts. It stops what is still moving,
// updates the reward and opens the result popup.
void FriendBattle::CheckGameOver(bool lost) {
    if (battleOver || !running_) {
        return;
    }
    battleOver = true;
    GameLogicManager* logic = Logic();
    const bool friendBattle = logic->friendMode;
    BattleStage* stage = Stage();
    if (stage != nullptr) {
        if (engine::Node* tick = stage->GetChildByTag(kTagTick)) {
            tick->StopAllActions();
        }
        if (!friendBattle) {
            // A slide-in still under way would start the blow loop when it ends, and a squash
            // would run along with the fade that follows a win.
            if (engine::Node* opponent = stage->GetChildByTag(kTagOpponent)) {
                opponent->StopAllActions();
            }
            for (engine::Node* ring : engine::FindInTree(
                     *stage, [](engine::Node& n) { return n.Tag() == kTagCompanionRing; })) {
                ring->StopAllActions();
            }
        }
    }
    // In a group battle the argument is ignored and the HP left decides, with a tie going to the
    // player. When both fall in one tick, -20 against -50 is a win.
    const bool won = friendBattle ? !lost : logic->myHP >= enemy.hp;
    if (won) {
        Effect("battle_Win.mp3");
        winCount += 1;
        if (friendBattle) {
            pendingReward += 2;
            shownReward = pendingReward;
            ShowWinPopup();
        } else {
            pendingReward *= 2;
            shownReward = pendingReward;
            engine::Node* opponent =
                stage != nullptr ? stage->GetChildByTag(kTagOpponent) : nullptr;
            if (opponent != nullptr) {
                opponent->RunAction(engine::Sequence::Create(
                    {engine::FadeOut::Create(1.0),
                     engine::CallFunc::Create([this] { ShowWinPopup(); })}));
            } else {
                ShowWinPopup();
            }
        }
        return;
    }
    // The flag is raised by a lost battle only. It is lowered when the player takes the video
    // continue, and by ReturnToGame after the ad has had its turn.
    AdManager::getInstance()->SetFullAdForGame(true);
    AdManager::getInstance()->RefreshFullAd();
    Effect("battle_Lose.mp3");
    // After the continue has been offered once, a loss forfeits the wins so far: the run then pays
    // nothing, or costs the fee if nothing was ever won. On the first loss pendingReward is left
    // alone, because a continued run goes on building on it.
    if (continueOffered) {
        pendingReward = winCount == 0 ? -LostFee() : 0;
    }
    ShowLosePopup(winCount == 0);
}

void FriendBattle::ShowWinPopup() {
    ShowResultPopup(true, false);
}

void FriendBattle::ShowLosePopup(bool firstLost) {
    ShowResultPopup(false, firstLost);
}

// Builds the popup for both outcomes. A win shows the total so far; a loss shows the fee or the
// reward kept, and the first loss of a run also offers to go on for a video. A countdown ends the
// run if no button is pressed.
void FriendBattle::ShowResultPopup(bool won, bool firstLost) {
    RemoveResultPopup();
    const bool friendBattle = Logic()->friendMode;
    engine::Ref<engine::Node> holder = engine::Node::Create();
    engine::Ref<engine::Sprite> dimmer = GameHelper::MakeBackdrop();
    dimmer->SetAnchorPoint({0, 0});
    holder->AddChild(dimmer);
    engine::Ref<engine::Sprite> board = QuillCommon::GetSprite("popup.png");
    const engine::Size screen = engine::Director::getInstance()->VisibleSize();
    board->SetPosition(screen.width / 2, screen.height / 2);
    holder->AddChild(board, 1);
    const engine::Size size = board->ContentSize();
    // Stand-by measures for a board picture without a size, so that the layout below still has
    // room to work with.
    const float w = size.width > 0 ? size.width : 260, h = size.height > 0 ? size.height : 180;
    engine::Ref<engine::Sprite> title = QuillCommon::GetSprite(won ? "Win.png" : "Lose.png");
    title->SetPosition(w / 2, h - 10);
    board->AddChild(title);
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    menu->SetPosition(0, 0);
    board->AddChild(menu, 2);
    std::string text;
    std::string amountKey;
    double amount = 0;
    bool offerContinue = false;
    if (won) {
        text =
            roundNo > kBattlesPerRun
                ? Text("ten_win", "ten_win")
                : QuillCommon::FormatOne(Text(friendBattle ? "one_more_desc_fr" : "one_more_desc",
                                              friendBattle ? "one_more_desc_fr" : "one_more_desc"),
                                         std::to_string(roundNo) + "/10");
        amountKey = "total_money";
        amount = pendingReward;
        menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png", Text("ok", "OK"), 16,
                                       {w / 2 - 60, 25}, [this] { ReturnToGameWin(); }));
        if (roundNo < kBattlesPerRun + 1) {
            menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png",
                                           Text("one_more", "one_more"), 16, {w / 2 + 60, 25},
                                           [this] { ReturnToBattle(); }));
        }
    } else {
        text = Text(firstLost ? "defeat_desc_f" : "defeat_desc",
                    firstLost ? "defeat_desc_f" : "defeat_desc");
        if (!continueOffered) {
            // What the popup shows is what OK applies: the fee of a first lost battle, or the
            // reward of the wins so far.
            lossReward_ = firstLost ? -LostFee() : shownReward;
            lossPending_ = true;
            amountKey = firstLost ? "damage_money" : "all_reward";
            amount = lossReward_;
            text += "\n" + Text("defeat_ad", "defeat_ad");
            offerContinue = true;
            // Set when the offer is shown, not when it is taken, so a run gets a single offer.
            continueOffered = true;
        } else if (firstLost) {
            amountKey = "damage_money";
            amount = pendingReward;
        }
        menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png", Text("ok", "OK"), 16,
                                       {offerContinue ? w / 2 - 60 : w / 2, 25},
                                       [this] { ReturnToGame(); }));
        if (offerContinue) {
            menu->AddItem(MakeBattleButton("button3_off.png", "button3_off_t.png",
                                           Text("one_more", "one_more"), 16, {w / 2 + 60, 25},
                                           [this] { ReturnToBattleNeedVideo(); }));
        }
    }
    engine::Ref<engine::Label> message = TextLabel(text, 13);
    message->SetTextColor(engine::kBlack);
    message->SetDimensions({w - 30, 60});
    message->SetPosition(w / 2, h / 2 + 20);
    board->AddChild(message);
    if (!amountKey.empty()) {
        // "Reward" ending left of the amount's frame, which holds the currency and the amount.
        engine::Ref<engine::Label> line = TextLabel(Text(amountKey, amountKey), 12);
        line->SetTextColor(engine::kBlack);
        line->SetAnchorPoint({1, 0.5f});
        line->SetPosition(w / 2 - 2, h / 2 - 20);
        QuillCommon::AutoChangeSizeForLabel(line.get(), w / 2 - 17);
        board->AddChild(line);
        engine::Ref<engine::Sprite> frame =
            QuillCommon::GetSprite(friendBattle ? "popup_gemui.png" : "popup_goldui.png");
        frame->SetAnchorPoint({0, 0.5f});
        frame->SetPosition(w / 2 + 4, h / 2 - 20);
        board->AddChild(frame);
        const engine::Size room = frame->ContentSize();
        engine::Ref<engine::Sprite> icon =
            QuillCommon::GetSprite(friendBattle ? "gem.png" : "gold.png");
        icon->SetScale(0.8f);
        icon->SetPosition(14, room.height / 2);
        frame->AddChild(icon);
        engine::Ref<engine::Label> value =
            NumberLabel(friendBattle ? QuillCommon::DoubleToString(amount) : Notation(amount), 14);
        value->SetAnchorPoint({1, 0.5f});
        value->SetPosition(room.width - 8, room.height / 2);
        QuillCommon::AutoChangeSizeForLabel(value.get(), room.width - 34);
        frame->AddChild(value);
    }
    resultCountdown_ = 10;
    resultCounter_ = NumberLabel(std::to_string(resultCountdown_), 16);
    resultCounter_->SetPosition(w - 20, h - 20);
    // The number stays hidden until 5 seconds are left; see CloseBattleCounter.
    resultCounter_->SetVisible(false);
    board->AddChild(resultCounter_);
    holder->RunAction(engine::RepeatForever::Create(engine::Sequence::Create({
        engine::DelayTime::Create(1.0),
        engine::CallFunc::Create([this] { CloseBattleCounter(); }),
    })));
    resultPopup_ = holder;
    game_.AddChild(holder, Game::kZPopup, kTagResultPopup);
}

// Runs once a second from the popup's own action. While a video is showing the count is held at
// 20, so the popup cannot run out behind it. At 0 it calls ReturnToGame directly, which settles
// the run without the prompts of ReturnToGameWin.
void FriendBattle::CloseBattleCounter() {
    if (!resultPopup_) {
        return;
    }
    resultCountdown_ = Helper()->bVideoShowing ? 20 : resultCountdown_ - 1;
    if (resultCounter_) {
        resultCounter_->SetString(std::to_string(std::max(resultCountdown_, 0)));
        resultCounter_->SetVisible(resultCountdown_ <= 5);
    }
    if (resultCountdown_ <= 0) {
        ReturnToGame();
    }
}

// Stops the popup's countdown along with removing it, so that it cannot end the run after the
// player has chosen to go on. It may be called when no popup is open.
void FriendBattle::RemoveResultPopup() {
    if (resultPopup_) {
        resultPopup_->StopAllActions();
        resultPopup_->RemoveFromParent();
        resultPopup_ = nullptr;
        resultCounter_ = nullptr;
    }
    game_.RemoveChildrenByTag(kTagResultPopup);
}

// ------------------------------------------------------------------------------------ going on

void FriendBattle::ReturnToBattle() {
    if (!running_) {
        return;
    }
    Effect("BtnTouch.mp3");
    RemoveResultPopup();
    awaitingVideo_ = false;
    // Drops the recorded loss. Left set, it would make ReturnToGame replace the reward of later
    // wins with lossReward_.
    lossPending_ = false;
    // Counts battles begun, not wins, so a battle fought after a video takes a number as well.
    roundNo += 1;
    MakeBattleScene(true);
}

// Offers the lost player a video in exchange for another battle. When none is available the result
// popup stays open, so the other choice and the countdown still work; it is removed only once a
// video is certain to be asked for.
void FriendBattle::ReturnToBattleNeedVideo() {
    GameHelper* helper = Helper();
    if (helper->bVideoShowing || !running_) {
        return;
    }
    AdDisplay& ads = Ports::Ads().Get();
    if (!ads.HasVideoAd()) {
        Effect("popup.mp3");
        helper->NotifyPopup(&game_, Text("ad_error", "error"), false);
        return;
    }
    RemoveResultPopup();
    AdManager::getInstance()->SetFullAdForGame(false);
    QuillCommon::getInstance()->PauseBackGround();
    awaitingVideo_ = true;
    ads.ShowVideoAd(kContinueVideoPlacement, VIDEO_GRANT_BATTLE_RETRY);
    // A video that ends without its reward leaves the run where it was lost: back to the game.
    if (BattleStage* stage = Stage()) {
        // Polls once a second. ReturnToBattleAfterVideo lowers awaitingVideo_, so only a video
        // that closed without the grant leads back to the game, where the recorded loss is
        // applied.
        stage->Every(1.0, [this] {
            if (awaitingVideo_ && !Helper()->bVideoShowing) {
                awaitingVideo_ = false;
                ReturnToGame();
            }
        });
    }
}

// Called when the video's reward is granted. A second grant, or one that arrives after the run has
// ended, finds awaitingVideo_ or running_ down and changes nothing.
void FriendBattle::ReturnToBattleAfterVideo() {
    if (!running_ || !awaitingVideo_) {
        return;
    }
    awaitingVideo_ = false;
    fullHeal = true;
    ReturnToBattle();
}

// ------------------------------------------------------------------------------------ leaving

void FriendBattle::ReturnToGame() {
    // Once per run: a second press, a counter and a reply in the same tick pay nothing more.
    if (!running_) {
        return;
    }
    running_ = false;
    awaitingVideo_ = false;
    // A loss that was not continued replaces the running total with the amount the popup showed:
    // the negative fee, or the reward of the wins before it.
    if (lossPending_) {
        pendingReward = lossReward_;
        lossPending_ = false;
    }
    engine::Director::getInstance()->Resume();
    Effect("BtnTouch.mp3");
    RemoveResultPopup();
    GameLogicManager* logic = Logic();
    const bool friendBattle = logic->friendMode;
    myTeam.clear();
    enemyTeam.clear();
    enemyFriends.clear();
    PayOrCharge(friendBattle, pendingReward);
    pendingReward = 0;
    AdManager::getInstance()->ShowFullAdForAfterGame();
    AdManager::getInstance()->SetFullAdForGame(false);
    logic->battleMode = false;
    Helper()->bPopupOpen = false;
    QuillCommon::getInstance()->PlayBackGround("BGM.mp3", true);
    game_.RemoveBattleStage();
    GameCounters::UpdateBalance(CurrencyOf(friendBattle));
    game_.BackToInfoAreaFromBattleScene();
    // A scene reload asked for during the battle is held back until here and comes last, after the
    // purse is settled and the stage removed.
    if (logic->sceneReloadPending) {
        logic->sceneReloadPending = false;
        game_.Restart();
    }
}

// OK on a win. It may first ask for a review or for sharing, but the reward is still paid by
// ReturnToGame, which every branch reaches in the end or leaves to the share buttons.
void FriendBattle::ReturnToGameWin() {
    if (!running_) {
        return;
    }
    GameHelperData* settings = Settings();
    if (!settings->bReviewOK) {
        // The run is settled first, so the review popup appears over the normal game and its
        // outcome cannot affect the reward.
        ReturnToGame();
        Helper()->ReviewNudgePopup(&game_);
        return;
    }
    Ports::App().Get().SaveDataAll();
    Ports::Server().Get().SetDataToLumen(false);
    if (!settings->bBR && sharePrompts < 1) {
        sharePrompts += 1;
        // Removes the countdown together with the popup, so the run cannot end by itself while the
        // share question is open. Until an answer comes, running_ stays set and the reward stays
        // pending.
        RemoveResultPopup();
        Helper()->SelectPopup(&game_, Text("enter_share", "enter_share"), false,
                              PopupButton{[this] { ShareGame(); }, Text("share", "share")},
                              PopupButton{[this] {
                                              Helper()->ClosePopup();
                                              ReturnToGame();
                                          },
                                          Text("no", "no")});
        return;
    }
    ReturnToGame();
}

void FriendBattle::ShareGame() {
    Effect("BtnTouch.mp3");
    Helper()->ClosePopup();
    QuillCommon::getInstance()->ShareSNS(Text("share_text", "share_text"), "");
    Helper()->bShareWait = true;
}

// Handles the outcome of sharing. 0 is ignored and the wait goes on, 1 adds a gift of 10 gems, and
// other values only return to the game. In the last two cases ReturnToGame also pays the reward
// still pending from the win.
void FriendBattle::ShareResult(int result) {
    if (result == 0) {
        return;
    }
    Helper()->bShareWait = false;
    if (result == 1) {
        ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GEM, 10,
                                                     Text("social_reward", "social_reward"));
        // Marks the share gift as taken, so ReturnToGameWin does not ask again.
        Settings()->bBR = true;
        ReturnToGame();
        game_.ShowRewardList(3);
    } else {
        ReturnToGame();
    }
}

// Ends a run whose opponent could not be obtained. The win count has to be checked because a group
// run holds its seed of 5 before the first win, and that must not be paid out.
void FriendBattle::EndWithServerError(bool notice) {
    if (!running_) {
        return;
    }
    // Only the wins already made are paid; the battle the reply was for counts for nothing.
    pendingReward = winCount > 0 ? shownReward : 0;
    // Without this, ReturnToGame would overwrite the amount just set with the one from a recorded
    // loss.
    lossPending_ = false;
    ReturnToGame();
    if (notice) {
        game_.BattleNotice("server_err");
    }
}

}  // namespace battle
