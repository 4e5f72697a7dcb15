/*
 * Drives popups, toasts and prompts through the game helper as a player would, and checks the
 * nodes they put under a layer, the helper's open flags, the engine's pause and the calls that
 * reach the ports and the host. A test typically opens something through Helper(), finds the board
 * and its buttons, taps one and looks at what changed. Notices and choices share one gate,
 * bPopupOpen: while it is set a further one is refused, so a test that wants a second popup first
 * closes the first or clears the flag. Toasts run on engine time, which the tests move by hand
 * with Director()->Tick.
 */
#include <cmath>

#include "engine/Actions.h"
#include "engine/TreeDump.h"
#include "logic/PopupFixture.h"

namespace {

// A popup's buttons stand on its board, their foot 8 points above its bottom edge.
constexpr float kOnBoard = 8 + popup_stage::kButton.height / 2;

// A button of the screen under the popups, at the bottom left corner.
engine::MenuItemImage* AddScreenButton(engine::Node* layer, int* presses) {
    // The callback keeps the raw counter pointer, so the caller's counter must still exist
    // whenever the item is tapped.
    auto item = engine::MenuItemImage::Create("button3_off.png", "button3_off_t.png",
                                              [presses](engine::MenuItem*) { ++*presses; });
    item->SetPosition(60, 30);
    auto menu = engine::Menu::Create();
    menu->AddItem(item);
    layer->AddChild(menu);
    // The returned pointer owns nothing. The menu under the layer keeps the item alive, so the
    // pointer is good only as long as the layer holds that menu.
    return item.get();
}

}  // namespace

// Follows one notice through its whole life: what it builds, what it blocks while open, and what
// OK undoes. The screen button is tapped once under the popup and once after it, so the same tap
// shows both the blocked and the working state.
TEST_F(PopupTest, NoticeShowsTextAndOkPausesSwallowsTouchesAndClosesOnOk) {
    int screenPresses = 0;
    engine::MenuItemImage* screenButton = AddScreenButton(layer_.get(), &screenPresses);

    Helper()->NotifyPopup(layer_.get(), "need_gem text", true);

    engine::Node* backdrop = layer_->GetChildByTag(POPUP_TAG_POPUP);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->LocalZOrder(), 9000);
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(backdrop)->ImageName(), "Black_blank.png");
    engine::Sprite* board = Board(layer_.get());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->Position(), engine::Vec2(197, 279.5f));
    EXPECT_EQ(VisibleTexts(backdrop), (std::vector<std::string>{"need_gem text", "ok!"}));

    std::vector<engine::MenuItemImage*> buttons = Buttons(board);
    ASSERT_EQ(buttons.size(), 1u);
    // The built-in OK carries tag 1, while a button with the caller's own action carries no tag,
    // as the test of a notice with its own button shows.
    EXPECT_EQ(buttons[0]->Tag(), 1);
    EXPECT_EQ(buttons[0]->NormalImage()->ImageName(), "button3_off.png");
    EXPECT_EQ(buttons[0]->Position(), engine::Vec2(kBoard.width / 2, kOnBoard));
    EXPECT_TRUE(Helper()->bPopupOpen);
    EXPECT_EQ(Helper()->popupParent.get(), layer_.get());
    EXPECT_TRUE(Director()->IsPaused());

    // The screen's own button does not react under the popup.
    TapOn(screenButton);
    EXPECT_EQ(screenPresses, 0);

    // Opening a notice is not what sets this flag here, so it is set by hand to show that closing
    // clears it too.
    Helper()->bGamePopupOpen = true;
    TapOn(buttons[0]);
    // From here on board and buttons may point to removed nodes, so the checks go through the
    // layer and the helper only.
    EXPECT_EQ(layer_->GetChildByTag(POPUP_TAG_POPUP), nullptr);
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(Helper()->bGamePopupOpen);
    EXPECT_FALSE(Director()->IsPaused());
    // Two taps were made by now but only one sound is expected: the tap swallowed by the popup
    // must stay silent as well.
    EXPECT_EQ(EffectsPlayed(), (std::vector<std::string>{"BtnTouch.mp3"}));

    TapOn(screenButton);
    EXPECT_EQ(screenPresses, 1);
}

TEST_F(PopupTest, NoticeIsDroppedWhileAnotherPopupIsOpenOrWithoutParent) {
    // Without a parent the call must be refused before it touches any state. A flag or pause left
    // set here would have no popup whose button could clear it.
    Helper()->NotifyPopup(nullptr, "nowhere", true);
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(Director()->IsPaused());

    Helper()->NotifyPopup(layer_.get(), "first", false);
    Helper()->NotifyPopup(layer_.get(), "second", true);
    EXPECT_EQ(layer_->GetChildrenByTag(POPUP_TAG_POPUP).size(), 1u);
    EXPECT_EQ(VisibleTexts(Board(layer_.get()))[0], "first");
    // The refused notice asked for a pause, the shown one did not. A pause here would mean that
    // the refused call had still taken effect.
    EXPECT_FALSE(Director()->IsPaused());

    // Only the flag is cleared, the notice's node is not removed first. The choice still opens, so
    // the refusal depends on the flag and not on nodes under the layer.
    Helper()->bPopupOpen = false;  // the choice popup refuses in the same way
    Helper()->SelectPopup(layer_.get(), "choice", true, PopupButton{});
    Helper()->SelectPopup(layer_.get(), "another", true, PopupButton{});
    EXPECT_EQ(VisibleTexts(Board(layer_.get()))[0], "choice");
}

TEST_F(PopupTest, NoticeWithItsOwnButtonRunsItAndDoesNotPauseWhenAskedNot) {
    int pressed = 0;
    PopupButton button;
    // Only the action is filled in. The label stays at its default, and the button still reads
    // "ok!" below.
    button.action = [&pressed] { ++pressed; };
    Helper()->NotifyPopup(layer_.get(), "reward", false, button);

    EXPECT_FALSE(Director()->IsPaused());
    std::vector<engine::MenuItemImage*> buttons = Buttons(Board(layer_.get()));
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->Tag(), engine::Node::kNoTag);
    EXPECT_EQ(VisibleTexts(buttons[0]), (std::vector<std::string>{"ok!"}));

    TapOn(buttons[0]);
    EXPECT_EQ(pressed, 1);
    // The caller's action decides; the popup stays until it closes it.
    EXPECT_TRUE(Helper()->bPopupOpen);
    EXPECT_NE(layer_->GetChildByTag(POPUP_TAG_POPUP), nullptr);
}

// A toast is removed as soon as a notice opens. No time is ticked in between, so the toast cannot
// have ended by itself.
TEST_F(PopupTest, NoticeClosesTheToastFirst) {
    Helper()->ToastPopup(layer_.get(), "toast", 2.0f);
    Helper()->NotifyPopup(layer_.get(), "notice", true);
    EXPECT_FALSE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_TOAST));
}

// With one button given, the helper adds a cancel button that closes the popup. The given button
// only runs its action, which is why it can be tapped first and the popup is still there for
// cancel.
TEST_F(PopupTest, ChoiceWithOneButtonGetsCancelOnItsRight) {
    int okPresses = 0;
    PopupButton ok{[&okPresses] { ++okPresses; }, "OK label"};
    Helper()->SelectPopup(layer_.get(), "sure?", true, ok);

    engine::Sprite* board = Board(layer_.get());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->Position(), engine::Vec2(197, 350 + 60));
    std::vector<engine::MenuItemImage*> buttons = Buttons(board);
    ASSERT_EQ(buttons.size(), 2u);
    // 100 + 13 + 100 on a 260 board: the pair starts at trunc(23.5) = 23.
    EXPECT_EQ(buttons[0]->Position(), engine::Vec2(23 + 50, kOnBoard));
    // The second centre is the start, the first button's width, the gap and half its own width: 23
    // + 100 + 13 + 50 = 186.
    EXPECT_EQ(buttons[1]->Position(), engine::Vec2(23 + 100 + 13 + 50, kOnBoard));
    EXPECT_EQ(VisibleTexts(buttons[0]), (std::vector<std::string>{"OK label"}));
    EXPECT_EQ(VisibleTexts(buttons[1]), (std::vector<std::string>{"cancel!"}));
    EXPECT_EQ(buttons[1]->Tag(), 1);
    EXPECT_TRUE(Director()->IsPaused());

    TapOn(buttons[0]);
    EXPECT_EQ(okPresses, 1);
    EXPECT_TRUE(Helper()->bPopupOpen);

    TapOn(buttons[1]);
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(Director()->IsPaused());
    EXPECT_EQ(layer_->GetChildByTag(POPUP_TAG_POPUP), nullptr);
}

TEST_F(PopupTest, ChoiceRunsTheCallbackOfEachButton) {
    std::vector<std::string> ran;
    // The button's width comes from its image, so a size is registered for the name before the
    // popup is built. At 150 points the pair no longer fits the board, which gives the negative
    // start below.
    engine::ImageCatalog::Register("wide.png", {150, 40});
    PopupButton show{[&ran] { ran.push_back("show"); }, "Show", "wide.png", "wide.png"};
    // With a second button given no cancel is added, so this action has to close the popup itself.
    PopupButton close{[&ran] {
                          ran.push_back("close");
                          GameHelper::getInstance()->ClosePopup();
                      },
                      "Close"};
    Helper()->SelectPopup(layer_.get(), "ad?", false, show, close);

    EXPECT_FALSE(Director()->IsPaused());
    std::vector<engine::MenuItemImage*> buttons = Buttons(Board(layer_.get()));
    ASSERT_EQ(buttons.size(), 2u);
    // 150 + 13 + 100 = 263 on a 260 board: the pair starts at trunc(-1.5) = -1.
    EXPECT_EQ(buttons[0]->Position().x, -1 + 75);
    // The pair may stick out of the board on both sides: the first button is centred at 74 and
    // this one at -1 + 150 + 13 + 50 = 212.
    EXPECT_EQ(buttons[1]->Position().x, -1 + 150 + 13 + 50);

    // The order matters: the second tap closes the popup and takes both buttons with it.
    TapOn(buttons[0]);
    TapOn(buttons[1]);
    EXPECT_EQ(ran, (std::vector<std::string>{"show", "close"}));
    EXPECT_FALSE(Helper()->bPopupOpen);
}

TEST_F(PopupTest, ChoiceForTheQuitConfirmationUsesItsOwnTagAndSitsHigher) {
    Helper()->SelectPopupAd(layer_.get(), "quit?", true, PopupButton{});
    // The popup is filed under the quit tag alone, so code that looks for the ordinary popup tag
    // does not find it, although the shared open flag is set.
    EXPECT_FALSE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_POPUP));
    engine::Sprite* board = Board(layer_.get(), POPUP_TAG_QUIT);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->Position(), engine::Vec2(197, 350 + 80));
    EXPECT_TRUE(Helper()->bPopupOpen);
}

// ClosePopup has two places to clear, the play scene's layer and the parent of the last popup,
// here a separate title layer. Nodes with the popup and extra tags are put on both, so a close
// that handles only one place fails.
TEST_F(PopupTest, ClosePopupClearsThePlaySceneAndThePopupParent) {
    auto title = engine::Layer::Create();
    scene_->AddChild(title);
    Helper()->NotifyPopup(title.get(), "on the title", true);
    // Bare nodes are enough, because what gets removed is chosen by tag.
    layer_->AddChild(engine::Node::Create(), 0, POPUP_TAG_POPUP);
    layer_->AddChild(engine::Node::Create(), 0, POPUP_TAG_EXTRA);
    title->AddChild(engine::Node::Create(), 0, POPUP_TAG_EXTRA);
    layer_->AddChild(engine::Node::Create(), 0, POPUP_TAG_OPTIONS);
    Helper()->bGamePopupOpen = true;

    Helper()->ClosePopup();

    for (engine::Node* node :
         {static_cast<engine::Node*>(layer_.get()), static_cast<engine::Node*>(title.get())}) {
        EXPECT_FALSE(GameHelper::CheckTagShowing(node, POPUP_TAG_POPUP));
        EXPECT_FALSE(GameHelper::CheckTagShowing(node, POPUP_TAG_EXTRA));
    }
    // The options node carries another tag and must survive. Closing a popup is not a sweep of the
    // whole layer.
    EXPECT_TRUE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_OPTIONS));
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(Helper()->bGamePopupOpen);
    EXPECT_FALSE(Director()->IsPaused());
}

// Both places that ClosePopup clears are gone before it is called: the title has left the scene
// and the test's own reference to it ends with the inner block, then the play scene goes too. The
// flag must still be cleared, or later popups would be refused.
TEST_F(PopupTest, ClosingAfterTheScreenWentAwayIsHarmless) {
    {
        auto title = engine::Layer::Create();
        scene_->AddChild(title);
        Helper()->NotifyPopup(title.get(), "on the title", true);
        title->RemoveFromParent();
    }
    LeavePlayScene();
    Helper()->ClosePopup();
    EXPECT_FALSE(Helper()->bPopupOpen);
}

TEST_F(PopupTest, CheckTagShowingLooksAtDirectChildrenOnly) {
    auto child = engine::Node::Create();
    auto grandchild = engine::Node::Create();
    child->AddChild(grandchild, 0, 8);
    layer_->AddChild(child, 0, 7);

    // Each row asks one node for one tag. Tag 8 is found from the child but not from the layer two
    // levels up, and a null node answers false.
    struct Case {
        engine::Node* node;
        int tag;
        bool showing;
    } cases[] = {
        {nullptr, 7, false},    {layer_.get(), 7, true},  {layer_.get(), 8, false},  // a grandchild
        {child.get(), 8, true}, {layer_.get(), 6, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameHelper::CheckTagShowing(c.node, c.tag), c.showing) << "tag " << c.tag;
    }
}

// Walks a two-second toast through its phases. The ticks add up to 0.1, 2.05, 2.15 and 2.25 s,
// which fall at the end of the fade-in, late in the stay, inside the fade-out and after the end.
TEST_F(PopupTest, ToastFadesInStaysFadesOutAndGoesAwayOnVirtualTime) {
    Helper()->ToastPopup(layer_.get(), "five_fail", 2.0f, engine::Color3{255, 0, 0});

    engine::Node* toast = layer_->GetChildByTag(POPUP_TAG_TOAST);
    ASSERT_NE(toast, nullptr);
    // One above the backdrop's 9000, so a toast is drawn over an open popup on the same layer.
    EXPECT_EQ(toast->LocalZOrder(), 9001);
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(toast)->ImageName(), "Warning_bg.png");
    EXPECT_EQ(toast->Position(), engine::Vec2(197, 440));
    ASSERT_EQ(toast->ChildCount(), 1u);
    auto* label = dynamic_cast<engine::Label*>(toast->Children()[0].get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->String(), "five_fail");
    EXPECT_EQ(label->TextColor(), (engine::Color3{255, 0, 0}));
    EXPECT_EQ(label->Dimensions(), (engine::Size{320, 96}));
    // The fade-in begins at zero, so nothing can be read before the first tick. Tests that look
    // for a toast's text tick first.
    EXPECT_EQ(toast->Opacity(), 0);

    Director()->Tick(0.1);
    EXPECT_EQ(toast->Opacity(), 255);
    EXPECT_EQ(VisibleTexts(layer_.get()), (std::vector<std::string>{"five_fail"}));
    Director()->Tick(1.95);
    EXPECT_EQ(toast->Opacity(), 255);
    Director()->Tick(0.1);  // 2.15 s: fading out
    EXPECT_GT(toast->Opacity(), 0);
    EXPECT_LT(toast->Opacity(), 255);
    Director()->Tick(0.1);
    // Looked up by tag, as the toast pointer may no longer be valid once the node is removed.
    EXPECT_FALSE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_TOAST));
}

// While the engine is paused, ten seconds of ticks must not use up the toast's time. Before the
// pause it has run 0.5 s; one more second after Resume makes 1.5 s, past its end at 1.2 s.
TEST_F(PopupTest, ToastWaitsWhileAPopupPausesTheEngine) {
    Helper()->ToastPopup(layer_.get(), "toast", 1.0f);
    Director()->Tick(0.5);
    Director()->Pause();
    for (int i = 0; i < 10; ++i) {
        Director()->Tick(1.0);
    }
    EXPECT_TRUE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_TOAST));
    Director()->Resume();
    Director()->Tick(1.0);
    EXPECT_FALSE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_TOAST));
}

TEST_F(PopupTest, ANewToastReplacesTheShownOne) {
    Helper()->ToastPopup(layer_.get(), "first", 1.0f);
    Director()->Tick(0.5);
    // The first toast is still fully shown at 0.5 s, so this call has to remove it, not just add
    // another.
    Helper()->ToastPopup(layer_.get(), "second", 1.0f);
    EXPECT_EQ(layer_->GetChildrenByTag(POPUP_TAG_TOAST).size(), 1u);
    // The first toast's end (at 1.2 s) no longer touches the second one.
    Director()->Tick(0.8);
    // The clock is at 1.3 s: past the first toast's end, but only 0.8 s into the second, which
    // must still be there.
    ASSERT_TRUE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_TOAST));
    EXPECT_EQ(VisibleTexts(layer_.get()), (std::vector<std::string>{"second"}));
}

TEST_F(PopupTest, AToastOnAnotherScreenGoesAwayTooAndToastCloseRemovesIt) {
    auto title = engine::Layer::Create();
    scene_->AddChild(title);
    // With the play scene gone, the toast has to live and end on the given parent alone.
    LeavePlayScene();

    Helper()->ToastPopup(title.get(), "on the title", 0.5f);
    Director()->Tick(1.0);
    EXPECT_FALSE(GameHelper::CheckTagShowing(title.get(), POPUP_TAG_TOAST));

    // Five seconds and no tick, so only ToastClose can be what removes it. It takes no parent and
    // has to find the toast's screen itself.
    Helper()->ToastPopup(title.get(), "again", 5.0f);
    Helper()->ToastClose();  // the title's back key
    EXPECT_FALSE(GameHelper::CheckTagShowing(title.get(), POPUP_TAG_TOAST));

    // Nothing is checked afterwards; the call only has to return.
    Helper()->ToastPopup(nullptr, "nowhere", 1.0f);  // nothing to show it on
}

TEST_F(PopupTest, QuitConfirmationOkClosesTheApplicationThroughTheHost) {
    // The quit confirmation swaps ads as it opens: the banner goes and the middle ad comes.
    // Closing it must do the reverse, as checked after the tap.
    Helper()->PausePopup(layer_.get(), true);

    EXPECT_EQ(ports_.calls, (std::vector<std::string>{"HideBannerAd", "ShowMiddleAd 2"}));
    engine::Sprite* board = Board(layer_.get(), POPUP_TAG_QUIT);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(VisibleTexts(board), (std::vector<std::string>{"game_finish!", "ok!", "cancel!"}));
    std::vector<engine::MenuItemImage*> buttons = Buttons(board);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->Tag(), 1);
    EXPECT_EQ(buttons[1]->Tag(), 1);
    EXPECT_TRUE(Director()->IsPaused());

    // Drops the calls made by opening, so that the next check sees only what OK caused.
    ports_.calls.clear();
    TapOn(buttons[0]);
    // The rules only ask the host to finish; the fake host records the call, so the test process
    // goes on.
    EXPECT_EQ(host_->CallsOf("GoFinishClose").size(), 1u);
    EXPECT_EQ(ports_.calls, (std::vector<std::string>{"ShowBannerAd", "HideMiddleAd"}));
    EXPECT_FALSE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_QUIT));
    EXPECT_FALSE(Director()->IsPaused());
}

TEST_F(PopupTest, QuitConfirmationAlwaysPausesAndIsRefusedWithoutAdsWhileAPopupIsOpen) {
    // The argument is false here and true in the test above, yet the engine pauses both times.
    Helper()->PausePopup(layer_.get(), false);
    EXPECT_TRUE(Director()->IsPaused());
    ASSERT_NE(Board(layer_.get(), POPUP_TAG_QUIT), nullptr);
    // Has to take down the confirmation and its pause, since the checks below expect neither.
    Helper()->PauseRight();

    ports_.calls.clear();
    Helper()->NotifyPopup(layer_.get(), "notice", false);
    // The refusal has to come before the ad calls. Otherwise the banner would be hidden and a
    // middle ad shown with no popup whose closing puts them back.
    Helper()->PausePopup(layer_.get(), true);
    EXPECT_FALSE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_QUIT));
    EXPECT_TRUE(ports_.calls.empty());  // no middle ad left without its popup
    EXPECT_FALSE(Director()->IsPaused());
}

TEST_F(PopupTest, BackupPromptOkUploadsAndCancelReopensTheOptions) {
    // The prompt takes no parent and appears on the play scene's layer, which is why it does
    // nothing once that scene is gone.
    Helper()->SaveDataByLumen();
    engine::Sprite* board = Board(layer_.get());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(VisibleTexts(board), (std::vector<std::string>{"cloud_guide!", "ok!", "cancel!"}));
    TapOn(Buttons(board)[0]);
    EXPECT_EQ(ports_.calls, (std::vector<std::string>{"SetDataToLumen true"}));
    EXPECT_FALSE(Helper()->bPopupOpen);

    ports_.calls.clear();
    Helper()->LoadDataByLumen();
    // Cancel leads back to the options and also closes the prompt; otherwise the next
    // LoadDataByLumen would be refused.
    TapOn(Buttons(Board(layer_.get()))[1]);
    EXPECT_EQ(ports_.calls, (std::vector<std::string>{"ShowOption"}));
    EXPECT_FALSE(Director()->IsPaused());

    ports_.calls.clear();
    Helper()->LoadDataByLumen();
    TapOn(Buttons(Board(layer_.get()))[0]);
    EXPECT_EQ(ports_.calls, (std::vector<std::string>{"GetDataFromLumen false"}));

    LeavePlayScene();  // no play scene: no prompt
    Helper()->SaveDataByLumen();
    EXPECT_FALSE(Helper()->bPopupOpen);
}

TEST_F(PopupTest, ReviewNudgeShowsOnceWithoutPauseAndOkOpensTheStorePage) {
    ::Settings::getInstance().Set("store_page_link", "https://store.example/realmtap");
    Helper()->ReviewNudgePopup(layer_.get());
    // Showing the popup already sets the flag, before any button is tapped, so cancelling does not
    // bring it back either. Settings() here is the fixture's accessor, hence the `::` where the
    // class of that name is meant.
    EXPECT_TRUE(Settings()->bReviewOK);
    EXPECT_FALSE(Director()->IsPaused());
    engine::Sprite* board = Board(layer_.get());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(VisibleTexts(board), (std::vector<std::string>{"review!", "ok!", "cancel!"}));

    TapOn(Buttons(board)[0]);
    ASSERT_EQ(host_->CallsOf("OpenURL").size(), 1u);
    EXPECT_EQ(host_->CallsOf("OpenURL")[0].args[0], "https://store.example/realmtap");
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(GameHelper::CheckTagShowing(layer_.get(), POPUP_TAG_POPUP));

    // The first popup is closed and the open flag is clear, so only bReviewOK can keep this one
    // away.
    Helper()->ReviewNudgePopup(layer_.get());
    EXPECT_FALSE(Helper()->bPopupOpen);
    ::Settings::getInstance().Set("store_page_link", "");
}

TEST_F(PopupTest, JapaneseGiftAddsGemsAndToastsOnThePlayScene) {
    // The host returns a text with several conversions for the reward key and echoes any other
    // key. The "%s gems %d%%" it gives becomes "300 gems %d%": the amount goes in once, "%d" stays
    // and "%%" shrinks to one percent sign.
    host_->AnswerWith("getStringFromKey", [](const std::vector<std::string>& args) {
        return args.at(0) == "reward_gem" ? std::string("%s gems %d%%") : args.at(0);
    });
    Helper()->JpReward();
    EXPECT_EQ(Player()->nGem, 300 + 300);
    EXPECT_EQ(ports_.calls, (std::vector<std::string>{"UpdateGem"}));
    // The toast starts invisible, so its text is looked for after the fade-in.
    Director()->Tick(0.1);
    // Only the first %s takes the amount; any other conversion stays as written.
    EXPECT_EQ(VisibleTexts(layer_.get()), (std::vector<std::string>{"300 gems %d%"}));

    LeavePlayScene();
    ports_.calls.clear();
    Helper()->JpReward();
    // 600 + 300: the gift is paid without a play scene as well, only the counter update is left
    // out.
    EXPECT_EQ(Player()->nGem, 900);
    EXPECT_TRUE(ports_.calls.empty());
}

TEST_F(PopupTest, NoticeAsThePlayerSeesIt) {
    Helper()->NotifyPopup(layer_.get(), "Not enough gems", true);
    // Compares the whole tree as text, so a change in order, position, image or visibility shows
    // up here. The button's y of 28 is 8 + 40 / 2, its label sits at the middle of 100 by 40, and
    // the pressed image is present but hidden.
    EXPECT_EQ(engine::DumpTree(*layer_->GetChildByTag(POPUP_TAG_POPUP)),
              "Sprite tag=6 pos=(0,0) z=9000 visible=1 opacity=255 image=\"Black_blank.png\"\n"
              "  Sprite tag=-1 pos=(197,279.5) visible=1 opacity=255 image=\"popup.png\"\n"
              "    Label tag=-1 pos=(130,50) visible=1 opacity=255 text=\"Not enough gems\" "
              "size=14\n"
              "    Menu tag=-1 pos=(0,0) visible=1 opacity=255\n"
              "      MenuItemImage tag=1 pos=(130,28) visible=1 opacity=255 "
              "image=\"button3_off.png\"\n"
              "        Sprite tag=-1 pos=(0,0) z=-1 visible=1 opacity=255 "
              "image=\"button3_off.png\"\n"
              "        Sprite tag=-1 pos=(0,0) z=-1 visible=0 opacity=255 "
              "image=\"button3_off_t.png\"\n"
              "        Label tag=-1 pos=(50,20) visible=1 opacity=255 text=\"ok!\" size=20\n");
}
