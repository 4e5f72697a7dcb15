// The boost buttons of the right-edge column on the real play scene, with the top layer's
// heartbeat advancing them in virtual time.

#include "PlayOverlayFixture.h"
#include "scene/TopLayer.h"

namespace {

class BoostColumnTest : public PlayOverlayTest {
protected:
    static engine::MenuItemImage* Button(BOOST_TYPE boost) { return Column()->Button(boost); }
    static std::string LabelOf(BOOST_TYPE boost) { return Column()->ButtonLabel(boost)->String(); }
    static engine::Color3 ColourOf(BOOST_TYPE boost) {
        return Column()->ButtonLabel(boost)->TextColor();
    }
    static int OpacityOf(BOOST_TYPE boost) { return Button(boost)->Opacity(); }
    static TopLayer* Top() {
        return dynamic_cast<TopLayer*>(Game()->GetChildByTag(::Game::kTagTopLayer));
    }
    // Closes the notice on the play layer with its button.
    static void CloseNotice() { TapOn(ButtonIn(TopPopup(), "ok!")); }
};

TEST_F(BoostColumnTest, TheColumnHoldsItsButtonsAtTheRightEdge) {
    Start();
    BoostColumnView* column = Column();
    ASSERT_NE(column, nullptr);
    const float right = engine::Director::getInstance()->VisibleSize().width - 2;
    struct Row {
        BOOST_TYPE boost;
        float y;
        const char* name;
    };
    for (const Row row : {Row{BOOST_AUTO, 477, "auto!"}, Row{BOOST_SPEED, 448, "double_buff!"},
                          Row{BOOST_ATTACK, 419, "atk_buff!"}}) {
        engine::MenuItemImage* button = Button(row.boost);
        ASSERT_NE(button, nullptr) << row.name;
        const engine::Rect box = button->WorldBoundingBox();
        EXPECT_FLOAT_EQ(box.MaxX(), right) << row.name;
        EXPECT_FLOAT_EQ(box.MinY(), row.y) << row.name;
        EXPECT_EQ(LabelOf(row.boost), row.name);
        EXPECT_EQ(OpacityOf(row.boost), 255);
        EXPECT_TRUE(Logic()->boostBtnExists[row.boost]);
    }
    EXPECT_EQ(Button(BOOST_DUNGEON_HP), nullptr);
    EXPECT_FALSE(Logic()->boostBtnExists[BOOST_DUNGEON_HP]);
    // Below stage 60 the dungeon entrance is drawn faded.
    EXPECT_EQ(ColumnButton(BoostColumnView::kTagDungeon)->Opacity(), 150);
    EXPECT_EQ(CaptionOf(ColumnButton(BoostColumnView::kTagDungeon)), "dungeon!");
}

// Stage 1: the speed button starts the boost at once (the first time with the free-boost
// notice); the heartbeat counts it down, then the cool-down in red, and the button comes back.
TEST_F(BoostColumnTest, ASpeedBoostFromItsButtonRunsOutAndCoolsDown) {
    Start();
    const int clicks = Played("BtnTouch.mp3");
    TapOn(Button(BOOST_SPEED));
    EXPECT_TRUE(Stage()->bGameDouble);
    EXPECT_EQ(Played("BtnTouch.mp3"), clicks + 1);
    EXPECT_EQ(OpacityOf(BOOST_SPEED), 127);
    ASSERT_TRUE(PopupShows("ad_free!"));
    EXPECT_TRUE(Settings()->bAF);

    // Behind the notice the game is paused: the boost does not run out.
    Advance(5);
    EXPECT_EQ(Stage()->nDoubleTime, 0);
    CloseNotice();

    Advance(1);
    EXPECT_EQ(Stage()->nDoubleTime, 1);
    EXPECT_EQ(LabelOf(BOOST_SPEED), "00:04:59");
    EXPECT_EQ(ColourOf(BOOST_SPEED), engine::kWhite);

    // Pressing a running button does nothing, not even a sound.
    const int before = Played("BtnTouch.mp3") + Played("popup.mp3");
    TapOn(Button(BOOST_SPEED));
    EXPECT_EQ(Played("BtnTouch.mp3") + Played("popup.mp3"), before);

    Advance(299);
    EXPECT_FALSE(Stage()->bGameDouble);
    EXPECT_TRUE(Stage()->bEnableGameDouble);
    EXPECT_EQ(LabelOf(BOOST_SPEED), "00:01:00");
    EXPECT_EQ(ColourOf(BOOST_SPEED), (engine::Color3{250, 10, 10}));
    EXPECT_EQ(OpacityOf(BOOST_SPEED), 127);
    TapOn(Button(BOOST_SPEED));  // cooling: nothing
    EXPECT_FALSE(Stage()->bGameDouble);

    Advance(59);
    EXPECT_EQ(LabelOf(BOOST_SPEED), "00:00:01");
    Advance(1);
    EXPECT_FALSE(Stage()->bEnableGameDouble);
    EXPECT_EQ(OpacityOf(BOOST_SPEED), 255);
    EXPECT_EQ(LabelOf(BOOST_SPEED), "double_buff!");
    EXPECT_EQ(ColourOf(BOOST_SPEED), engine::kWhite);

    // Used once on this save: the next start has no notice.
    TapOn(Button(BOOST_SPEED));
    EXPECT_TRUE(Stage()->bGameDouble);
    EXPECT_FALSE(PopupShows("ad_free!"));
}

TEST_F(BoostColumnTest, TheAutoButtonStartsTheAutoAttackWithItsGuideOnce) {
    Start();
    const int notices = Played("popup.mp3");
    TapOn(Button(BOOST_AUTO));
    EXPECT_TRUE(Stage()->bGameAuto);
    EXPECT_EQ(Played("popup.mp3"), notices + 1);
    EXPECT_TRUE(PopupShows("auto_guide!"));
    CloseNotice();
    const int autoTicks = Game()->AutoAttackTicks();
    Advance(1);
    EXPECT_GT(Game()->AutoAttackTicks(), autoTicks);
    EXPECT_EQ(LabelOf(BOOST_AUTO), "00:04:59");
}

TEST_F(BoostColumnTest, FromStageThirtyTheSpeedButtonAsksForAVideo) {
    Stage()->nNowStage = 30;
    Start();
    TapOn(Button(BOOST_SPEED));
    // No video is ready headless: the notice says so and nothing starts.
    EXPECT_FALSE(Stage()->bGameDouble);
    EXPECT_TRUE(PopupShows("ad_error!"));
    EXPECT_EQ(OpacityOf(BOOST_SPEED), 255);
}

// The top layer runs the rules' heartbeat once a second of engine time: play time counts and
// the boost labels are redrawn; a popup's pause stops it; leaving the scene ends it.
TEST_F(BoostColumnTest, TheTopLayerBeatsOnceASecondWhileItsSceneRuns) {
    Start();
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->LocalZOrder(), 7000);
    CoolTimeData* clock = CoolTimeManager::getInstance()->GetData();
    const int played = clock->nPlayTime;
    const long long beats = Top()->Beats();
    Logic()->StartGameBuff();
    Advance(3);
    EXPECT_EQ(Top()->Beats(), beats + 3);
    EXPECT_EQ(clock->nPlayTime, played + 3);
    EXPECT_EQ(LabelOf(BOOST_ATTACK), "00:04:57");

    Helper()->NotifyPopup(Game(), "paused", true);
    Advance(4);
    EXPECT_EQ(Top()->Beats(), beats + 3);
    EXPECT_EQ(clock->nPlayTime, played + 3);
    Helper()->ClosePopup();

    engine::Ref<TopLayer> old = Top();
    engine::Director::getInstance()->ReplaceScene(engine::Scene::Create());
    Advance(3);
    EXPECT_EQ(old->Beats(), beats + 3);
    EXPECT_EQ(clock->nPlayTime, played + 3);
    // With the column gone no boost clock runs.
    EXPECT_FALSE(Logic()->boostBtnExists[BOOST_ATTACK]);
}

// A new play scene built while the old one still shows (a language change) keeps the boosts
// counting when the old one leaves.
TEST_F(BoostColumnTest, ARestartedSceneKeepsTheBoostsCounting) {
    Start();
    Logic()->StartGameBuff();
    Game()->Restart();
    Advance(0.1);
    EXPECT_TRUE(Logic()->boostBtnExists[BOOST_ATTACK]);
    Advance(2);
    EXPECT_EQ(Stage()->nBuffTime, 2);
    EXPECT_EQ(LabelOf(BOOST_ATTACK), "00:04:58");
    EXPECT_EQ(OpacityOf(BOOST_ATTACK), 127);
}

// A dungeon builds its HP button through the same port on a holder of its own: dimmed while it
// cools down, counted down in red by the heartbeat, and back at full opacity when available.
TEST_F(BoostColumnTest, TheDungeonHPButtonCoolsDownOnItsHolder) {
    Start();
    Stage()->bEnableDungeonHP = false;
    Stage()->nDungeonHpCoolTime = 177;
    Logic()->battleMode = true;
    Logic()->dungeonActive = true;
    engine::Ref<engine::Node> holder = engine::Node::Create();
    Game()->AddChild(holder);
    Logic()->ShowDungeonHPBtn(holder.get());
    engine::MenuItemImage* button = Button(BOOST_DUNGEON_HP);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Parent()->Parent(), holder.get());
    EXPECT_FLOAT_EQ(button->WorldBoundingBox().MinY(), 390);
    EXPECT_EQ(OpacityOf(BOOST_DUNGEON_HP), 127);

    Advance(2);
    EXPECT_EQ(LabelOf(BOOST_DUNGEON_HP), "00:00:01");
    EXPECT_EQ(ColourOf(BOOST_DUNGEON_HP), (engine::Color3{250, 10, 10}));
    Advance(1);
    EXPECT_TRUE(Stage()->bEnableDungeonHP);
    EXPECT_EQ(OpacityOf(BOOST_DUNGEON_HP), 255);
    EXPECT_EQ(LabelOf(BOOST_DUNGEON_HP), "HP 10% UP");
}

}  // namespace
