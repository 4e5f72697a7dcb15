/*
 * Runs the launch sequence as a chain of callbacks on one layer: the end of the video calls the
 * logo step, and one-shot timers lead on to the title pictures and the change of scene. The logo
 * step forks on the country and the stored consent; the branch with the board waits for a press
 * before it joins the main path again at GuideData. bVideoFinished divides the two halves: until
 * it is set a stopped video is resumed, afterwards the player's events change nothing.
 */
#include "app/Intro.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/Main.h"
#include "common/QuillCommon.h"
#include "common/Settings.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "logic/GameHelper.h"
#include "logic/ScreenPorts.h"
#include "net/ServerHelper.h"
#include "services/AdManager.h"
#include "store/records/GameHelperData.h"

namespace {

// The local notification of the hot-time reminder.
constexpr int kHotTimePush = 90;

// Two-letter country codes in upper case. The search is an exact match, so "de" would not be found
// where "DE" is.
constexpr std::array<std::string_view, 28> kConsentRegion = {
    "AT", "BE", "HR", "BG", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE",
    "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "GB",
};

// The origin counts as well: a visible area of 720 by 1280 that starts at (0, 40) has its middle
// at (360, 680).
engine::Vec2 VisibleCentre() {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size size = director->VisibleSize();
    const engine::Vec2 origin = director->VisibleOrigin();
    return {origin.x + size.width / 2, origin.y + size.height / 2};
}

// A picture that covers the screen from the bottom left corner.
engine::Ref<engine::Sprite> FullScreenPicture(const std::string& file) {
    engine::Ref<engine::Sprite> picture = QuillCommon::GetSprite(file);
    picture->SetAnchorPoint({0, 0});
    picture->SetPosition(0, 0);
    return picture;
}

void PlaySound(const char* file) {
    QuillCommon::getInstance()->PlayEffect(file);
}

}  // namespace

bool Intro::IsConsentRegion(const std::string& country) {
    return std::find(kConsentRegion.begin(), kConsentRegion.end(), country) != kConsentRegion.end();
}

// The layer joins the scene before Init runs, so the first timer is set on a node that already has
// its parent.
engine::Ref<engine::Scene> Intro::createScene() {
    engine::Ref<engine::Scene> scene = engine::Scene::Create();
    engine::Ref<Intro> layer = engine::Make<Intro>();
    scene->AddChild(layer);
    layer->Init();
    return scene;
}

void Intro::Init() {
    bVideoFinished = false;
    QuillCommon::getInstance()->PlayBackGround("BGM.mp3", true);
    // The scene is still being built at this point; the delay puts the start of the video after
    // createScene has returned.
    ScheduleOnce("ShowGooglePlay", 0.1f, [this](float) { ShowGooglePlay(); });
    // The play scene is not up: its port went with it.
    GameHelper::getInstance()->SetTempID();
    Ports::Ads().Get().HideMiddleAd();
}

void Intro::ShowGooglePlay() {
    video_ = engine::VideoPlayer::Create();
    video_->SetContentSize({720, 1080});
    video_->SetAnchorPoint({0.5f, 0.5f});
    video_->SetPosition(VisibleCentre());
    video_->SetKeepAspectRatio(false);
    video_->SetFullScreen(true);
    video_->SetFileName(kVideoFile);
    video_->SetEventCallback([this](engine::VideoPlayer* player, engine::VideoPlayer::Event event) {
        videoEventCallback(player, event);
    });
    AddChild(video_, 0, kTagVideo);
    video_->Play();
}

void Intro::videoEventCallback(engine::VideoPlayer* player, engine::VideoPlayer::Event event) {
    using Event = engine::VideoPlayer::Event;
    switch (event) {
        case Event::Completed:
            // Once the logos are up the video is gone; a late completion must not run them twice.
            if (!bVideoFinished) {
                ShowCompanyLogo();
            }
            break;
        case Event::Paused:
        case Event::Stopped:
            // The sequence goes on only from Completed, so a video left paused or stopped would
            // hold the launch for good; it is set going again instead.
            if (!bVideoFinished && player != nullptr) {
                player->Resume();
            }
            break;
        case Event::Playing:
            break;
    }
}

void Intro::ShowCompanyLogo() {
    QuillCommon* common = QuillCommon::getInstance();
    common->DelLocalPush(kHotTimePush);
    GameHelper* helper = GameHelper::getInstance();
    helper->CheckDay();
    ServerHelper::getInstance()->GetCurrentServerTime();
    // No full-screen advertisement is due when the play scene opens.
    AdManager::getInstance()->bFullAdForGame = false;

    // Set before Stop below: while this is false, videoEventCallback answers a Stopped event by
    // resuming the video.
    bVideoFinished = true;
    if (video_) {
        video_->Stop();
        video_->SetVisible(false);
        video_->RemoveFromParent();
        video_ = nullptr;
    }

    engine::Ref<engine::Sprite> white = FullScreenPicture("White_Bg.png");
    AddChild(white, 0, kTagWhiteBackground);
    const engine::Size size = white->ContentSize();
    const engine::Vec2 centre{size.width / 2, size.height / 2};
    struct Logo {
        const char* file;
        float above;
    };
    for (const Logo logo : {Logo{"logo_lumen.png", 90}, Logo{"Logo.png", -90}}) {
        engine::Ref<engine::Sprite> sprite = QuillCommon::GetSprite(logo.file);
        sprite->SetPosition(centre.x, centre.y + logo.above);
        sprite->SetOpacity(0);
        white->AddChild(sprite);
        // Half a second in, one second held and half a second out make 2 s, the same as the timer
        // that starts the next step. The opacity of 0 above keeps the logo from flashing before
        // its fade.
        sprite->RunAction(
            engine::Sequence::Create({engine::FadeIn::Create(0.5), engine::DelayTime::Create(1.0),
                                      engine::FadeOut::Create(0.5)}));
    }

    const GameHelperData* settings = helper->GetData();
    const bool consented = settings != nullptr && settings->bGDPR_P;
    // The board is skipped when either condition holds. Missing settings count as no consent, so a
    // player in "FR" without them is asked, while one in "US" is not.
    if (!IsConsentRegion(common->GetISOCountry()) || consented) {
        white->RunAction(engine::Sequence::Create(
            {engine::DelayTime::Create(2.0), engine::FadeOut::Create(0.01)}));
        ScheduleOnce("GuideData", 2.0f, [this](float) { GuideData(); });
    } else {
        // The white background stays behind the board.
        white->RunAction(engine::DelayTime::Create(2.0));
        ScheduleOnce("MakeGDPRPopup", 2.0f, [this](float) { MakeGDPRPopup(); });
    }
}

// No timer is set here, so the sequence rests until Agree is pressed. bPopupOpen stays true for
// that whole time and is cleared by DoAgree.
void Intro::MakeGDPRPopup() {
    PlaySound("popup.mp3");
    GameHelper::getInstance()->bPopupOpen = true;
    engine::Ref<engine::Sprite> board = QuillCommon::GetSprite("BOARD.png");
    const engine::Vec2 centre = VisibleCentre();
    board->SetPosition(centre.x, centre.y + 20);
    AddChild(board, 0, kTagConsentBoard);

    auto agree = engine::MenuItemImage::Create("Agree_Btn.png", "Agree_Btn.png",
                                               [this](engine::MenuItem*) { Agree(); });
    // Both buttons are placed by their bottom left corner: the privacy notice is the board's
    // lower band, the agree button sits above it with the check mark's place on it.
    agree->SetAnchorPoint({0, 0});
    agree->SetPosition(16.5f, 123.5f);
    auto notice = engine::MenuItemImage::Create("lumen_btn.png", "lumen_btn.png",
                                                [this](engine::MenuItem*) { GoLumen(); });
    notice->SetAnchorPoint({0, 0});
    notice->SetPosition(0, 0);
    engine::Ref<engine::Menu> menu = engine::Menu::Create({agree, notice});
    menu->SetPosition(0, 0);
    board->AddChild(menu, 4000, kTagConsentMenu);
}

void Intro::GoLumen() {
    PlaySound("BtnTouch.mp3");
    const std::string address = Settings::getInstance().Get("privacy_notice_link");
    // With no address to open, the press ends here. In both cases the board stays up, because
    // reading the notice is not an answer to it.
    if (address.empty()) {
        engine::Log("Intro: no privacy_notice_link is configured");
        return;
    }
    QuillCommon::getInstance()->OpenURL(address);
}

void Intro::Agree() {
    engine::Node* board = GetChildByTag(kTagConsentBoard);
    // A second press while the check mark is up agrees only once.
    if (board == nullptr || board->GetChildByTag(kTagConsentCheck) != nullptr) {
        return;
    }
    PlaySound("BtnTouch.mp3");
    GameHelper* helper = GameHelper::getInstance();
    // bGDPR_P is the flag ShowCompanyLogo tests, so once it is stored the next launch goes past
    // the board. Both flags are set before SetDataOk is called.
    if (GameHelperData* settings = helper->GetData()) {
        settings->bData_Ok = true;
        settings->bGDPR_P = true;
    }
    helper->SetDataOk();
    engine::Ref<engine::Sprite> check = QuillCommon::GetSprite("check.png");
    check->SetPosition(111, 142);
    board->AddChild(check, 9000, kTagConsentCheck);
    // Leaves the check mark in view for 0.3 s before DoAgree removes the board together with the
    // mark.
    ScheduleOnce("DoAgree", 0.3f, [this](float) { DoAgree(); });
}

void Intro::DoAgree() {
    RemoveChildByTag(kTagConsentBoard);
    GameHelper::getInstance()->bPopupOpen = false;
    GuideData();
}

void Intro::GuideData() {
    engine::Ref<engine::Sprite> first = FullScreenPicture("title_bg1.png");
    engine::Ref<engine::Sprite> second = FullScreenPicture("title_bg2.png");
    second->SetOpacity(0);
    AddChild(first, 1, kTagTitle1);
    AddChild(second, 1, kTagTitle2);
    titleBg1_ = first.get();
    // Both pictures repeat a fade of 1 s and a hold of 1 s, one going out while the other comes
    // in. The scene changes after 2 s, so about one round is seen.
    first->RunAction(engine::RepeatForever::Create(
        engine::Sequence::Create({engine::FadeOut::Create(1.0), engine::DelayTime::Create(1.0)})));
    second->RunAction(engine::RepeatForever::Create(
        engine::Sequence::Create({engine::FadeIn::Create(1.0), engine::DelayTime::Create(1.0)})));
    // The sign-in is only started here. The timer below does not ask for its outcome, so a slow or
    // refused sign-in does not hold back the title.
    GameHelper::getInstance()->GoogleLogIn(this);
    ScheduleOnce("GoMainScene", 2.0f, [this](float) { GoMainScene(); });
}

void Intro::GoMainScene() {
    engine::Director::getInstance()->ReplaceScene(Main::createScene());
}
