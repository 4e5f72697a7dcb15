// The main deck and its info tab: level up, grade up, evolution and rebirth as the player does
// them from the buttons, what is saved, the tabs, the deck slide and the tip ticker.

#include "PlaySceneFixture.h"

namespace {

using InfoArea = PlaySceneTest;

// A helper that returns a value cannot use ASSERT_NE, which needs a void function. It records the
// failure under the button's name and hands the null on, so a caller that dereferences the result
// must assert on it first.
engine::MenuItem* Require(engine::MenuItem* item, const char* what) {
    EXPECT_NE(item, nullptr) << what;
    return item;
}

// A null item, an item of another kind and one without a normal image all give an empty string, so
// a missing button shows up as a failed comparison and not as a crash.
std::string ShownImage(engine::MenuItem* item) {
    auto* image = dynamic_cast<engine::MenuItemImage*>(item);
    if (image == nullptr || image->NormalImage() == nullptr) {
        return "";
    }
    return image->NormalImage()->RequestedImage();
}

// The silver is chosen to pay for one level up but not two: 250 - 100 leaves 150, and the second
// costs 200.
TEST_F(InfoArea, LevelUpFromTheButtonChargesSilverAndRedrawsTheTab) {
    Player()->nSilver = 250;
    Start();
    engine::MenuItem* levelUp = Require(ButtonWith("levelup!"), "level-up button");
    ASSERT_NE(levelUp, nullptr);
    EXPECT_EQ(ShownImage(levelUp), "button3_on.png");
    EXPECT_EQ(levelUp->Tag(), 1);
    EXPECT_NE(LabelWith("100"), nullptr) << Dump();  // its price in silver

    TapOn(levelUp);
    EXPECT_EQ(Player()->nChrLevel, 2);
    EXPECT_EQ(Player()->nLevel, 2);
    EXPECT_EQ(Player()->nSilver, 150);
    EXPECT_EQ(Played("BtnTouch.mp3"), 1);
    EXPECT_NE(LabelWith("LV.2"), nullptr);
    EXPECT_NE(LabelWith("Lv.2\n"), nullptr);  // the name label (no name chosen here)
    EXPECT_NE(LabelWith("150"), nullptr);     // the silver counter
    // Level 2 is not a third level, so nothing is saved yet.
    EXPECT_EQ(platform_.saves, 0);

    // The next costs 200: the rebuilt button is disabled and explains why.
    levelUp = Require(ButtonWith("levelup!"), "rebuilt level-up button");
    ASSERT_NE(levelUp, nullptr);
    EXPECT_EQ(ShownImage(levelUp), "button3_off.png");
    // A button drawn as off still takes taps; it answers with the reason and charges nothing.
    TapOn(levelUp);
    EXPECT_TRUE(PopupShows("need_silver!"));
    EXPECT_EQ(Played("popup.mp3"), 1);
    EXPECT_EQ(Player()->nChrLevel, 2);
}

// Two rules that add up. A save follows when the new nChrLevel is a multiple of three, and a save
// with an upload when the new nLevel is a multiple of one hundred. The last case meets both at
// once, with nChrLevel 3 and nLevel 200, and so counts two saves and one upload.
TEST_F(InfoArea, EveryThirdLevelSavesAndEveryHundredthLevelUploads) {
    struct Case {
        int chrLevel, level;
        int saves, uploads;
    } cases[] = {
        {1, 1, 0, 0},    // to level 2
        {2, 2, 1, 0},    // "nChrLevel" 3
        {5, 5, 1, 0},    // "nChrLevel" 6
        {3, 99, 1, 1},   // level 100 (and "nChrLevel" 4)
        {2, 199, 2, 1},  // level 200 on "nChrLevel" 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The counters belong to the fixture and would carry over from the case before.
        platform_.saves = platform_.uploads = 0;
        Player()->nChrLevel = c.chrLevel;
        Player()->nLevel = c.level;
        Player()->nSilver = 1e9;
        Start();
        TapOn(Require(ButtonWith("levelup!"), "level-up button"));
        EXPECT_EQ(Player()->nLevel, c.level + 1);
        EXPECT_EQ(platform_.saves, c.saves);
        EXPECT_EQ(platform_.uploads, c.uploads);
        // Ends this scene so that the next Start builds its tab from the next case's values.
        engine::Director::getInstance()->End();
    }
}

// At level ten the same button offers a grade up, which costs gems and so asks first. From grade 3
// the price is 9, which takes 300 gems to 291.
TEST_F(InfoArea, GradeUpAtLevelTenGoesThroughTheGemConfirmation) {
    Player()->nChrLevel = 10;
    Player()->nGrade = 3;
    Start();
    engine::MenuItem* gradeUp = Require(ButtonWith("gradeup!"), "grade-up button");
    ASSERT_NE(gradeUp, nullptr);
    EXPECT_EQ(ShownImage(gradeUp), "button3_on.png");
    EXPECT_NE(LabelWith("9"), nullptr);  // 3 x (0 + 3) gems, as an integer

    TapOn(gradeUp);
    ASSERT_TRUE(PopupShows("use_gem!")) << Dump();
    EXPECT_TRUE(engine::Director::getInstance()->IsPaused());
    EXPECT_EQ(Player()->nGrade, 3);  // nothing spent before the answer
    TapOn(Require(ButtonIn(TopPopup(), "yes!"), "yes"));
    EXPECT_EQ(Player()->nGrade, 4);
    EXPECT_EQ(Player()->nChrLevel, 1);
    EXPECT_EQ(Player()->nGem, 291);
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(engine::Director::getInstance()->IsPaused());
    EXPECT_EQ(Game()->GetChildByTag(POPUP_TAG_POPUP), nullptr);

    // "No" spends nothing.
    Player()->nChrLevel = 10;
    // Setting the field does not redraw anything. Without this rebuild the tab would still show
    // the level-up button that followed the grade up.
    Game()->MakeDeckContent(BTN_INFO);
    TapOn(Require(ButtonWith("gradeup!"), "grade-up button"));
    TapOn(Require(ButtonIn(TopPopup(), "no!"), "no"));
    EXPECT_EQ(Player()->nGrade, 4);
    EXPECT_EQ(Player()->nGem, 291);
    EXPECT_FALSE(Helper()->bPopupOpen);
}

// Both calls pick the next upgrade from the player's state, but only the one-touch button may go
// on to an offer in gems. The automatic one has to stop there, since it runs without the player
// having asked for anything.
TEST_F(InfoArea, TheOneTouchButtonLevelsUpOrAsksForGemsButTheAutoLevelUpNeverSpendsGems) {
    Player()->nSilver = 100;
    Start();
    Game()->LevelUpOrEvolution_Hot();
    EXPECT_EQ(Player()->nChrLevel, 2);
    Game()->LevelUpOrEvolution_Hot();  // 200 silver needed
    EXPECT_TRUE(PopupShows("need_silver!"));
    Helper()->ClosePopup();

    Player()->nChrLevel = 10;
    // At level ten the next upgrade is a grade up for gems: no change and no popup. The one-touch
    // call below asks in the very same state.
    Game()->CheckAutoUpgradeAndUp();
    EXPECT_EQ(Player()->nChrLevel, 10);
    EXPECT_FALSE(Helper()->bPopupOpen);
    Game()->LevelUpOrEvolution_Hot();
    EXPECT_TRUE(PopupShows("use_gem!"));
    Helper()->ClosePopup();

    Player()->nChrLevel = 4;
    // The price at level 4, following 100 at level 1 and 200 at level 2; a balance equal to the
    // price is enough.
    Player()->nSilver = 400;
    Game()->CheckAutoUpgradeAndUp();
    EXPECT_EQ(Player()->nChrLevel, 5);
    EXPECT_EQ(Player()->nSilver, 0);
}

// Grade 7 at level 10 is the point where only an evolution leads on. It costs 100 of the 300 gems,
// moves nImgId and nStep up by one and starts grade and level again from 1.
TEST_F(InfoArea, EvolutionFromTheButtonAtGradeSevenLevelTen) {
    Player()->nChrLevel = 10;
    Player()->nGrade = 7;
    Start();
    // The level up is closed while an evolution is due.
    engine::MenuItem* levelUp = Require(ButtonWith("gradeup!"), "level-up button");
    ASSERT_NE(levelUp, nullptr);
    EXPECT_EQ(ShownImage(levelUp), "button3_off.png");
    TapOn(levelUp);
    EXPECT_TRUE(PopupShows("need_evolution!"));
    Helper()->ClosePopup();

    engine::MenuItem* evolve = Require(ButtonWith("evolution!"), "evolution button");
    ASSERT_NE(evolve, nullptr);
    EXPECT_EQ(ShownImage(evolve), "button2_on.png");
    TapOn(evolve);
    ASSERT_TRUE(PopupShows("use_gem!"));
    TapOn(Require(ButtonIn(TopPopup(), "yes!"), "yes"));
    EXPECT_EQ(Player()->nImgId, 1);
    EXPECT_EQ(Player()->nStep, 1);
    EXPECT_EQ(Player()->nGrade, 1);
    EXPECT_EQ(Player()->nChrLevel, 1);
    EXPECT_EQ(Player()->nGem, 200);
    EXPECT_TRUE(PopupShows("success_evol!"));
    EXPECT_EQ(Played("battle_Win.mp3"), 1);
    // The question has closed, but the result popup took its place, so the game is still held
    // until its button is tapped.
    EXPECT_TRUE(engine::Director::getInstance()->IsPaused());
    TapOn(Require(ButtonIn(TopPopup(), "ok!"), "ok"));
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_EQ(Stage()->nNowStage, 1);
}

// Each case shows one notice, even where more is missing. The first lacks only gems and the second
// only levels. The third lacks both grade and level and names the grade, so the grade is reported
// ahead of the level.
TEST_F(InfoArea, DisabledEvolutionExplainsWhatIsMissing) {
    struct Case {
        int grade, chrLevel;
        double gems;
        const char* notice;
    } cases[] = {
        {7, 10, 50, "need_gem!"},
        {7, 4, 300, "need_level!"},
        {3, 4, 300, "need_grade!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        Player()->nGrade = c.grade;
        Player()->nChrLevel = c.chrLevel;
        Player()->nGem = c.gems;
        Start();
        engine::MenuItem* evolve = Require(ButtonWith("evolution!"), "evolution button");
        ASSERT_NE(evolve, nullptr);
        EXPECT_EQ(ShownImage(evolve), "button2_off.png");
        TapOn(evolve);
        EXPECT_TRUE(PopupShows(c.notice));
        Helper()->ClosePopup();
        engine::Director::getInstance()->End();
    }
}

TEST_F(InfoArea, RebirthAtTheGodAsksTwiceRestartsTheStagesAndOpensANewScene) {
    Player()->nImgId = 10;
    Player()->nStep = 10;
    Player()->nChrLevel = 10;
    Player()->nGrade = 7;
    Stage()->nNowStage = 850;
    Stage()->nBestStage = 850;
    // The fifth step of stage 850: 849 x 5 + 5.
    Stage()->nTotalStep = 4250;
    Stage()->nStageMaxStepForGem = 4250;
    // A player this far on outlives the stage-850 enemy's opening blow.
    Player()->nHPMax = 1e30;
    Start();
    engine::MenuItem* restart = Require(ButtonWith("restart!"), "restart button");
    ASSERT_NE(restart, nullptr);
    TapOn(restart);
    // The first yes spends nothing and changes nothing; it only leads to the second question.
    TapOn(Require(ButtonIn(TopPopup(), "yes!"), "yes"));
    // The second question, with what the rebirth leads to.
    ASSERT_TRUE(PopupShows("restart_q!")) << Dump();
    EXPECT_EQ(Player()->nReborn, 0);
    TapOn(Require(ButtonIn(TopPopup(), "restart!"), "confirm"));
    EXPECT_EQ(Player()->nReborn, 1);
    EXPECT_EQ(Player()->nImgId, 0);
    EXPECT_EQ(Player()->nGem, 200);
    EXPECT_EQ(Stage()->nNowStage, 1);
    EXPECT_EQ(Stage()->nStateStep, 1);
    EXPECT_EQ(Stage()->nTotalStep, 1);
    // The current stage and steps start over, but the marks of the furthest point reached stay as
    // they were.
    EXPECT_EQ(Stage()->nBestStage, 850);
    EXPECT_EQ(Stage()->nStageMaxStepForGem, 4250);
    ASSERT_TRUE(PopupShows("success_rest!"));

    ::Game* before = Game();
    // The back key closes the result as its button does: into a new play scene.
    Back();
    // The new scene does not replace the old one within the key press itself; it needs ticks to
    // open and to put up its first wave.
    Advance(0.3);
    ASSERT_NE(Game(), nullptr);
    EXPECT_NE(Game(), before);
    EXPECT_NE(LabelWith("10 / 10"), nullptr) << Dump();  // the first wave of stage 1
}

// The picture of a button can be older than the balance. The price is therefore checked again at
// the tap, where 40 silver does not cover 100, and the tab is redrawn to match.
TEST_F(InfoArea, AButtonDrawnAffordableNeverChargesBeyondTheBalance) {
    Player()->nSilver = 100;
    Start();
    engine::MenuItem* levelUp = ButtonWith("levelup!");
    ASSERT_NE(levelUp, nullptr);
    EXPECT_EQ(ShownImage(levelUp), "button3_on.png");
    // The silver goes elsewhere before the heartbeat redraws the tab.
    Player()->nSilver = 40;
    TapOn(levelUp);
    EXPECT_EQ(Player()->nSilver, 40);
    EXPECT_EQ(Player()->nChrLevel, 1);
    EXPECT_EQ(ShownImage(ButtonWith("levelup!")), "button3_off.png");

    // Nor is a level up taken while an evolution is due.
    Player()->nChrLevel = 10;
    Player()->nGrade = 7;
    Game()->DoLevelUp();
    EXPECT_EQ(Player()->nGrade, 7);
    EXPECT_EQ(Player()->nChrLevel, 10);
    EXPECT_EQ(Player()->nGem, 300);
}

// The check is called by hand instead of waiting for the heartbeat. The balance is set to exactly
// the price, the lowest amount at which the button must turn on.
TEST_F(InfoArea, TheInfoTabRefreshesWhenAnOfferBecomesAffordable) {
    Start();
    EXPECT_EQ(ShownImage(ButtonWith("levelup!")), "button3_off.png");
    Player()->nSilver = 100;
    Game()->CheckInfoAreaForEnable();
    EXPECT_EQ(ShownImage(ButtonWith("levelup!")), "button3_on.png");
}

TEST_F(InfoArea, TabsSwitchTheDeckAndTheBattleTabNeedsTheServer) {
    Start();
    Helper()->bOnline = false;
    Game()->TouchMainBtn(BTN_BATTLE);
    EXPECT_TRUE(PopupShows("server_err!"));
    // A refused tab leaves the selection where it was.
    EXPECT_EQ(Game()->SelectedTab(), BTN_INFO);
    Helper()->ClosePopup();

    Game()->TouchMainBtn(BTN_FRIEND);
    EXPECT_EQ(Game()->SelectedTab(), BTN_FRIEND);
    // Another tab's content has taken the place of the info area, which comes back only when its
    // own tab is chosen again below.
    EXPECT_FALSE(Game()->IsInfoAreaShown());
    EXPECT_TRUE(PopupShows("first_friend!"));
    EXPECT_TRUE(Settings()->bFF);
    // While the notice shows the tabs do not answer.
    Game()->TouchMainBtn(BTN_INFO);
    EXPECT_EQ(Game()->SelectedTab(), BTN_FRIEND);
    Helper()->ClosePopup();
    Game()->TouchMainBtn(BTN_TREASURE);
    EXPECT_TRUE(PopupShows("first_treasure!"));
    Helper()->ClosePopup();

    Helper()->bOnline = true;
    Game()->TouchMainBtn(BTN_BATTLE);
    EXPECT_EQ(Game()->SelectedTab(), BTN_BATTLE);
    EXPECT_TRUE(Game()->IsDeckHidden());
    // The battle tab offers the battles in a popup of its own, which holds the tabs meanwhile.
    EXPECT_TRUE(Helper()->bPopupOpen);
    // The battle popup is closed through the scene's own method, unlike the notices, which go
    // through the helper. Left open, it would make the next touch do nothing.
    Game()->CloseBattlePopup();
    Game()->TouchMainBtn(BTN_INFO);
    EXPECT_FALSE(Game()->IsDeckHidden());
    EXPECT_TRUE(Game()->IsInfoAreaShown());
    EXPECT_NE(ButtonWith("levelup!"), nullptr);

    // The selected tab shows its own image; the others the blank one.
    engine::Node* bar = Game()->GetChildByTag(::Game::kTagTabBar);
    ASSERT_NE(bar, nullptr);
    // The search is limited to the tab bar, so nothing in the deck or a popup can match by its
    // text.
    EXPECT_EQ(ShownImage(ButtonIn(bar, "btn1!")), "Bottom_tap_1.png");
    EXPECT_EQ(ShownImage(ButtonIn(bar, "btn2!")), "Bottom_tap_blank.png");

    // A banned player's tabs do nothing.
    Settings()->bB = true;
    // The tab before is expected to stay selected; no popup is open here, so it is the flag alone
    // that holds it.
    Game()->TouchMainBtn(BTN_SHOP);
    EXPECT_EQ(Game()->SelectedTab(), BTN_INFO);
}

// The slide is animated. Right after the call the deck still counts as sliding, and 0.35 s later
// it rests at kDeckHiddenY, or at 0 once it is shown again.
TEST_F(InfoArea, TheDeckSlidesAndTheTickerFollows) {
    Start();
    Game()->HideNShowMidDeck();
    EXPECT_TRUE(Game()->IsDeckSliding());
    Advance(0.35);
    EXPECT_FALSE(Game()->IsDeckSliding());
    engine::Node* deck = Game()->GetChildByTag(::Game::kTagDeck);
    EXPECT_EQ(deck->Position().y, ::Game::kDeckHiddenY);
    EXPECT_TRUE(Game()->IsDeckHidden());
    // A level up from the hidden deck's button is ignored.
    Player()->nSilver = 1000;
    Game()->GoLevelUp(1);
    EXPECT_EQ(Player()->nChrLevel, 1);
    Game()->HideNShowMidDeck();
    Advance(0.35);
    EXPECT_EQ(deck->Position().y, 0);
}

// Below stage 30 the tips begin at number 1, and from stage 30 on at number 3. The second half
// starts exactly on that boundary.
TEST_F(InfoArea, TipsStartWithTheBeginnersOnesBelowStageThirty) {
    Start();
    EXPECT_EQ(Game()->TipNumber(), 1);
    EXPECT_NE(LabelWith("tip1!"), nullptr);
    // Each tip scrolls for (text width / 100 + 5) s; then the next one.
    Advance(6);
    EXPECT_EQ(Game()->TipNumber(), 2);
    EXPECT_NE(LabelWith("tip2!"), nullptr);
    engine::Director::getInstance()->End();

    // The stage is read when a scene starts, so the old one is ended first.
    Stage()->nNowStage = 30;
    Start();
    EXPECT_EQ(Game()->TipNumber(), 3);
    EXPECT_NE(LabelWith("tip3!"), nullptr);
}

TEST_F(InfoArea, TheHelpButtonShowsTheAttackBreakdownAndThePortraitTheFullSizeArt) {
    // Large enough to be written in the short notation: 1500 is shown as 1.5A.
    Player()->nAttack = 1500;
    Start();
    Game()->ShowStatusInfo();
    EXPECT_EQ(Played("popup.mp3"), 1);
    EXPECT_TRUE(PopupShows("now_step!"));
    EXPECT_TRUE(PopupShows("st_attack!"));
    EXPECT_TRUE(PopupShows("buff_at!"));
    EXPECT_TRUE(PopupShows("total_attack!"));
    EXPECT_TRUE(PopupShows("1.5A"));  // base and total, in notation
    EXPECT_TRUE(engine::Director::getInstance()->IsPaused());
    TapOn(ButtonIn(TopPopup(), "ok!"));
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_EQ(Game()->GetChildByTag(POPUP_TAG_POPUP), nullptr);

    Player()->nImgId = 4;
    Game()->ShowMyFullShot();
    // Several popups can share one tag, so all of them are searched. Once the picture is found,
    // the short circuit skips the remaining searches.
    bool fullShot = false;
    for (engine::Node* popup : Game()->GetChildrenByTag(POPUP_TAG_POPUP)) {
        fullShot = fullShot || !engine::FindInTree(*popup, [](engine::Node& n) {
                                    auto* sprite = dynamic_cast<engine::Sprite*>(&n);
                                    // The full-size art follows nImgId, set to 4 above.
                                    return sprite && sprite->RequestedImage() == "human-4.png";
                                }).empty();
    }
    EXPECT_TRUE(fullShot) << Dump();
    Back();
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(engine::Director::getInstance()->IsPaused());
}

// Lookups outside the table give null and not a neighbouring cell: race 4 does not exist, and the
// ids of a race end at 10.
TEST_F(InfoArea, CharacterCellsAndGradeTexts) {
    Start();
    const RaceItem* item = Game()->GetRaceItem(RACE_ELF, 9);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->cell.origin.x, 121);
    EXPECT_EQ(item->cell.origin.y, 140);
    EXPECT_EQ(Game()->GetRaceItem(4, 0), nullptr);
    EXPECT_EQ(Game()->GetRaceItem(RACE_HUMAN, 11), nullptr);
    // The letter comes from the grade and the number from the steps. The number fits whole rounds
    // of eleven: 22 gives 2, 11 gives 1, and 10 is short of a round and adds none. Grade 0 gives
    // an empty text.
    EXPECT_EQ(::Game::MakeGrade(7, 22), "S2");
    EXPECT_EQ(::Game::MakeGrade(1, 10), "F");
    EXPECT_EQ(::Game::MakeGrade(0, 0), "");
    EXPECT_EQ(::Game::MakeGrade(3, 11), "D1");
    EXPECT_EQ(::Game::GetEnemyImg(RACE_DEMON, 4)->RequestedImage(), "demon-4.png");
}

}  // namespace
