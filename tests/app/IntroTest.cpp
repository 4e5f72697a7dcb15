/*
 * Plays the intro from launch to the title scene and on into the game, by advancing time and
 * looking into the scene tree. The sequence is video, logos, then, inside the consent region, a
 * board that holds everything up until the player agrees, then the title pictures and the title
 * scene. The host's answer for the country decides whether the board appears, so tests set it
 * before Launch. Times are built from the video placeholder's length plus the length of the later
 * stages.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"

namespace {

class IntroTest : public SceneTest {
protected:
    // Launches the application as the platform does: geometry, records, ads, the intro.
    void Launch() { ASSERT_TRUE(app_->Launch()); }
    // Looks at the first child of the running scene's root and returns null once that is no longer
    // the intro, which is how the tests notice that the intro has ended.
    Intro* RunningIntro() const {
        return Root() && !Root()->Children().empty()
                   ? dynamic_cast<Intro*>(Root()->Children().front().get())
                   : nullptr;
    }
    // Null can mean either no board or no intro, so a test that expects no board should also check
    // that the intro is running where the difference matters.
    engine::Node* Board() const {
        Intro* intro = RunningIntro();
        return intro ? intro->GetChildByTag(Intro::kTagConsentBoard) : nullptr;
    }
    // The tap has to land on the menu item, not on the picture inside it, hence the parent. Null
    // if the image is not in the tree.
    engine::Node* BoardButton(const std::string& image) const {
        engine::Sprite* sprite = FindImage(image);
        return sprite ? sprite->Parent() : nullptr;  // the menu item holding the image
    }
};

TEST_F(IntroTest, LaunchOutsideTheConsentRegionRunsVideoLogosTitleThenTheTitleScene) {
    Launch();
    ASSERT_NE(RunningIntro(), nullptr) << Dump();
    EXPECT_EQ(audio_->CurrentMusic(), "BGM.mp3");
    // A temporary player id exists from the first scene on.
    EXPECT_EQ(Player()->strTempUserId.rfind("KIV", 0), 0u) << Player()->strTempUserId;

    Advance(0.1);
    auto* video = dynamic_cast<engine::VideoPlayer*>(Find("VideoPlayer", Intro::kTagVideo));
    ASSERT_NE(video, nullptr) << Dump();
    EXPECT_EQ(video->FileName(), "googleplay.mp4");
    EXPECT_TRUE(video->IsPlaying());

    // The headless video cannot play the file: its placeholder completes, then the logos.
    Advance(engine::VideoPlayer::kPlaceholderSeconds + 0.05);
    EXPECT_TRUE(RunningIntro()->IsVideoFinished());
    EXPECT_EQ(Find("VideoPlayer", Intro::kTagVideo), nullptr);
    ASSERT_NE(FindImage("logo_lumen.png"), nullptr) << Dump();
    ASSERT_NE(FindImage("Logo.png"), nullptr);
    ASSERT_EQ(host_->CallsOf("cancelLocalNotification").size(), 1u);
    EXPECT_EQ(host_->CallsOf("cancelLocalNotification")[0].args.at(0), "90");
    Advance(0.5);
    // Half a second into the logo stage the logo has reached full opacity.
    EXPECT_EQ(FindImage("Logo.png")->Opacity(), 255);

    Advance(2.0);
    EXPECT_EQ(Board(), nullptr) << "US is outside the consent region";
    ASSERT_NE(FindImage("title_bg1.png"), nullptr) << Dump();
    EXPECT_FALSE(Player()->bGDPR_P);
    ASSERT_NE(RunningIntro(), nullptr);

    // The title pictures stay for about two seconds before the title scene replaces the intro.
    Advance(2.0);
    EXPECT_EQ(RunningIntro(), nullptr);
    EXPECT_NE(Main::Current(), nullptr) << Dump();
}

TEST_F(IntroTest, ConsentBoardInTheRegionAgreeThenTheNextStartSkipsIt) {
    host_->Answer("GetISOCountry", "DE");
    Settings::getInstance().Set("privacy_notice_link", "https://example.org/privacy");
    Launch();
    // Start delay, placeholder and the two seconds of logos, plus a small margin: the moment when
    // the title pictures would otherwise appear.
    Advance(0.1 + engine::VideoPlayer::kPlaceholderSeconds + 2.05);
    ASSERT_NE(Board(), nullptr) << Dump();
    EXPECT_TRUE(GameHelper::getInstance()->bPopupOpen);
    EXPECT_EQ(FindImage("title_bg1.png"), nullptr);

    // The privacy notice opens in the browser; the board stays until the player agrees.
    TapOn(BoardButton("lumen_btn.png"));
    ASSERT_EQ(host_->CallsOf("OpenURL").size(), 1u);
    EXPECT_EQ(host_->CallsOf("OpenURL")[0].args.at(0), "https://example.org/privacy");
    // Well beyond the two seconds that the title pictures last, so a sequence that ran on behind
    // the board would show here.
    Advance(5);
    ASSERT_NE(Board(), nullptr);
    EXPECT_EQ(FindImage("title_bg1.png"), nullptr) << "the sequence waits on the board";

    TapOn(BoardButton("Agree_Btn.png"));
    // The answer is recorded and the host is told at once, on the tap. Only the closing of the
    // board is delayed.
    EXPECT_TRUE(Player()->bGDPR_P);
    EXPECT_TRUE(Player()->bData_Ok);
    ASSERT_EQ(host_->CallsOf("Data_OK").size(), 1u);
    EXPECT_EQ(host_->CallsOf("Data_OK")[0].args.at(0), "1");
    EXPECT_NE(FindImage("check.png"), nullptr);
    // The board stays a moment with the check mark: it is still there after 0.25 seconds and gone
    // by 0.35, and the title pictures follow in the same step.
    Advance(0.25);
    EXPECT_NE(Board(), nullptr);
    Advance(0.1);
    EXPECT_EQ(Board(), nullptr);
    EXPECT_FALSE(GameHelper::getInstance()->bPopupOpen);
    EXPECT_NE(FindImage("title_bg1.png"), nullptr);

    // The next start with the same country shows no board.
    Director()->ReplaceScene(Intro::createScene());
    Advance(0.1 + engine::VideoPlayer::kPlaceholderSeconds + 2.1);
    EXPECT_EQ(Board(), nullptr) << Dump();
    EXPECT_NE(FindImage("title_bg1.png"), nullptr);
}

TEST_F(IntroTest, APausedVideoResumesButAfterTheLogosVideoEventsDoNothing) {
    Launch();
    Advance(0.1);
    Intro* intro = RunningIntro();
    // Held here: the intro lets go of its player when the logos come.
    engine::Ref<engine::VideoPlayer> video =
        dynamic_cast<engine::VideoPlayer*>(Find("VideoPlayer", Intro::kTagVideo));
    ASSERT_NE(video.get(), nullptr);
    // The intro answers the pause by resuming, so the player is already playing again when the
    // next line looks.
    video->Pause();
    EXPECT_TRUE(video->IsPlaying()) << "a pause resumes the video at once";

    Advance(engine::VideoPlayer::kPlaceholderSeconds + 0.05);
    ASSERT_TRUE(intro->IsVideoFinished());
    // Counts the logos now, so the check after the late events compares with this number and not
    // with a fixed one.
    const size_t logos = engine::FindInTree(*Root(), [](engine::Node& node) {
                             auto* sprite = dynamic_cast<engine::Sprite*>(&node);
                             return sprite && sprite->RequestedImage() == "Logo.png";
                         }).size();
    // A late completion or stop from the old player neither shows the logos again nor restarts it.
    intro->videoEventCallback(video.get(), engine::VideoPlayer::Event::Completed);
    intro->videoEventCallback(video.get(), engine::VideoPlayer::Event::Stopped);
    EXPECT_EQ(engine::FindInTree(*Root(),
                                 [](engine::Node& node) {
                                     auto* sprite = dynamic_cast<engine::Sprite*>(&node);
                                     return sprite && sprite->RequestedImage() == "Logo.png";
                                 })
                  .size(),
              logos);
    EXPECT_FALSE(video->IsPlaying());
}

TEST_F(IntroTest, TheBackKeyLeavesTheIntroRunning) {
    host_->Answer("GetISOCountry", "FR");
    Launch();
    Advance(0.5);
    // Pressed once during the video and again below with the board open, as the two stages could
    // treat the key differently.
    Director()->KeyPressed(engine::KeyCode::Back);
    Director()->KeyReleased(engine::KeyCode::Back);
    // Longer than the board needs to appear, which does no harm because the sequence waits on it.
    Advance(0.1 + engine::VideoPlayer::kPlaceholderSeconds + 2.0);
    ASSERT_NE(Board(), nullptr) << Dump();
    // Not dismissed by the back key: consent is answered with the button.
    Director()->KeyPressed(engine::KeyCode::Back);
    Director()->KeyReleased(engine::KeyCode::Back);
    EXPECT_NE(Board(), nullptr);
    EXPECT_EQ(RunningIntro()->GetChildByTag(POPUP_TAG_QUIT), nullptr);
    EXPECT_FALSE(Player()->bGDPR_P);
}

// Needs no running application, so it is a plain test without the fixture. The codes must be upper
// case: DE is inside, de is not. Switzerland and Norway count as outside.
TEST(ConsentRegion, HoldsTheEuropeanCountriesOnly) {
    for (const char* inside : {"DE", "FR", "GB", "SE", "AT", "ES"}) {
        EXPECT_TRUE(Intro::IsConsentRegion(inside)) << inside;
    }
    for (const char* outside : {"US", "KR", "JP", "CH", "NO", "", "de"}) {
        EXPECT_FALSE(Intro::IsConsentRegion(outside)) << outside;
    }
}

}  // namespace

namespace {

TEST_F(IntroTest, AReturningPlayerGoesFromLaunchThroughIntroAndTitleIntoPlay) {
    // Comes before Launch, so that the launch already finds a returning player.
    MakeReturningPlayer();
    Launch();
    // Video (0.1 s + the placeholder), logos (2 s), title pictures (2 s), then the title (2.5 s).
    Advance(0.1 + engine::VideoPlayer::kPlaceholderSeconds + 4.1);
    ASSERT_NE(Main::Current(), nullptr) << Dump();
    Advance(2.5);
    EXPECT_EQ(Main::Current(), nullptr);
    ASSERT_NE(Root(), nullptr);
    ASSERT_FALSE(Root()->Children().empty());
    // Kind returns C text, so the characters are compared and not the pointers.
    EXPECT_STREQ(Root()->Children().front()->Kind(), "Game") << Dump();
    EXPECT_TRUE(Ports::Play().IsInstalled());
}

}  // namespace
