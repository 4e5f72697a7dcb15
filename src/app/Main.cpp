/*
 * Shows the title and leads a new player through story, name and race to the play scene. Init sets
 * up the back key and the pictures, then a timer calls PlayGame, which reads nNameDone and
 * nCateDone and picks the play scene, the race screen or the story. The new player's screens sit
 * on one story background, told apart by tag, and share an OK menu whose action each screen
 * replaces. The name step waits for the server's reply in GetResultChkName; nameCheckPending_
 * guards that wait, and leaving_ stops a second change of scene.
 */
#include "app/Main.h"

#include <cctype>

#include "app/PlaySceneLink.h"
#include "common/Enums.h"
#include "common/QuillCommon.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "logic/GameCounters.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/StatManager.h"
#include "net/ServerHelper.h"
#include "services/AdManager.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/StatData.h"

namespace {

// The local notification of the hot-time reminder.
constexpr int kHotTimePush = 90;
// Every 15th start of the play scene the title clears every cached image.
constexpr int kFullCacheClearEvery = 15;
constexpr int kSupporterGems = 10;
constexpr engine::Color3 kOkLabelColour{252, 245, 167};
// A red that reads on the dark story backdrop (4.5:1 and more).
constexpr engine::Color3 kAlertColour{255, 84, 84};

GameHelperData* Settings() {
    return GameHelper::getInstance()->GetData();
}

void PlaySound(const char* file) {
    QuillCommon::getInstance()->PlayEffect(file);
}

float ScreenWidth() {
    return engine::Director::getInstance()->VisibleSize().width;
}

float ScreenTop() {
    engine::Director* director = engine::Director::getInstance();
    return director->VisibleOrigin().y + director->VisibleSize().height;
}

engine::Ref<engine::Sprite> FullScreenPicture(const std::string& file) {
    engine::Ref<engine::Sprite> picture = QuillCommon::GetSprite(file);
    picture->SetAnchorPoint({0, 0});
    picture->SetPosition(0, 0);
    return picture;
}

engine::Ref<engine::Label> MakeLabel(const std::string& text, float size) {
    QuillCommon* common = QuillCommon::getInstance();
    return engine::Label::Create(text, common->GetFont(), common->GetFontSize(size));
}

// The player's own id as the game server knows it.
std::string OwnId(const GameHelperData& settings) {
    return settings.bIdFix ? settings.strUserId : settings.strTempUserId;
}

// The name check's reply as its fields, or nothing when it is not a reply of the name page at
// all (empty, an error page, a proxy's answer): fields are short words of printable characters.
bool ReplyFields(const std::string& body, std::vector<std::string>& fields) {
    std::string text = body;
    // Only the end is trimmed, so a reply may close with a line break. A blank or line break
    // further in makes the loop below refuse the whole body.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    if (text.empty() || text.size() > 512) {
        return false;
    }
    fields.clear();
    std::string field;
    // The added bar closes the last field: "ok|user7" gives "ok" and "user7". Two bars in a row,
    // or one at the end of the body, leave an empty field and the body is refused. A true result
    // therefore has at least one field.
    for (char c : text + "|") {
        if (c == '|') {
            if (field.empty()) {
                return false;
            }
            fields.push_back(field);
            field.clear();
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        // Refuses control characters, blanks and angle brackets, so an HTML page fails at its
        // first tag. Bytes above 0x7F pass.
        if (byte < 0x21 || byte == 0x7F || c == '<' || c == '>') {
            return false;
        }
        field += c;
    }
    return true;
}

}  // namespace

engine::Ref<engine::Scene> Main::createScene() {
    engine::Ref<engine::Scene> scene = engine::Scene::Create();
    engine::Ref<Main> layer = engine::Make<Main>();
    scene->AddChild(layer);
    layer->Init();
    return scene;
}

Main* Main::Current() {
    return Ports::Title().IsInstalled() ? dynamic_cast<Main*>(&Ports::Title().Get()) : nullptr;
}

// Each ASCII digit or punctuation mark becomes one blank and the length stays the same: "Ann_7"
// turns into "Ann" and two blanks. EnterName then counts a name of blanks alone as none.
std::string Main::CleanTypedName(const std::string& typed) {
    std::string name = typed;
    for (char& c : name) {
        // The character tests below are defined only for values an unsigned char can hold; a plain
        // char may be negative for the bytes of a UTF-8 letter.
        const unsigned char byte = static_cast<unsigned char>(c);
        // Bytes above 0x7F are parts of UTF-8 letters (Korean, Japanese ...) and stay.
        if (byte < 0x80 && (std::isdigit(byte) || std::ispunct(byte))) {
            c = ' ';
        }
    }
    return name;
}

float Main::RaceX(int race) {
    // Side by side around the middle, a picture's width and a small gap apart.
    constexpr float kRaceSpacing = 120;
    // RACE_ELF stands in the middle. On a screen 400 wide it is at 200, the race numbered one
    // lower at 80 and the one numbered higher at 320.
    return ScreenWidth() / 2 + kRaceSpacing * static_cast<float>(race - RACE_ELF);
}

Main::~Main() = default;

std::string Main::Text(const std::string& key, const std::string& fallback) const {
    return QuillCommon::getInstance()->GetTextOrFallback(key, fallback);
}

void Main::Init() {
    GameHelper* helper = GameHelper::getInstance();

    QuillCommon::getInstance()->DelLocalPush(kHotTimePush);

    // Images no node shows are not cached by this engine; every 15th start the sheets go too.
    const GameHelperData* settings = Settings();
    // The remainder is 0 for a count of 0 as well, so the sheets go at 0, 15, 30 and so on.
    if (settings != nullptr && settings->nGameCount % kFullCacheClearEvery == 0) {
        engine::SpriteFrameCache::Reset();
    }

    helper->CheckDay();
    auto keys = engine::Make<engine::KeyListener>();
    keys->onReleased = [this](engine::KeyCode key) {
        if (key == engine::KeyCode::Back) {
            OnBackKey();
        }
    };
    AddKeyListener(keys);

    if (engine::Ref<engine::Node> top = MakeTopLayer()) {
        AddChild(top, kTagTopLayer, kTagTopLayer);
    }
    MakeBackGround();
    Ports::Ads().Get().HideMiddleAd();
}

void Main::MakeBackGround() {
    engine::Ref<engine::Sprite> first = FullScreenPicture("title_bg1.png");
    engine::Ref<engine::Sprite> second = FullScreenPicture("title_bg2.png");
    second->SetOpacity(0);
    AddChild(first, 0, kTagTitle1);
    AddChild(second, 0, kTagTitle2);
    titleBg1_ = first.get();
    titleBg2_ = second.get();
    // Both cycles last 6 s and mirror each other: while the first picture fades out the second
    // fades in, and 4 s into the cycle they change back. A change to one duration needs the same
    // change in the other.
    first->RunAction(engine::RepeatForever::Create(
        engine::Sequence::Create({engine::FadeOut::Create(2.0), engine::DelayTime::Create(2.0),
                                  engine::FadeIn::Create(2.0)})));
    second->RunAction(engine::RepeatForever::Create(
        engine::Sequence::Create({engine::FadeIn::Create(2.0), engine::DelayTime::Create(2.0),
                                  engine::FadeOut::Create(2.0)})));

    GameHelper* helper = GameHelper::getInstance();
    const std::string language = helper->GetLanguage();
    const char* titleText = language == "ja"      ? "title_text_jp.png"
                            : language == "zh-CN" ? "title_text_cn.png"
                            : language == "zh-TW" ? "title_text_tw.png"
                                                  : "title_text.png";
    for (engine::Sprite* background : {titleBg1_, titleBg2_}) {
        engine::Ref<engine::Sprite> text = QuillCommon::GetSprite(titleText);
        text->SetAnchorPoint({0.5f, 1.0f});
        text->SetPosition(background->ContentSize().width / 2, ScreenTop() - 30);
        background->AddChild(text);
    }

    helper->GoogleLogIn(this);
    helper->GetUserIdFromOS();
    helper->SetUserIdForPushAnalysis();

    GameHelperData* settings = Settings();
    // Both flags are needed, since a player still on the way in has not played yet and has no time
    // away to be paid for.
    if (settings != nullptr && settings->nNameDone && settings->nCateDone) {
        // The time away is credited once, here; the play scene shows the result.
        helper->bOfflineReward = GameLogicManager::getInstance()->CalReward();
        helper->bOfflineRewardCheck = false;
    }

    QuillCommon::getInstance()->ScreenCapture();
    helper->ShowNotiPopup();

    // With bB set only the warning appears: the return comes before the timer, so PlayGame is not
    // called and the title stays.
    if (settings != nullptr && settings->bB) {
        helper->NotifyPopup(this, Text("warning", "warning"), false);
        return;
    }
    ScheduleOnce("PlayGame", 2.5f, [this](float) { PlayGame(); });
}

// Picks the next screen from the stored flags, first for the title's timer and again when
// EnterCate has finished the way in. A player who left halfway resumes at the first open question:
// with the name done but no race the race screen comes up, with neither the story starts from the
// beginning.
void Main::PlayGame() {
    if (leaving_) {
        return;
    }
    PlaySound("BtnTouch.mp3");
    GameHelper* helper = GameHelper::getInstance();
    if (helper->bClockAbuse) {
        engine::MessageBox(Text("abusing_time", "abusing_time"),
                           Text("warning_title", "warning_title"));
        return;
    }
    GameLogicManager* logic = GameLogicManager::getInstance();
    GameLogicData* stage = logic->GetData();
    if (stage != nullptr && stage->nNowStage < 1000) {
        stage->StageBalOk = true;
    }
    const GameHelperData* settings = Settings();
    if (settings == nullptr) {
        return;
    }
    if (settings->nNameDone && settings->nCateDone) {
        logic->battleMode = false;
        // Set before the change of scene, because a timer or another press of OK may still reach
        // this layer. PlayGame, EnterName and EnterCate return at once when they see it.
        leaving_ = true;
        engine::Director::getInstance()->ReplaceScene(MakePlayScene());
    } else if (settings->nNameDone) {
        ShowCateScreen();
    } else {
        ShowIntro();
    }
}

void Main::ShowIntro() {
    RemoveChildByTag(kTagOkMenu);
    // The endless fades have to end first, or they would go on changing the opacity against the
    // last fade-out.
    titleBg1_->StopAllActions();
    titleBg2_->StopAllActions();
    titleBg1_->RunAction(engine::FadeOut::Create(1.0));
    titleBg2_->RunAction(
        engine::Sequence::Create({engine::FadeOut::Create(1.0), engine::CallFunc::Create([this] {
                                      // The pictures go only after their fade of 1 s. Clearing the
                                      // pointers tells ShowCateScreen that there is nothing left
                                      // to remove. DestroySprite needs storyBg_, which ShowIntro
                                      // has set long before this callback runs.
                                      RemoveChild(titleBg1_);
                                      RemoveChild(titleBg2_);
                                      titleBg1_ = nullptr;
                                      titleBg2_ = nullptr;
                                      DestroySprite();
                                  })}));
    engine::Ref<engine::Sprite> story = FullScreenPicture("story_bg1.png");
    story->SetOpacity(0);
    AddChild(story, 0, kTagStoryBackground);
    storyBg_ = story.get();
    story->RunAction(engine::FadeIn::Create(1.0));
}

// Puts the story text on the background and sets it scrolling. The OK button is the last step of
// that action, so it comes when the scroll has ended.
void Main::DestroySprite() {
    GameHelper::getInstance()->GetUserIdFromOS();
    QuillCommon* common = QuillCommon::getInstance();
    engine::Ref<engine::Label> text =
        engine::Label::Create(Text("intro", "Intro"), common->GetFont(), common->GetFontSize(18),
                              {350, 336}, engine::TextHAlign::Center, engine::TextVAlign::Top);
    text->SetLineSpacing(10);
    const float height = text->ContentSize().height;
    text->SetAnchorPoint({0.5f, 0});
    // The position is that of the bottom edge. The top of the text starts at 278 and its bottom
    // edge ends there: a text 336 high moves from -58 to 278 in 8 s.
    text->SetPosition(storyBg_->ContentSize().width / 2, 278 - height);
    storyBg_->AddChild(text, 0, kTagStoryText);
    text->RunAction(
        engine::Sequence::Create({engine::MoveBy::Create(8.0, {0, height}),
                                  engine::CallFunc::Create([this] { ShowBtnForIntroDone(); })}));

    engine::Ref<engine::Sprite> cover = FullScreenPicture("story_bg1_Cover.png");
    storyBg_->AddChild(cover, 1000, kTagStoryCover);
}

// Removes the previous OK menu first, so one button is up and it runs the step of the latest
// screen. The menu hangs on this layer, not on the story background, so removing a screen's holder
// does not remove it. The headless player takes the first child of this menu as the OK button, so
// the button must stay first.
void Main::AddOkMenu(void (Main::*action)()) {
    RemoveChildByTag(kTagOkMenu);
    auto button =
        engine::MenuItemImage::Create("button1_on.png", "button1_off.png",
                                      [this, action](engine::MenuItem*) { (this->*action)(); });
    button->SetPosition(ScreenWidth() / 2, kOkButtonY);
    engine::Ref<engine::Label> label = MakeLabel(Text("ok", "OK"), 20);
    label->SetTextColor(kOkLabelColour);
    label->SetPosition(button->ContentSize().width / 2, button->ContentSize().height / 2);
    button->AddChild(label);
    engine::Ref<engine::Menu> menu = engine::Menu::Create({button});
    AddChild(menu, 1000, kTagOkMenu);
}

void Main::ShowBtnForIntroDone() {
    AddOkMenu(&Main::ShowNameScreen);
}

void Main::AddTextBlock(engine::Node* holder, float y, const char* descKey, int boxTag,
                        const char* placeholderKey, const char* alertKey) {
    QuillCommon* common = QuillCommon::getInstance();
    const float x = ScreenWidth() / 2;
    constexpr float kGap = 6;

    engine::Ref<engine::Label> desc = MakeLabel(Text(descKey, "Name"), 20);
    desc->SetPosition(x, y);
    holder->AddChild(desc);

    engine::Ref<engine::EditBox> box = engine::EditBox::Create({288, 28.5f}, "nametab.png");
    // Positions are centres, so each step down takes half of both heights and the gap. With y at
    // 624, a description 24 high and a box 28.5 high, the box lands at 624 - 12 - 6 - 14.25 =
    // 591.75.
    const float boxY = y - desc->ContentSize().height / 2 - kGap - box->ContentSize().height / 2;
    box->SetPosition(x, boxY);
    box->SetFont(common->GetFont(), common->GetFontSize(15));
    box->SetFontColor(engine::kWhite);
    box->SetMaxLength(kMaxNameBytes);
    box->SetPlaceholder(Text(placeholderKey, "Name"));
    box->SetPlaceholderFont(common->GetFont(), common->GetFontSize(14));
    box->SetInputMode(engine::EditBox::InputMode::SingleLine);
    box->SetReturnType(engine::EditBox::ReturnType::Done);
    // The end of editing in either box arrives at EditBoxEditingDidEnd, which tells the two apart
    // by boxTag.
    box->SetDelegate(this);
    holder->AddChild(box, 0, boxTag);

    engine::Ref<engine::Label> alert = MakeLabel(Text(alertKey, "Name"), 15);
    alert->SetTextColor(kAlertColour);
    alert->SetPosition(
        x, boxY - box->ContentSize().height / 2 - kGap - alert->ContentSize().height / 2);
    holder->AddChild(alert);
}

void Main::ShowNameScreen() {
    PlaySound("BtnTouch.mp3");
    GameHelper::getInstance()->GetUserIdFromOS();
    RemoveChildByTag(kTagOkMenu);
    storyBg_->RemoveChildByTag(kTagStoryText);
    // The cover only framed the scrolling story; it would hide the name screen's top.
    storyBg_->RemoveChildByTag(kTagStoryCover);
    storyBg_->RemoveChildByTag(kTagNameScreen);

    engine::Ref<engine::Node> holder = engine::Node::Create();
    storyBg_->AddChild(holder, 10, kTagNameScreen);
    AddTextBlock(holder.get(), 624, "name_desc", kTagNameBox, "enter_guide", "name_alert");
    AddTextBlock(holder.get(), 527, "support_desc", kTagSupportBox, "not_guide", "support_alert");

    AddOkMenu(&Main::EnterName);
    QuillCommon::getInstance()->LogEvent("EnterName", "0");
}

void Main::EditBoxEditingDidEnd(engine::EditBox* box) {
    GameHelperData* settings = Settings();
    if (settings == nullptr || box == nullptr) {
        return;
    }
    // The typed text reaches the settings here, when editing ends, and EnterName works from the
    // settings alone. Cleaning it at this point means the blank test and the server see the same
    // name.
    const std::string name = CleanTypedName(box->Text());
    if (box->Tag() == kTagNameBox) {
        settings->strUserName = name;
    } else if (box->Tag() == kTagSupportBox) {
        settings->strSupportName = name;
    }
}

void Main::EnterName() {
    GameHelperData* settings = Settings();
    if (settings == nullptr || nameCheckPending_ || leaving_) {
        return;
    }
    // OK while the keyboard is still open takes what was typed, as the return key would.
    if (engine::EditBox* focused = engine::EditBox::Focused()) {
        if (focused->Delegate() == this) {
            focused->EndEditing(true);
        }
    }
    GameHelper* helper = GameHelper::getInstance();
    const std::string& name = settings->strUserName;
    if (name.find_first_not_of(' ') == std::string::npos) {
        // Blanks alone are no name either (digits and punctuation typed alone become blanks).
        PlaySound("popup.mp3");
        helper->NotifyPopup(this, Text("noname", "noname!"), false);
        return;
    }
    // The limit counts bytes, and a name of exactly kMaxNameBytes is refused too. A Korean letter
    // takes three bytes in UTF-8, so such a name reaches the limit with a third of the letters.
    if (name.size() >= static_cast<size_t>(kMaxNameBytes)) {
        helper->NotifyPopup(this, Text("name_over", "noname!"), false);
        return;
    }
    // An id of "1" starts the sign-in again, but the name check below is sent without waiting for
    // it.
    if (helper->GetUserIdFromOS() == "1") {
        helper->GoogleLogIn(this);
    } else {
        PlaySound("BtnTouch.mp3");
    }
    // Set before sending, so even a reply delivered during the call is accepted. Until the reply
    // comes, further presses of OK return at the top.
    nameCheckPending_ = true;
    SendNameCheck(settings->strUserName, settings->strSupportName);
}

// Settles the name from a reply whose first field is about the name and whose other fields are
// about the supporter. A "no" in either place shows a notice and leaves nNameDone false, so the
// player can edit and press OK again. Any other reply, even one ReplyFields refuses, accepts the
// name and opens the race screen.
void Main::GetResultChkName(const std::string& body) {
    GameHelperData* settings = Settings();
    // Only the reply to the check this screen sent: a stray or repeated reply neither pays a
    // supporter gift twice nor skips the name screen.
    if (settings == nullptr || !nameCheckPending_ || settings->nNameDone) {
        return;
    }
    nameCheckPending_ = false;
    GameHelper* helper = GameHelper::getInstance();
    std::vector<std::string> fields;
    if (ReplyFields(body, fields)) {
        if (fields[0] == "no") {
            helper->NotifyPopup(this, Text("name_exit", "noname!"), false);
            return;
        }
        const bool selfSupport = settings->strUserName == settings->strSupportName;
        for (size_t i = 1; i < fields.size(); ++i) {
            const std::string& field = fields[i];
            if (field == "no") {
                helper->NotifyPopup(this, Text("support_not", "noname!"), false);
                return;
            }
            if (field == "not") {
                continue;
            }
            if (field == "max") {
                // A "max" still pays the player but carries no supporter's id, so no gift is sent.
                // Naming oneself pays nothing.
                if (!selfSupport) {
                    helper->NotifyPopup(this, Text("support_max", "support_max"), false);
                    Purse::Add(MONEY_GEM, kSupporterGems);
                }
                continue;
            }
            // Any other word is taken as the supporter's id. With "ok|user7" the player gets 10
            // gems and user7 is sent the "10gem" item, unless user7 is the player's own id.
            if (!selfSupport && field != OwnId(*settings)) {
                Purse::Add(MONEY_GEM, kSupporterGems);
                helper->NotifyPopup(this, Text("support_done", "noname!"), false);
                SendSupporterGift(field);
                QuillCommon::getInstance()->LogEvent("SuccessSupportName", "0");
            }
        }
    } else {
        engine::Log("CHK_NAME: no reply of the name page; the name is taken as it is");
    }
    // Set before the save, so a game closed on the race screen comes back to it through PlayGame.
    // It also makes a later reply stop at the top of this method.
    settings->nNameDone = true;
    Saved();
    ShowCateScreen();
}

void Main::ShowCateScreen() {
    // The background is missing when PlayGame comes straight here for a player with a name but no
    // race. ShowIntro has not run then, so the title pictures are still up and have to go as well.
    if (storyBg_ == nullptr) {
        engine::Ref<engine::Sprite> story = FullScreenPicture("story_bg1.png");
        AddChild(story, 0, kTagStoryBackground);
        storyBg_ = story.get();
        if (titleBg1_ != nullptr) {
            RemoveChild(titleBg1_);
            RemoveChild(titleBg2_);
            titleBg1_ = titleBg2_ = nullptr;
        }
    }
    storyBg_->RemoveChildByTag(kTagStoryText);
    storyBg_->RemoveChildByTag(kTagStoryCover);
    storyBg_->RemoveChildByTag(kTagNameScreen);
    // SelectCate calls this method again after each choice; without this removal the old row and
    // panel would stay under the new ones.
    storyBg_->RemoveChildByTag(kTagCateScreen);

    const GameHelperData* settings = Settings();
    const int chosen = settings != nullptr ? settings->nChrType : RACE_HUMAN;
    engine::Ref<engine::Node> holder = engine::Node::Create();
    storyBg_->AddChild(holder, 10, kTagCateScreen);

    engine::Ref<engine::Label> title = MakeLabel(Text("race_select", "Select Race"), 24);
    title->SetPosition(ScreenWidth() / 2, 632);
    holder->AddChild(title);

    struct Race {
        int race;
        const char* nameKey;
        const char* nameFallback;
        const char* descKey;
    };
    constexpr Race kRaces[] = {{RACE_HUMAN, "human", "Human", "human_desc"},
                               {RACE_ELF, "elf", "Elf", "elf_desc"},
                               {RACE_DEMON, "demon", "Demon", "demon_desc"}};
    engine::Ref<engine::Menu> buttons = engine::Menu::Create();
    holder->AddChild(buttons);
    for (const Race& race : kRaces) {
        const std::string plain = "RACE_" + std::to_string(race.race) + ".png";
        const engine::Vec2 at{RaceX(race.race), kRaceRowY};
        float pictureHeight = 0;
        // The chosen race is a plain sprite, so it cannot be pressed again; the others are
        // buttons. Both carry the race number as their tag, and the headless player finds the
        // button to tap by it.
        if (race.race == chosen) {
            engine::Ref<engine::Sprite> picture = QuillCommon::GetSprite(plain);
            picture->SetPosition(at);
            pictureHeight = picture->ContentSize().height;
            holder->AddChild(picture, 0, race.race);
        } else {
            // The callback runs long after the loop has ended, so it keeps its own copy of the
            // number.
            const int number = race.race;
            auto button = engine::MenuItemImage::Create(
                "RACE_" + std::to_string(number) + "-1.png", plain,
                [this, number](engine::MenuItem*) { SelectCate(number); });
            button->SetPosition(at);
            button->SetTag(number);
            pictureHeight = button->ContentSize().height;
            buttons->AddItem(button);
        }
        engine::Ref<engine::Label> name = MakeLabel(Text(race.nameKey, race.nameFallback), 17);
        // The name above its picture: the description panel starts right below the row.
        name->SetPosition(at.x, at.y + pictureHeight / 2 + 14);
        holder->AddChild(name);
    }

    engine::Ref<engine::Sprite> panel = QuillCommon::GetSprite("Racetab.png");
    // Its top edge at y 265, under the pictures, so that neither hides the other.
    panel->SetAnchorPoint({0.5f, 1.0f});
    panel->SetPosition(ScreenWidth() / 2, kRacePanelTop);
    holder->AddChild(panel);
    const engine::Size panelSize = panel->ContentSize();
    // The table is read at the race number less one, so its rows must stay in the order of the
    // numbers. A stored value out of range shows the first row's text, and then all three races
    // are buttons.
    const Race& picked = kRaces[(chosen >= RACE_HUMAN && chosen <= RACE_DEMON) ? chosen - 1 : 0];
    QuillCommon* common = QuillCommon::getInstance();
    const float textWidth = panelSize.width > 20 ? panelSize.width - 20 : 330;
    engine::Ref<engine::Label> desc = engine::Label::Create(
        Text(picked.descKey, picked.nameFallback), common->GetFont(), common->GetFontSize(14),
        {textWidth, 0}, engine::TextHAlign::Center, engine::TextVAlign::Top);
    desc->SetPosition(panelSize.width / 2, panelSize.height * 0.62f);
    panel->AddChild(desc);
    engine::Ref<engine::Label> relation = engine::Label::Create(
        Text("relation", "relation"), common->GetFont(), common->GetFontSize(12), {textWidth, 0},
        engine::TextHAlign::Center, engine::TextVAlign::Top);
    relation->SetPosition(panelSize.width / 2, panelSize.height * 0.22f);
    panel->AddChild(relation);

    AddOkMenu(&Main::EnterCate);
}

void Main::SelectCate(int race) {
    PlaySound("BtnTouch.mp3");
    GameHelperData* settings = Settings();
    GameLogicData* stage = GameLogicManager::getInstance()->GetData();
    if (settings == nullptr || race < RACE_HUMAN || race > RACE_DEMON) {
        return;
    }
    settings->nChrType = race;
    // The first enemies are of the race this one is strong against.
    if (stage != nullptr) {
        // Goes round the three races: 1 gives 2, 2 gives 3 and 3 gives 1.
        stage->nNowEnemyRace = race % 3 + 1;
    }
    ShowCateScreen();
}

void Main::EnterCate() {
    GameHelperData* settings = Settings();
    if (settings == nullptr || leaving_) {
        return;
    }
    // With this flag set, PlayGame below takes the branch to the play scene. The save comes first,
    // so the finished way in is recorded before the scene changes.
    settings->nCateDone = true;
    settings->bBR1 = true;
    QuillCommon::getInstance()->LogEvent("StartFirstGame", "0");
    Saved();
    PlayGame();
}

// One press closes one thing, in a fixed order: a toast, then a popup, then the quit question.
// Only with none of them showing does it open the pause popup. The headless player relies on the
// popup case to close a notice about a refused name.
void Main::OnBackKey() {
    GameHelper* helper = GameHelper::getInstance();
    if (GameHelper::CheckTagShowing(this, POPUP_TAG_TOAST)) {
        helper->ToastClose();
    } else if (GameHelper::CheckTagShowing(this, POPUP_TAG_POPUP)) {
        helper->ClosePopup();
    } else if (GameHelper::CheckTagShowing(this, POPUP_TAG_QUIT)) {
        RemoveChildByTag(POPUP_TAG_QUIT);
        helper->PauseRight();
    } else {
        helper->PausePopup(this, true);
    }
}

void Main::GetDataFromServerF() {
    ServerHelper::getInstance()->GetDataFromLumen(true);
}

void Main::SendNameCheck(const std::string& name, const std::string& supportName) {
    ServerHelper::getInstance()->CheckName(name, supportName);
}

void Main::SendSupporterGift(const std::string& supporterId) {
    const GameHelperData* settings = Settings();
    if (settings == nullptr) {
        return;
    }
    const std::string& name = settings->strUserName;
    ServerHelper::getInstance()->SendItemToLumen(
        name, supporterId, QuillCommon::FormatOne(Text("support_reward", "support_reward"), name),
        "10gem");
}

void Main::Saved() {
    // The race choice changes the stage data as well as the settings, so saving the settings alone
    // would not be enough.
    Ports::App().Get().SaveDataAll();
}
