/*
 * Draws the options board and the language list on the play layer and carries out what their
 * buttons do. ShowOption and GoLanguage check their guards, then OpenPopup draws the board and
 * schedules the pause. Closing a board, or leaving it for another dialog, goes through
 * ResumeAndClear, which resets the shared GameHelper flags; this has to come first, because a set
 * bPopupOpen blocks the next popup. The two toggles redraw the whole board, so couponCode_ carries
 * the typed text from one input box to the next.
 */
#include "scene/OptionsPopup.h"

#include <cmath>
#include <utility>
#include <vector>

#include "common/QuillCommon.h"
#include "common/Settings.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "net/ServerHelper.h"
#include "scene/GameSupport.h"
#include "services/AdManager.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"

namespace {

using game_scene::kBoardInk;

constexpr int kPopupZOrder = 9000;
constexpr int kCouponZOrder = 10;
// SchedulePause and CancelPendingPause must name the same key, or the pause of a closed popup
// could not be dropped.
constexpr const char* kPauseKey = "options_pause";
constexpr float kPauseDelay = 0.1f;
// One draw in 1..1000 of at most this arms the full-screen ad shown when the options close.
constexpr int kFullAdChance = 300;
constexpr engine::Color3 kOkColour{234, 250, 7};
constexpr float kBoardY = 212;
constexpr float kTitleY = 301;
constexpr float kCloseY = 293;
constexpr float kCloseInset = 14;
constexpr float kOkFoot = 8;  // the OK button stands on the board, this far above its edge

// The six languages of the list, in their own scripts, by LAN_TYPE order.
struct LanguageChoice {
    LAN_TYPE type;
    const char* name;
};
// GoLanguageReal places the buttons in this order and starts a new row after an even LAN_TYPE, so
// odd and even types must alternate, odd first.
constexpr LanguageChoice kLanguages[] = {
    {LAN_KO, "한국어"},      {LAN_EN, "English"},     {LAN_JA, "日本語"},
    {LAN_ZH_CN, "中国简体"}, {LAN_ZH_TW, "中國繁體"}, {LAN_TR, "Turkish"},
};

QuillCommon* Common() {
    return QuillCommon::getInstance();
}

std::string Text(const std::string& key, const std::string& fallback) {
    return Common()->GetTextOrFallback(key, fallback);
}

float FontSize(float size) {
    return Common()->GetFontSize(size);
}

GameHelper* Helper() {
    return GameHelper::getInstance();
}

float ScreenCentreX() {
    return engine::Director::getInstance()->VisibleSize().width / 2;
}

// The ink of texts written on the parchment board.

engine::Ref<engine::Label> AddLabel(engine::Node* on, const std::string& text, float size,
                                    engine::Vec2 at, const std::string& font = {}) {
    engine::Ref<engine::Label> label =
        engine::Label::Create(text, font.empty() ? Common()->GetFont() : font, size);
    // Board ink is only the default: labels on a button or on the dark slot get their own colour
    // afterwards.
    label->SetTextColor(kBoardInk);
    label->SetPosition(at);
    on->AddChild(label);
    return label;
}

// A button whose press runs `action`, with an optional caption centred on it.
engine::Ref<engine::MenuItemImage> MakeButton(const std::string& normal, const std::string& pressed,
                                              std::function<void()> action,
                                              const std::string& caption = {},
                                              float captionSize = 14,
                                              engine::Color3 colour = engine::kWhite,
                                              const std::string& font = {}) {
    // The wrapper drops the menu item argument, so an action needs no parameter, and it owns
    // `action` for as long as the callback exists.
    engine::Ref<engine::MenuItemImage> item = engine::MenuItemImage::Create(
        normal, pressed, [action = std::move(action)](engine::MenuItem*) { action(); });
    // Without a caption the button is a bare picture, to which the caller can add its own
    // children, as the social button does.
    if (!caption.empty()) {
        const engine::Size size = item->ContentSize();
        engine::Ref<engine::Label> label = AddLabel(item.get(), caption, FontSize(captionSize),
                                                    {size.width / 2, size.height / 2}, font);
        label->SetTextColor(colour);
        // The caption gets 4 points of margin on each side: a button 100 wide leaves it 92.
        QuillCommon::AutoChangeSizeForLabel(label.get(), size.width - 8);
    }
    return item;
}

// A popup board "popup_2.png" on a backdrop: the title, the close button and the OK button.
engine::Ref<engine::Sprite> MakeBoard(engine::Node* backdrop, const std::string& title,
                                      engine::Menu* menu, std::function<void()> close) {
    // The board is hung on the backdrop here, but `menu` is only filled: the caller adds its own
    // items and must then put the menu on the board.
    engine::Ref<engine::Sprite> board = engine::Sprite::Create("popup_2.png");
    board->SetPosition(ScreenCentreX(), kBoardY);
    // OptionsBoard and LanguageBoard look the board up under its backdrop by this tag.
    board->SetTag(POPUP_TAG_POPUP);
    backdrop->AddChild(board);
    const engine::Size size = board->ContentSize();
    AddLabel(board.get(), title, FontSize(16), {size.width / 2, kTitleY});

    // `close` is copied into both buttons, so exit and OK leave the popup in the same way.
    engine::Ref<engine::MenuItemImage> exit = MakeButton("exit.png", "exit_t.png", close);
    exit->SetTag(OptionsPopup::kTagClose);
    // The position is the button's centre, hence the half width: on a board 300 wide, an exit
    // button 30 wide goes to 300 - 14 - 15 = 271.
    exit->SetPosition(size.width - kCloseInset - exit->ContentSize().width / 2, kCloseY);
    menu->AddItem(exit);

    engine::Ref<engine::MenuItemImage> ok =
        MakeButton("button4_off.png", "button4_off_t.png", close, Text("ok", "OK"), 14, kOkColour);
    ok->SetTag(OptionsPopup::kTagOk);
    ok->SetPosition(size.width / 2, kOkFoot + ok->ContentSize().height / 2);
    menu->AddItem(ok);
    return board;
}

// Centres `items` (centre-anchored) on one row of a board of `width`, `gaps[i]` between item i
// and item i + 1. The left edge is rounded toward zero, as the pairs of the common popups are.
void CentreRow(const std::vector<engine::Node*>& items, const std::vector<float>& gaps, float width,
               float y) {
    // Two items 100 wide with a gap of 35 on a width of 300 make a total of 235; x starts at
    // trunc(32.5) = 32 and the centres land at 82 and 217.
    float total = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // A gap counts only if another item follows, so a spare gap does no harm: a single item
        // 100 wide on 300 starts at x 100 whatever `gaps` holds.
        total +=
            items[i]->ContentSize().width + (i < gaps.size() && i + 1 < items.size() ? gaps[i] : 0);
    }
    float x = std::trunc((width - total) / 2);
    for (size_t i = 0; i < items.size(); ++i) {
        const float w = items[i]->ContentSize().width;
        items[i]->SetPosition(x + w / 2, y);
        x += w + (i < gaps.size() ? gaps[i] : 0);
    }
}

}  // namespace

OptionsPopup::OptionsPopup(engine::Node* layer, std::function<void()> hideDeck)
    : layer_(layer), hideDeck_(std::move(hideDeck)) {}

// The box hangs on the layer, which outlives this object, so it must forget its delegate here or
// it could call back into a destroyed popup.
OptionsPopup::~OptionsPopup() {
    if (couponBox_) {
        couponBox_->SetDelegate(nullptr);
    }
}

// The match is exact and case-sensitive: "zh-CN" gives LAN_ZH_CN, while a plain "zh" or an empty
// code falls through to English.
LAN_TYPE OptionsPopup::LanguageType(const std::string& code) {
    if (code == "ko") {
        return LAN_KO;
    }
    if (code == "tr") {
        return LAN_TR;
    }
    if (code == "ja") {
        return LAN_JA;
    }
    if (code == "zh-CN") {
        return LAN_ZH_CN;
    }
    if (code == "zh-TW") {
        return LAN_ZH_TW;
    }
    return LAN_EN;
}

// Shared guard of ShowOption, GoLanguage and ShowRank: none of them opens anything in battle mode.
bool OptionsPopup::PlayIsSuspended() const {
    return GameLogicManager::getInstance()->battleMode;
}

// Looks for the tagged backdrop and not at bPopupOpen, so it stays true after CloseOption, which
// clears the flag but leaves the board up.
bool OptionsPopup::IsShowing() const {
    return GameHelper::CheckTagShowing(layer_, POPUP_TAG_OPTIONS);
}

bool OptionsPopup::IsLanguageShowing() const {
    return LanguageBoard() != nullptr;
}

engine::Node* OptionsPopup::OptionsBoard() const {
    engine::Node* backdrop = layer_ != nullptr ? layer_->GetChildByTag(POPUP_TAG_OPTIONS) : nullptr;
    return backdrop != nullptr ? backdrop->GetChildByTag(POPUP_TAG_POPUP) : nullptr;
}

// Checks each tag-6 child of the layer until one has a board inside. The options board is not
// found here, since its backdrop carries POPUP_TAG_OPTIONS.
engine::Node* OptionsPopup::LanguageBoard() const {
    if (layer_ == nullptr) {
        return nullptr;
    }
    // The language list is the tag-6 backdrop holding a tag-6 board; the common popups' boards
    // are untagged.
    for (engine::Node* backdrop : layer_->GetChildrenByTag(POPUP_TAG_POPUP)) {
        if (engine::Node* board = backdrop->GetChildByTag(POPUP_TAG_POPUP)) {
            return board;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- opening and closing

void OptionsPopup::OpenPopup(void (OptionsPopup::*draw)()) {
    // An empty std::function throws when called, so a popup built without a deck callback skips
    // this step.
    if (hideDeck_) {
        hideDeck_();
    }
    Common()->PlayEffect("popup.mp3");
    Helper()->bPopupOpen = true;
    (this->*draw)();
    SchedulePause();
}

// The callback runs after the delay and looks at the state of that moment, not of the moment it
// was scheduled: the flag must still be set and one of the two boards must still be on the layer.
void OptionsPopup::SchedulePause() {
    if (layer_ == nullptr) {
        return;
    }
    layer_->ScheduleOnce(kPauseKey, kPauseDelay, [this](float) {
        // Only a popup that is still up stops the game.
        if (Helper()->bPopupOpen && (IsShowing() || IsLanguageShowing())) {
            engine::Director::getInstance()->Pause();
        }
    });
}

void OptionsPopup::CancelPendingPause() {
    if (layer_ != nullptr) {
        layer_->Unschedule(kPauseKey);
    }
}

void OptionsPopup::ResumeAndClear() {
    // Dropped before the engine resumes, so that a pause still waiting from the opening cannot
    // stop the game again afterwards.
    CancelPendingPause();
    engine::Director::getInstance()->Resume();
    if (layer_ != nullptr) {
        // This takes the language list away, as its backdrop has tag 6. The options backdrop has
        // another tag and stays; CloseOptionR removes it itself.
        layer_->RemoveChildrenByTag(POPUP_TAG_POPUP);
        layer_->RemoveChildrenByTag(POPUP_TAG_EXTRA);
    }
    GameHelper* helper = Helper();
    helper->bGamePopupOpen = false;
    helper->bPopupOpen = false;
}

void OptionsPopup::ShowOption() {
    if (layer_ == nullptr || PlayIsSuspended()) {
        return;
    }
    GameHelper* helper = Helper();
    // Runs before the bPopupOpen check, so a toast is closed even when another popup then keeps
    // the options from opening.
    helper->ToastClose();
    if (helper->bPopupOpen) {
        return;
    }
    helper->GetUserIdFromOS();
    std::unique_ptr<engine::RandomBits> fresh = engine::FreshRandom();
    // Draws 1 to 300 out of 1000 succeed, so about 3 openings in 10 arm the ad.
    if (engine::UniformInt(*fresh, 1, 1000) <= kFullAdChance) {
        // Shown when the options close (CloseOptionR).
        AdManager* ads = AdManager::getInstance();
        ads->SetFullAdForGame(true);
        ads->RefreshFullAd();
    }
    // Must come before the drawing, which copies couponCode_ into the new input box. The toggles
    // redraw through ShowOptionReal directly and so keep the code.
    couponCode_.clear();
    OpenPopup(&OptionsPopup::ShowOptionReal);
}

// Builds the board from the current settings and replaces the one on the layer. It serves both the
// first opening and the redraw after a toggle, so it touches neither the popup flags nor the
// pause.
void OptionsPopup::ShowOptionReal() {
    if (layer_ == nullptr) {
        return;
    }
    if (couponBox_) {
        // The box of the board being replaced keeps no pointer back here.
        couponBox_->SetDelegate(nullptr);
        couponBox_.reset();
    }
    layer_->RemoveChildrenByTag(POPUP_TAG_OPTIONS);
    GameHelperData* settings = Helper()->GetData();
    if (settings == nullptr) {
        return;
    }

    engine::Ref<engine::Sprite> backdrop = GameHelper::MakeBackdrop();
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::Sprite> board =
        MakeBoard(backdrop.get(), Text("option", "option"), menu.get(), [this] { CloseOptionR(); });
    const float width = board->ContentSize().width;

    // The player's id.
    engine::Ref<engine::Sprite> slot = engine::Sprite::Create("Achievements_slot.png");
    slot->SetPosition(width / 2, 253);
    board->AddChild(slot);
    // The id shown depends on bIdFix: strUserId once it is set, strTempUserId until then.
    engine::Ref<engine::Label> id =
        AddLabel(slot.get(), settings->bIdFix ? settings->strUserId : settings->strTempUserId,
                 FontSize(14), {slot->ContentSize().width / 2, slot->ContentSize().height / 2});
    id->SetTextColor(engine::kWhite);  // on the dark slot
    id->SetTag(kTagUserId);

    // Effects and music: label, toggle, label, toggle.
    auto toggle = [&](bool on, int tag, std::function<void()> action) {
        engine::Ref<engine::MenuItemImage> item =
            on ? MakeButton("button4_on.png", "button4_off.png", std::move(action), "ON")
               : MakeButton("button4_off.png", "button4_on.png", std::move(action), "OFF");
        item->SetTag(tag);
        menu->AddItem(item);
        return item;
    };
    engine::Ref<engine::Label> effectLabel =
        AddLabel(board.get(), Text("effect", "effect"), FontSize(16), {0, 218});
    engine::Ref<engine::MenuItemImage> effectToggle =
        toggle(settings->bEffect, kTagEffectToggle, [this] { EffectOnOff(); });
    engine::Ref<engine::Label> soundLabel =
        AddLabel(board.get(), Text("sound", "sound"), FontSize(16), {0, 218});
    engine::Ref<engine::MenuItemImage> soundToggle =
        toggle(settings->bSound, kTagSoundToggle, [this] { SoundOnOff(); });
    // CentreRow gives the whole row one y, so 0 is a placeholder. The heights are set just below,
    // with the toggles 5 points lower than the labels.
    CentreRow({effectLabel.get(), effectToggle.get(), soundLabel.get(), soundToggle.get()},
              {14, 17, 14}, width, 0);
    effectLabel->SetPositionY(218);
    soundLabel->SetPositionY(218);
    effectToggle->SetPositionY(213);
    soundToggle->SetPositionY(213);

    // The social page and the language list; no social page for simplified Chinese.
    std::vector<engine::Node*> pair;
    if (Helper()->GetLanguage() != "zh-CN") {
        engine::Ref<engine::MenuItemImage> social =
            MakeButton("button3_off.png", "button3_off_t.png", [this] { GoFacebook(); });
        social->SetTag(kTagSocial);
        const engine::Size size = social->ContentSize();
        engine::Ref<engine::Sprite> icon = engine::Sprite::Create("fb.png");
        engine::Ref<engine::Label> caption =
            engine::Label::Create(Text("of_fb", "FaceBook"), Common()->GetFont(), FontSize(14));
        social->AddChild(icon);
        social->AddChild(caption);
        // Icon and caption are centred as one group across the button, 6 points apart, which the
        // single centred caption of MakeButton cannot do.
        CentreRow({icon.get(), caption.get()}, {6}, size.width, size.height / 2);
        menu->AddItem(social);
        pair.push_back(social.get());
    }
    engine::Ref<engine::MenuItemImage> language = MakeButton(
        "button3_off.png", "button3_off_t.png", [this] { GoLanguage(); }, "LANGUAGE");
    language->SetTag(kTagLanguage);
    menu->AddItem(language);
    pair.push_back(language.get());
    CentreRow(pair, {35}, width, 157);

    // Backup and restore.
    engine::Ref<engine::MenuItemImage> save = MakeButton(
        "button3_off.png", "button3_off_t.png", [this] { GoDataSave(); },
        Text("save_cloud", "save_cloud"));
    save->SetTag(kTagSave);
    engine::Ref<engine::MenuItemImage> load = MakeButton(
        "button3_off.png", "button3_off_t.png", [this] { GoDataLoad(); },
        Text("load_cloud", "load_cloud"));
    load->SetTag(kTagLoad);
    menu->AddItem(save);
    menu->AddItem(load);
    // 5 points above the row's place in the layout: our buttons are 36 points tall, and at 103
    // they would cover the top of the play time under them.
    CentreRow({save.get(), load.get()}, {35}, width, 108);

    // Play time.
    const CoolTimeData* clock = CoolTimeManager::getInstance()->GetData();
    // Without cool-time data the play time is shown as zero.
    const int played = clock != nullptr ? clock->nPlayTime : 0;
    engine::Ref<engine::Label> playTime = AddLabel(
        board.get(), Text("play_time", "play_time ") + ": " + QuillCommon::GetTimeStr(played),
        FontSize(14), {width / 2, 82});
    playTime->SetTag(kTagPlayTime);

    // The coupon box and its check button.
    couponBox_ = engine::EditBox::Create({191, 26.5f}, "coupon_slot.png");
    // With the anchor at the bottom left, the box covers x 17 to 208, which leaves 11 points
    // before the check button at 219.
    couponBox_->SetAnchorPoint({0, 0});
    couponBox_->SetPosition(17, 49);
    couponBox_->SetFont(Common()->GetFont(), FontSize(12));
    couponBox_->SetFontColor(kBoardInk);
    couponBox_->SetMaxLength(20);
    couponBox_->SetTextHorizontalAlignment(engine::TextHAlign::Center);
    couponBox_->SetPlaceholder(Text("coupon_g", "ENTER CODE"));
    couponBox_->SetPlaceholderFont(Common()->GetFont(), FontSize(12));
    couponBox_->SetInputMode(engine::EditBox::InputMode::SingleLine);
    couponBox_->SetReturnType(engine::EditBox::ReturnType::Done);
    couponBox_->SetDelegate(this);
    // Puts back the code kept from the previous box, so flipping a toggle does not lose it.
    couponBox_->SetText(couponCode_);
    couponBox_->SetTag(kTagCouponBox);
    board->AddChild(couponBox_, kCouponZOrder);
    engine::Ref<engine::MenuItemImage> check = MakeButton(
        "button4_on.png", "button4_off.png", [this] { CheckCoupon(); },
        Text("coupon_enter", "Check"));
    check->SetTag(kTagCouponCheck);
    check->SetAnchorPoint({0, 0});
    check->SetPosition(219, 47);
    menu->AddItem(check);

    board->AddChild(menu);
    layer_->AddChild(backdrop, kPopupZOrder, POPUP_TAG_OPTIONS);
}

void OptionsPopup::SoundOnOff() {
    GameHelperData* settings = Helper()->GetData();
    if (settings == nullptr) {
        return;
    }
    // The setting is flipped before the redraw, because ShowOptionReal reads it to choose between
    // the ON and OFF buttons.
    settings->bSound = !settings->bSound;
    if (settings->bSound) {
        Common()->SoundResume();
    } else {
        Common()->SoundPause();
    }
    Common()->PlayEffect("BtnTouch.mp3");
    ShowOptionReal();
}

void OptionsPopup::EffectOnOff() {
    GameHelperData* settings = Helper()->GetData();
    if (settings == nullptr) {
        return;
    }
    settings->bEffect = !settings->bEffect;
    if (settings->bEffect) {
        Common()->EffectResume();
    } else {
        Common()->EffectPause();
    }
    // Effects honour the new setting: heard only when they were just turned on.
    Common()->PlayEffect("BtnTouch.mp3");
    ShowOptionReal();
}

void OptionsPopup::GoFacebook() {
    Common()->PlayEffect("BtnTouch.mp3");
    const std::string page = Settings::getInstance().Get("social_page_link");
    // With no page configured the press only makes its sound, and the options stay open.
    if (!page.empty()) {
        Common()->OpenURL(page);
    }
}

// Used when another dialog follows: the game resumes and the flags are cleared, but unlike
// CloseOptionR it keeps the board and the input box.
void OptionsPopup::CloseOption() {
    Common()->PlayEffect("BtnTouch.mp3");
    // The options board stays on screen under the dialog that follows.
    ResumeAndClear();
}

// The full way out, run by the exit and OK buttons. The input box is released before its board is
// removed, and the ad comes last, once the engine runs again.
void OptionsPopup::CloseOptionR() {
    Common()->PlayEffect("BtnTouch.mp3");
    if (couponBox_) {
        couponBox_->SetDelegate(nullptr);
        couponBox_.reset();
    }
    if (layer_ != nullptr) {
        layer_->RemoveChildrenByTag(POPUP_TAG_OPTIONS);
    }
    ResumeAndClear();
    AdManager* ads = AdManager::getInstance();
    ads->ShowFullAdForAfterGame();
    // Clears the mark that ShowOption may have set, so one draw does not carry over to the next
    // closing.
    ads->SetFullAdForGame(false);
}

void OptionsPopup::GoDataSave() {
    CloseOption();
    Helper()->SaveDataByLumen();
}

void OptionsPopup::GoDataLoad() {
    CloseOption();
    Helper()->LoadDataByLumen();
}

void OptionsPopup::CheckCoupon() {
    if (couponBox_) {
        // A box still being typed in counts with what it shows.
        couponCode_ = couponBox_->Text();
    }
    // An empty code leaves everything as it is: the options stay open and no request is sent.
    if (couponCode_.empty()) {
        return;
    }
    CloseOption();
    ServerHelper::getInstance()->ConfirmCouponFromLumen(couponCode_);
}

// Keeps the text outside the box, because a redraw throws the box away and fills a new one from
// couponCode_.
void OptionsPopup::EditBoxEditingDidEnd(engine::EditBox* box) {
    if (box != nullptr) {
        couponCode_ = box->Text();
    }
}

// ---------------------------------------------------------------- the language list

void OptionsPopup::GoLanguage() {
    // Comes before the guard: it clears bPopupOpen, which the options themselves had set and which
    // would otherwise stop the list from opening.
    CloseOption();
    if (layer_ == nullptr || PlayIsSuspended() || Helper()->bPopupOpen) {
        return;
    }
    OpenPopup(&OptionsPopup::GoLanguageReal);
}

void OptionsPopup::GoLanguageReal() {
    if (layer_ == nullptr) {
        return;
    }
    layer_->RemoveChildrenByTag(POPUP_TAG_POPUP);
    engine::Ref<engine::Sprite> backdrop = GameHelper::MakeBackdrop();
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    engine::Ref<engine::Sprite> board =
        MakeBoard(backdrop.get(), "Language", menu.get(), [this] { CloseLanguage(); });

    // Goes through LanguageType, so an unlisted language code marks English as the one in use.
    const LAN_TYPE inUse = LanguageType(Helper()->GetLanguage());
    const std::string font = Common()->GetSystemFont();
    float y = 226;
    for (const LanguageChoice& choice : kLanguages) {
        const bool current = choice.type == inUse;
        const LAN_TYPE type = choice.type;
        engine::Ref<engine::MenuItemImage> item = MakeButton(
            current ? "button3_on.png" : "button3_off.png",
            current ? "button3_off.png" : "button3_on.png", [this, type] { ChangeLanguage(type); },
            choice.name, 14, engine::kWhite, font);
        // The LAN_TYPE value doubles as the button's tag.
        item->SetTag(choice.type);
        item->SetAnchorPoint({0, 0});
        // Odd types go to the left column, even ones to the right, and y drops after the right
        // one. With buttons 36 tall the rows stand at 226, 171.5 and 117.
        const bool odd = choice.type % 2 == 1;
        item->SetPosition(odd ? 39 : 160, y);
        if (!odd) {
            y -= item->ContentSize().height + 18.5f;
        }
        menu->AddItem(item);
    }
    board->AddChild(menu);
    layer_->AddChild(backdrop, kPopupZOrder, POPUP_TAG_POPUP);
}

// The list is cleared and the engine resumed before the restart is asked for. The language already
// in use is not filtered out here.
void OptionsPopup::ChangeLanguage(LAN_TYPE type) {
    Common()->PlayEffect("BtnTouch.mp3");
    ResumeAndClear();
    Helper()->ChangeLanguageAndReboot(type);
}

// Clearing first removes the list and resets bPopupOpen, without which ShowOption would return
// early. The options then open afresh, with an emptied coupon code and a new ad draw.
void OptionsPopup::CloseLanguage() {
    ResumeAndClear();
    ShowOption();
}

// ---------------------------------------------------------------- ranking

void OptionsPopup::ShowRank() {
    if (PlayIsSuspended() || Helper()->bPopupOpen) {
        return;
    }
    Common()->PlayEffect("BtnTouch.mp3");
    Helper()->ShowLeaderboard();
}
