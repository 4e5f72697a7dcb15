// Every screen of the game, in every language it offers, read as a player reads it: no text wider
// than the box it sits in, none off the screen or cut by its list's window, none on top of
// another or running under a button it is not on, none hidden in part by a picture drawn over it
// (a list's row over the row above), none smaller than kMinPoints, every text at a
// contrast of at least 4.5:1 against what the frame shows behind it (3:1 for the dimmed caption of
// something that cannot be used now), and never a text key or a file name. A text in a scroll
// list is read as far as the list's window shows it.
//
// A new screen is one entry of Screens(): its name and how a player gets there. With
// REALMTAP_LOOK_CAPTURES=DIR set, each frame checked is written there as <screen>-<language>.png.

#include <cjson/cJSON.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "LookFixture.h"
#include "app/Main.h"
#include "common/QuillCommon.h"
#include "engine/EditBox.h"
#include "host/AdStandIn.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/ShopManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "net/ServerHelper.h"
#include "scene/AdStandInPanel.h"
#include "scene/CompanionTabView.h"
#include "scene/Game.h"
#include "scene/OptionsPopup.h"
#include "scene/ShopTabView.h"
#include "scene/TreasureTabView.h"
#include "scene/battle/BattleModeRules.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"

namespace look {
namespace {

struct Screen {
    const char* name;
    std::function<void(LookTest&)> show;  // from a fresh game to the screen, as a player goes
};

GameHelperData* Player() {
    return GameHelper::getInstance()->GetData();
}

StatData* Stats() {
    return StatManager::getInstance()->GetData();
}

GameLogicData* Progress() {
    return GameLogicManager::getInstance()->GetData();
}

std::string Text(const std::string& key) {
    return QuillCommon::getInstance()->GetTextOrFallback(key, key);
}

class Legibility : public LookTest, public ::testing::WithParamInterface<const char*> {
public:
    // The title of a new player, before the story starts.
    void Title() {
        engine::Director::getInstance()->RunWithScene(Main::createScene());
        Advance(1.0);
    }
    void Story() {
        Title();
        Advance(1.5 + 4.0);
    }
    void NameScreen() {
        Title();
        Advance(1.5 + 9.1);
        Main* title = Main::Current();
        ASSERT_NE(title, nullptr);
        engine::Node* ok = title->GetChildByTag(Main::kTagOkMenu);
        ASSERT_TRUE(ok != nullptr && !ok->Children().empty()) << Dump();
        TapOn(ok->Children().front().get());
        Advance(0.5);
    }
    void RaceScreen() {
        NameScreen();
        auto boxes = engine::FindInTree(*Root(), [](engine::Node& n) {
            return n.Tag() == Main::kTagNameBox && dynamic_cast<engine::EditBox*>(&n) != nullptr;
        });
        ASSERT_FALSE(boxes.empty()) << Dump();
        auto* box = static_cast<engine::EditBox*>(boxes.front());
        TapOn(box);
        box->InsertText("Alba");
        box->EndEditing(true);
        engine::Node* ok = Main::Current()->GetChildByTag(Main::kTagOkMenu);
        TapOn(ok->Children().front().get());
        Advance(0.5);
    }
    // The play scene of a returning player, on the info tab.
    void Play() {
        Player()->nNameDone = true;
        Player()->nCateDone = true;
        Player()->strUserName = "Alba";
        engine::Director::getInstance()->RunWithScene(Game::createScene());
        Advance(1.0);
    }
    void Options() {
        Play();
        TapOn(ButtonWithImage("option.png"));
        Advance(0.5);
    }
    // The allies' tab of a player who owns companions of every grade, two in the battle deck:
    // rows with names, levels, grades and their buttons, as the empty tab has none.
    void AlliesOwned() {
        OwnCompanions();
        Tab(2);
    }
    // A popup the allies' tab opens for the first companion owned.
    void CompanionPopup(const std::function<void(CompanionTabView&, double)>& open) {
        OwnCompanions();
        OnTab<CompanionTabView>(2, [&open](CompanionTabView& view) {
            open(view, SkillManager::getInstance()->GetData()->arFriendList.front()->nItemId);
        });
    }
    static void OwnCompanions() {
        Player()->bFF = true;  // the first visit's notice was seen
        SkillManager* skills = SkillManager::getInstance();
        for (int grade = 1; grade <= 5; ++grade) {
            FriendItem item;
            item.nRaceType = Player()->nChrType;
            item.nRaceId = grade - 1;
            item.nGrade = grade;
            item.nChrLevel = 12 * grade;
            item.nStep = grade;
            item.nName = StatManager::getInstance()->GetChrName(item.nRaceType, item.nRaceId);
            skills->InsertFriendGet(item);
            skills->GetData()->arFriendList.back()->bAttackMode = grade <= 2;
        }
    }
    // The info tab's own status board and full picture.
    void MyStatus() {
        Play();
        Game::Current()->ShowStatusInfo();
        Advance(0.5);
    }
    void MyPicture() {
        Play();
        Game::Current()->ShowMyFullShot();
        Advance(0.5);
    }
    // The info tab's evolution from the god: the rebirth's second confirmation, and the boards
    // after an evolution and after a rebirth.
    void RebirthConfirm() {
        Play();
        Stats()->nImgId = 10;
        Stats()->nStep = 3;
        Game::Current()->DoEvolution();
        Advance(0.5);
    }
    void EvolutionDone(bool reborn) {
        Play();
        Game::Current()->ShowEvolutionSuccess(
            Player()->nChrType, Stats()->nImgId, Stats()->nGrade, Stats()->nStep,
            Text(reborn ? "success_rest" : "success_evol"), reborn);
        Advance(0.5);
    }
    // A tab of the deck (2 companions, 4 treasures, 5 shop), as a tap on it.
    void Tab(int n) {
        Play();
        TapOn(ButtonWithImage("Bottom_tap_" + std::to_string(n) + ".png") != nullptr
                  ? ButtonWithImage("Bottom_tap_" + std::to_string(n) + ".png")
                  : TabButton(n));
        Advance(0.5);
    }
    engine::MenuItem* TabButton(int n) const {
        auto found = engine::FindInTree(*Root(), [n](engine::Node& node) {
            auto* item = dynamic_cast<engine::MenuItemImage*>(&node);
            return item != nullptr && item->Tag() == n && item->NormalImage() != nullptr &&
                   item->NormalImage()->ImageName().rfind("Bottom_tap_", 0) == 0;
        });
        return found.empty() ? nullptr : dynamic_cast<engine::MenuItem*>(found.front());
    }
    void Back() {
        engine::Director::getInstance()->KeyPressed(engine::KeyCode::Back);
        engine::Director::getInstance()->KeyReleased(engine::KeyCode::Back);
        Advance(0.5);
    }
    // The deck put away, then the pause board.
    void DeckHidden() {
        Play();
        Back();
    }
    void Pause() {
        DeckHidden();
        Back();
    }
    void Notice() {
        Play();
        GameHelper::getInstance()->NotifyPopup(Game::Current(), Text("server_err"), true);
        Advance(0.5);
    }
    void Toast() {
        Play();
        // As a death shows it: in the scene's red.
        GameHelper::getInstance()->ToastPopup(Game::Current(), Text("init_chapter"), 3.0f,
                                              {255, 96, 96});
        Advance(0.5);
    }
    // Speed and attack running (their buttons dimmed, the time left on them) and auto cooling
    // down after its run (dimmed, the wait in red).
    void Boosts() {
        Play();
        GameLogicManager* rules = GameLogicManager::getInstance();
        rules->StartBoost(BOOST_SPEED);
        rules->StartBoost(BOOST_ATTACK);
        rules->StartBoost(BOOST_AUTO);
        rules->GetData()->nAutoTime = rules->GetBoostDuration(BOOST_AUTO) - 1;
        Advance(2.0);
    }
    void Achievements() {
        Play();
        Game::Current()->ShowAchievement();
        Advance(0.5);
    }
    // The reward inbox on `tab` (1 the ladder, 2 time away, 3 gifts), one gift waiting.
    void Inbox(int tab) {
        Play();
        ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GEM, 14,
                                                     Text("balance_reward"));
        Game::Current()->ShowRewardList(tab);
        Advance(0.5);
    }
    void GemConfirm() {
        Play();
        Game::Current()->CheckUseGem(120, [] {});
        Advance(0.5);
    }
    // A panel of the stand-in ad network, a second after it shows (the video's countdown runs).
    void StandIn(AdStandIn::Panel panel) {
        Play();
        AdStandIn::Instance().Reset();
        AdStandInPanel::Show(panel, 0);
        Advance(1.0);
    }
    // The view of type T on the deck, after a tap on tab `n`.
    template <class T>
    T* TabView(int n) {
        Tab(n);
        auto found = engine::FindInTree(
            *Root(), [](engine::Node& node) { return dynamic_cast<T*>(&node) != nullptr; });
        return found.empty() ? nullptr : static_cast<T*>(found.front());
    }
    // Tab `n`, then what `open` shows from its view of type T (the allies' recruit offer and
    // dictionary, the treasures' pick board and dictionary).
    template <class T>
    void OnTab(int n, const std::function<void(T&)>& open) {
        T* view = TabView<T>(n);
        ASSERT_NE(view, nullptr) << Dump();
        open(*view);
        Advance(0.5);
    }
    // The options' language list, as a tap on its button.
    void Languages() {
        Options();
        TapOn(ButtonTagged(OptionsPopup::kTagLanguage));
        Advance(0.5);
    }
    // The shop tab's confirmations: a pass's simulated purchase, a package's contents.
    ShopTabView* ShopTab() { return TabView<ShopTabView>(5); }
    void PassConfirm() {
        ShopTabView* shop = ShopTab();
        ASSERT_NE(shop, nullptr) << Dump();
        shop->BuyPass(1);
        Advance(0.5);
    }
    void Package() {
        ShopTabView* shop = ShopTab();
        ASSERT_NE(shop, nullptr) << Dump();
        shop->ShowPackage(2);
        Advance(0.5);
    }
    // The side modes a player reaches without the server: a dungeon's march (the dungeons open
    // from stage 60) and the last war's result board.
    void BattleChoice() {
        Play();
        Game::Current()->BattlePopup();
        Advance(0.5);
    }
    void DungeonChoice() {
        Play();
        GameLogicManager::getInstance()->GetData()->nNowStage = 60;
        // The one-time opening notices of the war and the dungeons were seen long ago.
        Player()->bRG = Player()->bDG = true;
        Game::Current()->EnterDungeon();
        Advance(0.5);
    }
    void DungeonMarch() {
        DungeonChoice();
        Game::Current()->Battle().dungeon.EnterDungeonReal(1);
        Advance(1.0);
    }
    void WarResult() {
        Play();
        Game::Current()->ShowRaceWarResult(true);
        Advance(0.5);
    }
    void WarTooEarly() {
        Play();
        Game::Current()->EnterRaceWar();
        Advance(0.5);
    }
    void DungeonsTooEarly() {
        Play();
        Game::Current()->EnterDungeon();
        Advance(0.5);
    }

    // ---- The side modes as the reference server on loopback answers them ----

    // A returning player at `stage`, known to the server, who saw the modes' one-time notices
    // long ago, with three companions on the deck (one of each race) striking for `attack`.
    void OnlinePlay(int stage, double attack = 1) {
        Server();
        GameHelperData* player = Player();
        player->strTempUserId = player->strUserId = "KIV-alba";
        player->bIdFix = true;
        player->bRG = player->bDG = player->bBG = player->bGG = player->bBR = true;
        Progress()->nNowStage = stage;
        Play();
        for (int race : {RACE_HUMAN, RACE_ELF, RACE_DEMON}) {
            FriendItem item;
            item.nRaceType = race;
            item.nRaceId = item.nStep = 3 + race;
            item.nGrade = 4;
            item.nChrLevel = 5;
            SkillManager::getInstance()->InsertFriendGet(item);
        }
        for (const auto& item : SkillManager::getInstance()->GetData()->arFriendList) {
            item->nAttack = attack;
        }
        Advance(0.5);
    }
    // A group (1) or friend (2) battle against the team the server hands out, `seconds` after
    // its countdown ended (the first ever: its guide shows).
    void Battle(int kind, double seconds, bool first = false) {
        OnlinePlay(1);
        Player()->bBG = !first;
        Game::Current()->BattlePopup();
        TapOn(ButtonTagged(kind, Game::Current()->GetChildByTag(POPUP_TAG_POPUP)));
        for (double t = 0; t < 3 + seconds; t += 0.25) {
            Settle();
            Advance(0.25);
        }
        ASSERT_TRUE(Game::Current()->Battle().friendBattle.enemyLoaded) << Dump();
    }
    // The result of a run's first battle: won (the player's side far stronger; one more battle
    // offered) or lost (the continue offered).
    void BattleResult(int kind, bool won) {
        OnlinePlay(1, won ? 1e12 : 0.001);
        Stats()->nAttack = won ? 1e12 : 0.001;
        Stats()->nHPMax = won ? 1e15 : 1;
        Game::Current()->BattlePopup();
        TapOn(ButtonTagged(kind, Game::Current()->GetChildByTag(POPUP_TAG_POPUP)));
        for (int i = 0;
             i < 120 && Game::Current()->GetChildByTag(POPUP_TAG_BATTLE_RESULT) == nullptr; ++i) {
            Settle();
            Advance(0.25);
        }
        ASSERT_NE(Game::Current()->GetChildByTag(POPUP_TAG_BATTLE_RESULT), nullptr) << Dump();
        Advance(0.5);
    }

    // Kills of the running war reported by five other players and, when `own`, the player's.
    void Reports(bool own) {
        struct Report {
            const char* id;
            const char* name;
            int race, god, kills;
        };
        const Report reports[] = {
            {"KIV-bora", "Bora", RACE_HUMAN, RACE_DEMON, 14},
            {"KIV-bart", "Bartholomew Quill", RACE_HUMAN, RACE_ELF, 9},
            {"KIV-hana", "하나별빛", RACE_ELF, RACE_HUMAN, 11},
            {"KIV-hika", "ひかりの森", RACE_ELF, RACE_DEMON, 1000},
            {"KIV-grim", "Grimwald", RACE_DEMON, RACE_HUMAN, 23},
        };
        GameHelperData* player = Player();
        const GameHelperData saved = *player;
        for (const Report& r : reports) {
            player->strUserId = r.id;
            player->strUserName = r.name;
            player->nChrType = r.race;
            ServerHelper::getInstance()->InsertRaceWarResult(r.god, r.kills);
            Settle();
        }
        player->strUserId = saved.strUserId;
        player->strUserName = saved.strUserName;
        player->nChrType = saved.nChrType;
        if (own) {
            ServerHelper::getInstance()->InsertRaceWarResult(RACE_ELF, 7);
            Settle();
        }
    }
    // The notice of the race war (stage 30) or the dungeons (stage 60) opening.
    void Opening(bool war) {
        Play();
        if (war) {
            Game::Current()->RaceWarFirstOpen();
        } else {
            Game::Current()->DungeonFirstOpen();
        }
        Advance(0.5);
    }
    // The war map when no war runs.
    void WarMapBetweenWars() {
        OnlinePlay(30);
        Game::Current()->EnterRaceWar();
        Settle();
        Advance(1.0);
    }
    // The war map of a running war: the elf god resting after a battle, the demon god's next
    // battle costing gems.
    void WarMap() {
        OnlinePlay(30);
        Admin({"war", "start"});
        Reports(false);
        Progress()->nD = 2;
        CoolTimeManager::getInstance()->StartCoolTime("CT_E");
        Game::Current()->EnterRaceWar();
        Settle();
        Advance(1.0);
        ASSERT_TRUE(Game::Current()->Battle().raceWar.warMapShown) << Dump();
    }
    // A battle against the demon god, a few taps into it (the first ever: its guide shows).
    void GodBattle(bool first = false) {
        WarMap();
        Player()->bGG = !first;
        TapOn(ButtonTagged(RACE_DEMON, Game::Current()->BattleStageShown()));
        Advance(1.0);
        for (int i = 0; i < 3 && !first; ++i) {
            engine::Director::getInstance()->Tap({197, 450});
            Advance(0.2);
        }
        ASSERT_TRUE(Game::Current()->Battle().raceWar.warBattleActive) << Dump();
    }
    // A god battle's 30 seconds run out after two gods killed: the report.
    void GodBattleOver() {
        WarMap();
        Stats()->nAttack = Stats()->nHPMax = 1e30;
        TapOn(ButtonTagged(RACE_DEMON, Game::Current()->BattleStageShown()));
        for (int i = 0; i < 2; ++i) {
            engine::Director::getInstance()->Tap({197, 450});
            Advance(0.6);
        }
        Advance(31);
        Settle();
    }
    // The last war's result board from the war map's button, on the tab of `race`: rows of
    // the five other players and the player's own.
    void WarResultRows(int race) {
        OnlinePlay(30);
        Admin({"war", "start"});
        Reports(true);
        Admin({"war", "end"});
        Admin({"war", "start"});
        Progress()->nWarId = 2;
        Game::Current()->EnterRaceWar();
        Settle();
        Game::Current()->Battle().raceWar.ShowLastResult();
        Settle();
        ASSERT_TRUE(Game::Current()->Battle().board.Shown()) << Dump();
        if (race != RACE_HUMAN) {
            TapOn(ButtonTagged(race, Game::Current()->GetChildByTag(POPUP_TAG_POPUP)));
        }
        Advance(0.5);
    }

    // A dungeon's march when something happens on the way.
    battle::Dungeon& Dungeon() { return Game::Current()->Battle().dungeon; }
    void DungeonFoe() {
        DungeonMarch();
        ASSERT_FALSE(Dungeon().foePresent) << "the march met an enemy of its own";
        Dungeon().encounter = Dungeon().walkBusy = true;
        Dungeon().SetDungeonBackGround();
        Dungeon().MakeDungeonEnemy();
        Advance(1.0);
        engine::Director::getInstance()->Tap({197, 450});
        Advance(0.3);
    }
    void DungeonGemOffer() {
        DungeonMarch();
        Dungeon().walkBusy = true;
        Dungeon().ShowAdGemPopup();
        Advance(0.5);
    }
    void DungeonLeave() {
        DungeonMarch();
        Dungeon().OutDungeonNoReward();
        Advance(0.5);
    }
    // Killed by the dungeon's enemy: the paid revival offered.
    void DungeonLost() {
        DungeonFoe();
        GameLogicManager::getInstance()->myHP = 1;
        for (int i = 0; i < 40 && !Dungeon().dungeonHalted; ++i) {
            Advance(0.25);
        }
        Advance(3.0);
    }
    // The castle reached with orbs, gems and a companion found on the way.
    void DungeonCleared() {
        DungeonMarch();
        Dungeon().orbPot = 1250;
        Dungeon().gemPot = 35;
        FriendItem found;
        found.nRaceType = RACE_ELF;
        found.nRaceId = found.nStep = 6;
        found.nGrade = 5;
        Dungeon().captured.push_back(found);
        Dungeon().distanceLeft = 1;
        engine::Director::getInstance()->Tap({197, 450});
        Advance(0.5);
    }
};

const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"title", [](LookTest& t) { static_cast<Legibility&>(t).Title(); }},
        {"story", [](LookTest& t) { static_cast<Legibility&>(t).Story(); }},
        {"name", [](LookTest& t) { static_cast<Legibility&>(t).NameScreen(); }},
        {"race", [](LookTest& t) { static_cast<Legibility&>(t).RaceScreen(); }},
        {"play", [](LookTest& t) { static_cast<Legibility&>(t).Play(); }},
        {"options", [](LookTest& t) { static_cast<Legibility&>(t).Options(); }},
        {"deck hidden", [](LookTest& t) { static_cast<Legibility&>(t).DeckHidden(); }},
        {"pause", [](LookTest& t) { static_cast<Legibility&>(t).Pause(); }},
        {"notice", [](LookTest& t) { static_cast<Legibility&>(t).Notice(); }},
        {"toast", [](LookTest& t) { static_cast<Legibility&>(t).Toast(); }},
        {"boosts", [](LookTest& t) { static_cast<Legibility&>(t).Boosts(); }},
        {"recruit offer",
         [](LookTest& t) {
             static_cast<Legibility&>(t).OnTab<CompanionTabView>(
                 2, [](CompanionTabView& v) { v.ShowBuyFriend(); });
         }},
        {"companion dictionary",
         [](LookTest& t) {
             static_cast<Legibility&>(t).OnTab<CompanionTabView>(
                 2, [](CompanionTabView& v) { v.ShowFriendDic(); });
         }},
        {"treasure pick",
         [](LookTest& t) {
             static_cast<Legibility&>(t).OnTab<TreasureTabView>(
                 4, [](TreasureTabView& v) { v.ShowPickPopup(1000); });
         }},
        {"treasure dictionary",
         [](LookTest& t) {
             static_cast<Legibility&>(t).OnTab<TreasureTabView>(
                 4, [](TreasureTabView& v) { v.ShowDictionary(); });
         }},
        {"languages", [](LookTest& t) { static_cast<Legibility&>(t).Languages(); }},
        {"allies tab", [](LookTest& t) { static_cast<Legibility&>(t).Tab(2); }},
        {"allies owned", [](LookTest& t) { static_cast<Legibility&>(t).AlliesOwned(); }},
        {"companion status",
         [](LookTest& t) {
             static_cast<Legibility&>(t).CompanionPopup(
                 [](CompanionTabView& v, double id) { v.ShowStatusInfo(id); });
         }},
        {"companion picture",
         [](LookTest& t) {
             static_cast<Legibility&>(t).CompanionPopup(
                 [](CompanionTabView& v, double id) { v.ShowFullShot(id); });
         }},
        {"companion dismissal",
         [](LookTest& t) {
             static_cast<Legibility&>(t).CompanionPopup(
                 [](CompanionTabView& v, double id) { v.ShowFirePopup(id); });
         }},
        {"companion needs a partner",
         [](LookTest& t) {
             static_cast<Legibility&>(t).CompanionPopup(
                 [](CompanionTabView& v, double id) { v.NeedFriendForEvolutionPopup(id); });
         }},
        {"companion evolved",
         [](LookTest& t) {
             static_cast<Legibility&>(t).CompanionPopup(
                 [](CompanionTabView& v, double id) { v.ShowEvolutionSuccess(id); });
         }},
        {"my status", [](LookTest& t) { static_cast<Legibility&>(t).MyStatus(); }},
        {"my picture", [](LookTest& t) { static_cast<Legibility&>(t).MyPicture(); }},
        {"rebirth confirmation", [](LookTest& t) { static_cast<Legibility&>(t).RebirthConfirm(); }},
        {"evolution done", [](LookTest& t) { static_cast<Legibility&>(t).EvolutionDone(false); }},
        {"rebirth done", [](LookTest& t) { static_cast<Legibility&>(t).EvolutionDone(true); }},
        {"treasure tab", [](LookTest& t) { static_cast<Legibility&>(t).Tab(4); }},
        {"shop tab", [](LookTest& t) { static_cast<Legibility&>(t).Tab(5); }},
        {"achievements", [](LookTest& t) { static_cast<Legibility&>(t).Achievements(); }},
        {"inbox ladder", [](LookTest& t) { static_cast<Legibility&>(t).Inbox(1); }},
        {"inbox away", [](LookTest& t) { static_cast<Legibility&>(t).Inbox(2); }},
        {"inbox gifts", [](LookTest& t) { static_cast<Legibility&>(t).Inbox(3); }},
        {"gem confirmation", [](LookTest& t) { static_cast<Legibility&>(t).GemConfirm(); }},
        {"video stand-in",
         [](LookTest& t) { static_cast<Legibility&>(t).StandIn(AdStandIn::Panel::Video); }},
        {"full-screen ad stand-in",
         [](LookTest& t) { static_cast<Legibility&>(t).StandIn(AdStandIn::Panel::Full); }},
        {"pass confirmation", [](LookTest& t) { static_cast<Legibility&>(t).PassConfirm(); }},
        {"package", [](LookTest& t) { static_cast<Legibility&>(t).Package(); }},
        {"battle choice", [](LookTest& t) { static_cast<Legibility&>(t).BattleChoice(); }},
        {"dungeon choice", [](LookTest& t) { static_cast<Legibility&>(t).DungeonChoice(); }},
        {"dungeon", [](LookTest& t) { static_cast<Legibility&>(t).DungeonMarch(); }},
        {"war result board", [](LookTest& t) { static_cast<Legibility&>(t).WarResult(); }},
        {"war before stage 30", [](LookTest& t) { static_cast<Legibility&>(t).WarTooEarly(); }},
        {"dungeons before stage 60",
         [](LookTest& t) { static_cast<Legibility&>(t).DungeonsTooEarly(); }},
        {"group battle countdown", [](LookTest& t) { static_cast<Legibility&>(t).Battle(1, -2); }},
        {"group battle", [](LookTest& t) { static_cast<Legibility&>(t).Battle(1, 1.5); }},
        {"friend battle", [](LookTest& t) { static_cast<Legibility&>(t).Battle(2, 1.5); }},
        {"group battle won",
         [](LookTest& t) { static_cast<Legibility&>(t).BattleResult(1, true); }},
        {"friend battle lost",
         [](LookTest& t) { static_cast<Legibility&>(t).BattleResult(2, false); }},
        {"battle guide", [](LookTest& t) { static_cast<Legibility&>(t).Battle(1, 0.5, true); }},
        {"war opens", [](LookTest& t) { static_cast<Legibility&>(t).Opening(true); }},
        {"dungeons open", [](LookTest& t) { static_cast<Legibility&>(t).Opening(false); }},
        {"war map between wars",
         [](LookTest& t) { static_cast<Legibility&>(t).WarMapBetweenWars(); }},
        {"war map", [](LookTest& t) { static_cast<Legibility&>(t).WarMap(); }},
        {"god battle", [](LookTest& t) { static_cast<Legibility&>(t).GodBattle(); }},
        {"god battle guide", [](LookTest& t) { static_cast<Legibility&>(t).GodBattle(true); }},
        {"god battle over", [](LookTest& t) { static_cast<Legibility&>(t).GodBattleOver(); }},
        {"war result rows",
         [](LookTest& t) { static_cast<Legibility&>(t).WarResultRows(RACE_HUMAN); }},
        {"war result rows of the elves",
         [](LookTest& t) { static_cast<Legibility&>(t).WarResultRows(RACE_ELF); }},
        {"dungeon enemy", [](LookTest& t) { static_cast<Legibility&>(t).DungeonFoe(); }},
        {"dungeon gem offer", [](LookTest& t) { static_cast<Legibility&>(t).DungeonGemOffer(); }},
        {"dungeon leave", [](LookTest& t) { static_cast<Legibility&>(t).DungeonLeave(); }},
        {"dungeon lost", [](LookTest& t) { static_cast<Legibility&>(t).DungeonLost(); }},
        {"dungeon cleared", [](LookTest& t) { static_cast<Legibility&>(t).DungeonCleared(); }},
    };
    return screens;
}

const char* const kLanguages[] = {"en", "ko", "ja"};

// The keys of the English string file whose text differs from the key: a label showing one of
// them shows a text that was not found.
std::set<std::string> TextKeys() {
    std::ifstream in(std::string(REALMTAP_SOURCE_DIR) + "/assets/strings/en.json");
    std::stringstream text;
    text << in.rdbuf();
    std::set<std::string> keys;
    cJSON* root = cJSON_Parse(text.str().c_str());
    for (cJSON* item = root != nullptr ? root->child : nullptr; item != nullptr;
         item = item->next) {
        if (cJSON_IsString(item) && item->string != nullptr &&
            std::string(item->valuestring) != item->string) {
            keys.insert(item->string);
        }
    }
    cJSON_Delete(root);
    return keys;
}

std::string Where(const PlacedLabel& p) {
    char text[160];
    std::snprintf(text, sizeof text, " at (%.0f, %.0f) %.0f x %.0f", p.text.origin.x,
                  p.text.origin.y, p.text.size.width, p.text.size.height);
    return "\"" + p.label->String() + "\"" + text;
}

bool Inside(const engine::Rect& inner, const engine::Rect& outer, float tolerance) {
    return inner.origin.x >= outer.origin.x - tolerance &&
           inner.origin.y >= outer.origin.y - tolerance &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + tolerance &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + tolerance;
}

bool Overlap(const engine::Rect& a, const engine::Rect& b, float margin) {
    return a.origin.x + margin < b.origin.x + b.size.width - margin &&
           b.origin.x + margin < a.origin.x + a.size.width - margin &&
           a.origin.y + margin < b.origin.y + b.size.height - margin &&
           b.origin.y + margin < a.origin.y + a.size.height - margin;
}

bool IsAncestor(const engine::Node* a, const engine::Node* b) {
    for (const engine::Node* n = b->Parent(); n != nullptr; n = n->Parent()) {
        if (n == a) {
            return true;
        }
    }
    return false;
}

// The smallest text a player reads in this window. The game is laid out on 394 x 700 points, a
// phone's width in its own points, and the desktop window shows it at one pixel a point: below
// 10 pixels the strokes of a kanji or a Hangul block run together (CJK screen fonts start at 10
// to 12 pixels), and 10 is also the smallest size the game's own layout names (the boost
// buttons' captions).
constexpr float kMinPoints = 10;
// Text a player reads, and the dimmed caption of what cannot be used now (a closed dungeon, a
// running boost's time): what guidelines ask of body text and of inactive controls.
constexpr double kMinContrast = 4.5, kMinDimmedContrast = 3.0;
constexpr std::uint8_t kDimmed = 200;  // below this opacity a label is drawn dimmed
// Below this opacity (40 %) a label is faded out on purpose, a mark of what is done or out of
// reach (a collected step of the video ladder, at a third): at that opacity no colour reaches
// 3:1 against any ground (white over black blends to 2.8:1), so it is not read for contrast.
constexpr std::uint8_t kFaded = 100;

// What is wrong with the labels of the frame, one line per fault.
std::vector<std::string> Faults(const std::vector<PlacedLabel>& labels,
                                const std::vector<PlacedButton>& buttons,
                                const std::set<std::string>& keys,
                                const std::function<double(const PlacedLabel&)>& contrast) {
    std::vector<std::string> faults;
    const engine::Rect screen{0, 0, 394, 700};
    for (const PlacedLabel& p : labels) {
        const std::string& s = p.label->String();
        const bool moving = p.label->NumberOfRunningActions() > 0;
        if (moving) {
            // A ticker or a floating number: where it is and its size change every frame.
        } else if (!Inside(p.text, screen, 0.5f)) {
            faults.push_back("off the screen: " + Where(p));
        } else if (!Inside(p.text, p.window, 1.0f)) {
            faults.push_back("cut by " + p.windowName + ": " + Where(p));
        } else if (!Inside(p.text, p.box, 1.0f)) {
            faults.push_back("outside " + p.boxName + ": " + Where(p));
        }
        if (!moving && p.points < kMinPoints - 0.05f) {
            char text[64];
            std::snprintf(text, sizeof text, "%.1f pt, smaller than %.0f: ", p.points, kMinPoints);
            faults.push_back(text + Where(p));
        }
        if (s.find(".png") != std::string::npos || s.find(".mp3") != std::string::npos ||
            keys.count(s) != 0) {
            faults.push_back("a text key or file name: " + Where(p));
        }
        // A dimmed label that moves is fading in or out: it is read once it settles.
        const bool dimmed = p.opacity < kDimmed;
        const double ratio = (dimmed && moving) || p.opacity < kFaded ? 21 : contrast(p);
        if (ratio < (dimmed ? kMinDimmedContrast : kMinContrast)) {
            char text[64];
            std::snprintf(text, sizeof text, "contrast %.2f:1%s: ", ratio,
                          dimmed ? " (dimmed)" : "");
            faults.push_back(text + Where(p));
        }
        // A text runs under a button drawn over it (one of its row's, or a neighbour's).
        for (const PlacedButton& b : buttons) {
            if (!moving && b.drawn > p.drawn && !IsAncestor(b.item, p.label) &&
                Overlap(p.text, b.box, 1.0f)) {
                faults.push_back("runs under " + b.name + ": " + Where(p));
            }
        }
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const PlacedLabel& a = labels[i];
            const PlacedLabel& b = labels[j];
            if (IsAncestor(a.label, b.label) || IsAncestor(b.label, a.label) ||
                a.label->NumberOfRunningActions() > 0 || b.label->NumberOfRunningActions() > 0) {
                continue;
            }
            // A text on a board drawn over the other (a toast over the boost buttons) covers it
            // where they meet.
            const auto covers = [](const PlacedLabel& top, const PlacedLabel& under) {
                const engine::Rect& u = under.text;
                const engine::Rect& t = top.text;
                const engine::Rect both{
                    std::max(u.MinX(), t.MinX()), std::max(u.MinY(), t.MinY()),
                    std::min(u.MaxX(), t.MaxX()) - std::max(u.MinX(), t.MinX()),
                    std::min(u.MaxY(), t.MaxY()) - std::max(u.MinY(), t.MinY())};
                return top.boardDrawn != top.drawn && top.boardDrawn > under.drawn &&
                       Inside(both, top.board, 0);
            };
            if (Overlap(a.text, b.text, 1.0f) && !covers(a, b) && !covers(b, a)) {
                faults.push_back("overlap: " + Where(a) + " and " + Where(b));
            }
        }
    }
    return faults;
}

// One run a language, so that the three run side by side.
TEST_P(Legibility, EveryScreenReads) {
    const std::set<std::string> keys = TextKeys();
    ASSERT_FALSE(keys.empty());
    const char* captures = std::getenv("REALMTAP_LOOK_CAPTURES");
    const char* language = GetParam();
    for (const Screen& screen : Screens()) {
        {
            SCOPED_TRACE(std::string(screen.name) + " in " + language);
            Begin(language);
            screen.show(*this);
            if (HasFatalFailure()) {
                return;
            }
            Capture();
            CaptureBehindLabels();
            if (captures != nullptr) {
                SaveCapture(std::string(captures) + "/" + screen.name + "-" + language + ".png");
            }
            const std::vector<PlacedLabel> labels = LabelsOnTop();
            const std::vector<PlacedButton> buttons = ButtonsOnTop();
            const auto contrast = [this](const PlacedLabel& p) { return Contrast(p); };
            std::vector<std::string> faults = Faults(labels, buttons, keys, contrast);
            if (!faults.empty()) {
                // A label covered by what is drawn over it (the deck behind the tab bar) is not
                // seen; finding out costs a frame a label, so only when something is wrong.
                std::vector<PlacedLabel> seen;
                for (const PlacedLabel& p : labels) {
                    if (IsSeen(p)) {
                        seen.push_back(p);
                    }
                }
                faults = Faults(seen, buttons, keys, contrast);
            }
            for (const auto& [p, picture] : HiddenInPart(labels)) {
                faults.push_back("hidden in part under " + picture + ": " + Where(*p));
            }
            std::string all;
            for (const std::string& fault : faults) {
                all += "  " + fault + "\n";
            }
            EXPECT_TRUE(all.empty()) << all;
            End();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Legibility, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace look
