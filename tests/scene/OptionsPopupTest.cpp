// The options popup of the play scene and its language list, driven through the real play scene
// with taps and virtual time.

#include "PlayOverlayFixture.h"

namespace {

class OptionsPopupTest : public PlayOverlayTest {};

TEST_F(OptionsPopupTest, OpensFromTheColumnAndPausesThePlayScene) {
    Start();
    EXPECT_EQ(Column()->LocalZOrder(), 3000);
    const int before = Played("popup.mp3");
    OpenOptions();

    EXPECT_TRUE(Options().IsShowing());
    EXPECT_EQ(Game()->GetChildByTag(POPUP_TAG_OPTIONS)->LocalZOrder(), 9000);
    EXPECT_EQ(Played("popup.mp3"), before + 1);
    EXPECT_TRUE(Helper()->bPopupOpen);
    EXPECT_TRUE(engine::Director::getInstance()->IsPaused());
    EXPECT_TRUE(Game()->IsDeckHidden());
    // What the board shows: title, the id, the toggles, play time, the coupon box.
    engine::Node* board = Options().OptionsBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_NE(engine::FindText(*board, "option!"), nullptr);
    EXPECT_EQ(CaptionOf(OptionButton(OptionsPopup::kTagSoundToggle)), "ON");
    EXPECT_EQ(ImageOf(OptionButton(OptionsPopup::kTagSoundToggle)), "button4_on.png");
    EXPECT_NE(engine::FindText(*board, "play_time!: 00:00:00"), nullptr);
    EXPECT_NE(engine::FindText(*board, Settings()->strTempUserId), nullptr);

    // Behind the popup the game stands still: no strike timer, no tap on the enemy.
    const int ticks = Game()->StandardAttackTicks();
    const double hp = EnemyHP();
    Advance(3);
    TapAt(200, 550);
    EXPECT_EQ(Game()->StandardAttackTicks(), ticks);
    EXPECT_EQ(EnemyHP(), hp);

    // OK closes it and the game goes on.
    TapOn(OptionButton(OptionsPopup::kTagOk));
    EXPECT_FALSE(Options().IsShowing());
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(engine::Director::getInstance()->IsPaused());
    Advance(1.3);
    EXPECT_GT(Game()->StandardAttackTicks(), ticks);
}

TEST_F(OptionsPopupTest, SoundToggleSwitchesTheMusicAndRedraws) {
    Start();
    QuillCommon::getInstance()->PlayBackGround("BGM.mp3", true);
    ASSERT_TRUE(Audio().IsMusicPlaying());
    OpenOptions();

    const int clicks = Played("BtnTouch.mp3");
    TapOn(OptionButton(OptionsPopup::kTagSoundToggle));
    EXPECT_FALSE(Settings()->bSound);
    EXPECT_FALSE(Audio().IsMusicPlaying());
    EXPECT_EQ(Played("BtnTouch.mp3"), clicks + 1);
    // Redrawn: still open and paused, the toggle now reads OFF on the off image.
    EXPECT_TRUE(Options().IsShowing());
    EXPECT_TRUE(Helper()->bPopupOpen);
    EXPECT_EQ(CaptionOf(OptionButton(OptionsPopup::kTagSoundToggle)), "OFF");
    EXPECT_EQ(ImageOf(OptionButton(OptionsPopup::kTagSoundToggle)), "button4_off.png");

    TapOn(OptionButton(OptionsPopup::kTagSoundToggle));
    EXPECT_TRUE(Settings()->bSound);
    EXPECT_TRUE(Audio().IsMusicPlaying());
    EXPECT_EQ(CaptionOf(OptionButton(OptionsPopup::kTagSoundToggle)), "ON");
}

TEST_F(OptionsPopupTest, EffectsToggleIsSilentWhenTurningEffectsOff) {
    Start();
    OpenOptions();
    const int clicks = Played("BtnTouch.mp3");
    TapOn(OptionButton(OptionsPopup::kTagEffectToggle));
    EXPECT_FALSE(Settings()->bEffect);
    EXPECT_EQ(Played("BtnTouch.mp3"), clicks);
    EXPECT_EQ(Audio().EffectsVolume(), 0.0f);
    EXPECT_EQ(CaptionOf(OptionButton(OptionsPopup::kTagEffectToggle)), "OFF");

    TapOn(OptionButton(OptionsPopup::kTagEffectToggle));
    EXPECT_TRUE(Settings()->bEffect);
    EXPECT_EQ(Played("BtnTouch.mp3"), clicks + 1);
    EXPECT_EQ(Audio().EffectsVolume(), 1.0f);
}

// The language list marks the language in use; choosing another saves, and the play scene is
// rebuilt in the new language.
TEST_F(OptionsPopupTest, ChangingTheLanguageRebuildsTheSceneWithItsTexts) {
    host_->AnswerWith("getStringFromKey", [](const std::vector<std::string>& args) {
        return "[" + args.at(2) + "]" + args.at(0);
    });
    Start();
    ::Game* before = Game();
    ASSERT_NE(LabelWith("[en]btn1"), nullptr);
    OpenOptions();

    TapOn(OptionButton(OptionsPopup::kTagLanguage));
    Advance(0.2);
    ASSERT_TRUE(Options().IsLanguageShowing());
    EXPECT_TRUE(Options().IsShowing());  // the options board waits underneath
    EXPECT_TRUE(engine::Director::getInstance()->IsPaused());
    EXPECT_EQ(ImageOf(LanguageButton(LAN_EN)), "button3_on.png");
    EXPECT_EQ(ImageOf(LanguageButton(LAN_KO)), "button3_off.png");
    EXPECT_EQ(CaptionOf(LanguageButton(LAN_KO)), "한국어");
    EXPECT_EQ(CaptionOf(LanguageButton(LAN_JA)), "日本語");
    // Odd types in the left column, even ones in the right, pairs going down.
    EXPECT_LT(LanguageButton(LAN_KO)->PositionX(), LanguageButton(LAN_EN)->PositionX());
    EXPECT_EQ(LanguageButton(LAN_KO)->PositionY(), LanguageButton(LAN_EN)->PositionY());
    EXPECT_EQ(LanguageButton(LAN_JA)->PositionY(), 226 - 30 - 18.5f);

    const int saves = platform_.saves;
    TapOn(LanguageButton(LAN_KO));
    EXPECT_EQ(Settings()->language, "ko");
    EXPECT_EQ(platform_.saves, saves + 1);
    EXPECT_FALSE(Helper()->bPopupOpen);
    Advance(0.1);
    ASSERT_NE(Game(), nullptr);
    EXPECT_NE(Game(), before);
    EXPECT_NE(LabelWith("[ko]btn1"), nullptr);
    EXPECT_EQ(LabelWith("[en]btn1"), nullptr);
    EXPECT_FALSE(Options().IsShowing());
    EXPECT_FALSE(engine::Director::getInstance()->IsPaused());
}

TEST_F(OptionsPopupTest, ClosingTheLanguageListReturnsToTheOptions) {
    Start();
    OpenOptions();
    TapOn(OptionButton(OptionsPopup::kTagLanguage));
    Advance(0.2);
    TapOn(FindItem(Options().LanguageBoard(), OptionsPopup::kTagClose));
    EXPECT_FALSE(Options().IsLanguageShowing());
    EXPECT_TRUE(Options().IsShowing());
    EXPECT_TRUE(Helper()->bPopupOpen);
    EXPECT_EQ(Settings()->language, "en");
}

TEST_F(OptionsPopupTest, SimplifiedChineseHasNoSocialPageButton) {
    Start();
    OpenOptions();
    ASSERT_NE(OptionButton(OptionsPopup::kTagSocial), nullptr);
    TapOn(OptionButton(OptionsPopup::kTagOk));

    Settings()->language = "zh-CN";
    OpenOptions();
    EXPECT_EQ(OptionButton(OptionsPopup::kTagSocial), nullptr);
    engine::MenuItem* language = OptionButton(OptionsPopup::kTagLanguage);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->PositionX(), Options().OptionsBoard()->ContentSize().width / 2);
    EXPECT_EQ(language->PositionY(), 157);
}

TEST_F(OptionsPopupTest, CouponCheckNeedsACode) {
    Start();
    OpenOptions();
    TapOn(OptionButton(OptionsPopup::kTagCouponCheck));
    EXPECT_TRUE(Options().IsShowing());
    EXPECT_TRUE(Helper()->bPopupOpen);

    auto* box = dynamic_cast<engine::EditBox*>(
        engine::FindInTree(*Options().OptionsBoard(), [](engine::Node& n) {
            return n.Tag() == OptionsPopup::kTagCouponBox;
        }).at(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->MaxLength(), 20);
    box->TypeAndFinish("SPRING2027");
    EXPECT_EQ(Options().CouponCode(), "SPRING2027");
    TapOn(OptionButton(OptionsPopup::kTagCouponCheck));
    // The check went out to the platform service; with none configured its failure notice
    // arrives over the options board, which stays for whatever the player does next.
    Advance(0.1);
    EXPECT_TRUE(PopupShows("coupon_error!"));
    EXPECT_TRUE(Options().IsShowing());
    TapOn(ButtonIn(TopPopup(), "ok!"));
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_TRUE(Options().IsShowing());

    // Opening the options again starts with an empty code.
    TapOn(OptionButton(OptionsPopup::kTagOk));
    OpenOptions();
    EXPECT_EQ(Options().CouponCode(), "");
}

// The backup prompt opens over the options board; its Cancel brings the options back.
TEST_F(OptionsPopupTest, BackupPromptStandsOverTheOptionsAndCancelRedrawsThem) {
    Start();
    OpenOptions();
    TapOn(OptionButton(OptionsPopup::kTagSave));
    EXPECT_TRUE(PopupShows("cloud_guide!"));
    EXPECT_TRUE(Options().IsShowing());
    EXPECT_TRUE(Helper()->bPopupOpen);
    engine::MenuItem* cancel = ButtonIn(TopPopup(), "cancel!");
    ASSERT_NE(cancel, nullptr);
    TapOn(cancel);
    EXPECT_FALSE(PopupShows("cloud_guide!"));
    Advance(0.2);
    EXPECT_TRUE(Options().IsShowing());
    EXPECT_TRUE(Helper()->bPopupOpen);
    EXPECT_EQ(platform_.uploads, 0);
}

TEST_F(OptionsPopupTest, BackKeyClosesTheOptions) {
    Start();
    OpenOptions();
    Back();
    EXPECT_FALSE(Options().IsShowing());
    EXPECT_FALSE(Helper()->bPopupOpen);
    EXPECT_FALSE(engine::Director::getInstance()->IsPaused());
}

// Closed again within the 0.1 s before its pause: the pause it had asked for is dropped, so the
// game does not freeze with no popup to resume it.
TEST_F(OptionsPopupTest, ClosedBeforeItsPauseTheGameKeepsRunning) {
    Start();
    TapOn(ColumnButton(BoostColumnView::kTagOption));
    TapOn(OptionButton(OptionsPopup::kTagOk));
    Advance(0.5);
    EXPECT_FALSE(engine::Director::getInstance()->IsPaused());
    EXPECT_FALSE(Options().IsShowing());
}

TEST_F(OptionsPopupTest, NotOpenedWhileAnotherPopupOrASideModeRuns) {
    Start();
    Helper()->NotifyPopup(Game(), "busy", true);
    TapOn(ColumnButton(BoostColumnView::kTagOption));  // the notice's backdrop takes the tap
    Options().ShowOption();
    EXPECT_FALSE(Options().IsShowing());
    Helper()->ClosePopup();

    Logic()->battleMode = true;
    Options().ShowOption();
    EXPECT_FALSE(Options().IsShowing());
    EXPECT_FALSE(Helper()->bPopupOpen);
}

TEST_F(OptionsPopupTest, RankingButtonShowsTheLeaderboardUnlessAPopupIsOpen) {
    Start();
    TapOn(ColumnButton(BoostColumnView::kTagRank));
    EXPECT_EQ(host_->CallsOf("ShowLeaderboard").size(), 1u);
    OpenOptions();
    Options().ShowRank();
    EXPECT_EQ(host_->CallsOf("ShowLeaderboard").size(), 1u);
}

// A roll of at most 300 when the options open arms the full-screen ad, prepared at once and
// shown when they close; a higher roll arms nothing.
TEST_F(OptionsPopupTest, ALowRollArmsTheFullScreenAdShownOnClosing) {
    Start();
    for (const auto& [roll, shown] : {std::pair{300, true}, std::pair{301, false}}) {
        host_->ClearCalls();
        Rolls({roll});
        OpenOptions();
        EXPECT_EQ(host_->CallsOf("RefreshAd").size(), shown ? 1u : 0u) << roll;
        TapOn(OptionButton(OptionsPopup::kTagOk));
        const auto full = host_->CallsOf("ShowFullAd");
        ASSERT_EQ(full.size(), shown ? 1u : 0u) << roll;
        if (shown) {
            EXPECT_EQ(full[0].args, std::vector<std::string>{"2"});
        }
        EXPECT_FALSE(AdManager::getInstance()->IsShowFullAdForGame());
    }
}

}  // namespace
