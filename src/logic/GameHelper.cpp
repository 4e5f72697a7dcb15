/*
 * Builds the popups and toasts, passes sign-in and score requests to the host, and keeps identity
 * and daily bookkeeping in a saved record. Popups share one gate: bPopupOpen refuses a second one,
 * and popupParent remembers where the open one hangs. Opening may pause the engine, so each
 * closing method here resumes it, removes the tagged nodes and clears the flag. Screens, ads and
 * the server are reached through Ports, and host methods through HostCall, whose fallback covers a
 * host that lacks them.
 */
#include "logic/GameHelper.h"
#include "logic/GameCounters.h"

#include <cmath>
#include <string>
#include <utility>

#include "common/QuillCommon.h"
#include "common/Saturating.h"
#include "common/Settings.h"
#include "engine/Actions.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "host/Host.h"
#include "logic/GameLogicManager.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "logic/StatManager.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/StatData.h"

namespace {

// Popups sit above everything a screen draws; the toast above a popup.
constexpr int kPopupZOrder = 9000;
constexpr int kToastZOrder = 9001;
// The tag of the buttons that close a pausing popup.
constexpr int kCloseButtonTag = 1;

constexpr engine::Color3 kButtonTextColour{252, 245, 167};

std::string Text(const std::string& key, const std::string& fallback) {
    return QuillCommon::getInstance()->GetTextOrFallback(key, fallback);
}

void PlayButtonSound() {
    QuillCommon::getInstance()->PlayEffect("BtnTouch.mp3");
}

float ScreenCentreX() {
    return engine::Director::getInstance()->VisibleSize().width / 2;
}
float ScreenCentreY() {
    return engine::Director::getInstance()->VisibleSize().height / 2;
}

// The buttons of a notice or a choice stand on the board, their foot this far above its bottom
// edge; the message box starts above them.
constexpr float kButtonFoot = 8;
constexpr float kMessageBottom = 50;

// Gives the y of the button's centre, so half its height is added to the foot: a button 40 high
// stands at 28.
float ButtonY(const engine::Node& button) {
    return kButtonFoot + button.ContentSize().height / 2;
}

// The message in black, centred both ways in its box, the box above the board's buttons.
void AddMessage(engine::Node* board, const std::string& text) {
    QuillCommon* common = QuillCommon::getInstance();
    engine::Ref<engine::Label> label =
        engine::Label::Create(text, common->GetFont(), common->GetFontSize(14), {221, 107},
                              engine::TextHAlign::Center, engine::TextVAlign::Center);
    label->SetTextColor(engine::kBlack);
    // The anchor is the middle of the bottom edge, so the position sets the foot of the box, which
    // spans y 50 to 157.
    label->SetAnchorPoint({0.5f, 0});
    label->SetPosition(board->ContentSize().width / 2, kMessageBottom);
    board->AddChild(label);
}

// A menu item from a button description, labelled and tagged; its press runs `action`.
engine::Ref<engine::MenuItemImage> MakeButton(const PopupButton& button, const std::string& label,
                                              std::function<void()> action) {
    // The wrapper drops the menu item that the engine passes, so a button's action takes no
    // argument.
    engine::Ref<engine::MenuItemImage> item = engine::MenuItemImage::Create(
        button.normalImage, button.pressedImage,
        [action = std::move(action)](engine::MenuItem*) { action(); });
    // A tag of -1 leaves the item untagged, and an empty label leaves the picture without text.
    if (button.tag != -1) {
        item->SetTag(button.tag);
    }
    if (!label.empty()) {
        QuillCommon* common = QuillCommon::getInstance();
        engine::Ref<engine::Label> text =
            engine::Label::Create(label, common->GetFont(), common->GetFontSize(20));
        text->SetTextColor(kButtonTextColour);
        const engine::Size size = item->ContentSize();
        text->SetPosition(size.width / 2, size.height / 2);
        item->AddChild(text);
    }
    return item;
}

}  // namespace

GameHelper* GameHelper::getInstance() {
    // Allocated once and not deleted, so it can still be used while other static objects are
    // destroyed at exit.
    static GameHelper* instance = new GameHelper();
    return instance;
}

GameHelper::GameHelper() = default;
GameHelper::~GameHelper() = default;

GameHelperData* GameHelper::GetData() {
    return record_.get();
}

// Takes ownership and destroys the previous record, so a pointer obtained from GetData must not be
// kept across this call.
void GameHelper::ReplaceData(std::unique_ptr<GameHelperData> record) {
    record_ = std::move(record);
}

// Resets the session state only. The saved record is not touched, and no popup or toast node is
// removed from its parent.
void GameHelper::ResetTransient() {
    bPopupOpen = false;
    bSignInWait = false;
    popupParent = nullptr;
    bGamePopupOpen = false;
    bShareWait = false;
    bVideoShowing = false;
    bOnline = true;
    bClockAbuse = false;
    // A reset requests the offline check. ReturnAfterAway lowers this flag before it measures, so
    // that only its own absence can raise it again.
    bOfflineRewardCheck = true;
    bOfflineReward = false;
    toastParent_ = nullptr;
}

// ---------------------------------------------------------------- popups

void GameHelper::NotifyPopup(engine::Node* parent, const std::string& text, bool pause,
                             std::optional<PopupButton> button) {
    // While a popup is open a further one is dropped, not queued. ShowChoice applies the same
    // rule.
    if (parent == nullptr || bPopupOpen) {
        return;
    }
    // A toast is drawn above popups and its timing stops when the engine pauses, so it would stay
    // in front of this popup.
    ToastClose();
    popupParent = parent;
    bPopupOpen = true;
    // The flag can be down while an old popup still hangs here, for instance after GoogleLogIn
    // cleared it, so a leftover with this tag goes first.
    parent->RemoveChildrenByTag(POPUP_TAG_POPUP);

    engine::Ref<engine::Sprite> backdrop = MakeBackdrop();
    engine::Ref<engine::Sprite> board = engine::Sprite::Create("popup.png");
    board->SetPosition(ScreenCentreX(), 279.5f);
    backdrop->AddChild(board);
    AddMessage(board, text);

    PopupButton shown;
    if (button) {
        shown = *button;
    } else if (pause) {
        shown.tag = kCloseButtonTag;
    }
    // A caller's button may leave parts out: an empty label becomes the localized "ok", and an
    // empty action closes the popup.
    const std::string label = shown.label.empty() ? Text("ok", "Ok") : shown.label;
    std::function<void()> action = shown.action;
    // An action of the caller's own replaces ClosePopup, so it has to resume the engine and clear
    // bPopupOpen itself, or later popups stay refused.
    if (!action) {
        action = [this] { ClosePopup(); };
    }
    engine::Ref<engine::MenuItemImage> item = MakeButton(shown, label, std::move(action));
    item->SetPosition(board->ContentSize().width / 2, ButtonY(*item));
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    menu->AddItem(item);
    board->AddChild(menu);

    // Board, message and button all hang under the backdrop, so removing this one tagged child
    // removes the whole popup.
    parent->AddChild(backdrop, kPopupZOrder, POPUP_TAG_POPUP);
    if (pause) {
        engine::Director::getInstance()->Pause();
    }
}

// The tag decides which method can remove the popup: ClosePopup takes away POPUP_TAG_POPUP and
// POPUP_TAG_EXTRA.
void GameHelper::SelectPopup(engine::Node* parent, const std::string& text, bool pause,
                             PopupButton button1, std::optional<PopupButton> button2) {
    ShowChoice(parent, text, pause, std::move(button1), std::move(button2), POPUP_TAG_POPUP, 60);
}

// Uses the quit tag, which PauseLeft and PauseRight remove, and places the board 20 points higher
// than SelectPopup does.
void GameHelper::SelectPopupAd(engine::Node* parent, const std::string& text, bool pause,
                               PopupButton button1, std::optional<PopupButton> button2) {
    ShowChoice(parent, text, pause, std::move(button1), std::move(button2), POPUP_TAG_QUIT, 80);
}

void GameHelper::ShowChoice(engine::Node* parent, const std::string& text, bool pause,
                            PopupButton button1, std::optional<PopupButton> button2, int tag,
                            float boardAboveCentre) {
    if (parent == nullptr || bPopupOpen) {
        return;
    }
    popupParent = parent;
    bPopupOpen = true;
    parent->RemoveChildrenByTag(tag);

    engine::Ref<engine::Sprite> backdrop = MakeBackdrop();
    engine::Ref<engine::Sprite> board = engine::Sprite::Create("popup.png");
    board->SetPosition(ScreenCentreX(), ScreenCentreY() + boardAboveCentre);
    backdrop->AddChild(board);
    AddMessage(board, text);

    // The added Cancel has no action of its own, so actionOf below gives it ClosePopup.
    if (!button2) {
        PopupButton cancel;
        cancel.label = Text("cancel", "Cancel");
        if (pause) {
            cancel.tag = kCloseButtonTag;
        }
        button2 = cancel;
    }
    auto actionOf = [this](const PopupButton& button) -> std::function<void()> {
        if (button.action) {
            return button.action;
        }
        return [this] { ClosePopup(); };
    };
    engine::Ref<engine::MenuItemImage> left = MakeButton(button1, button1.label, actionOf(button1));
    engine::Ref<engine::MenuItemImage> right =
        MakeButton(*button2, button2->label, actionOf(*button2));

    // Side by side, 13 points apart, centred on the board as a pair.
    constexpr float kGap = 13;
    const float leftWidth = left->ContentSize().width;
    const float rightWidth = right->ContentSize().width;
    // On a board 300 wide, buttons of 100 and 120 make a pair of 233 that starts at 33, cut from
    // 33.5 to a whole point. Their centres are then at 83 and 206.
    const float pairLeft =
        std::trunc((board->ContentSize().width - (leftWidth + kGap + rightWidth)) / 2);
    left->SetPosition(pairLeft + leftWidth / 2, ButtonY(*left));
    right->SetPosition(pairLeft + leftWidth + kGap + rightWidth / 2, ButtonY(*right));
    engine::Ref<engine::Menu> menu = engine::Menu::Create();
    menu->AddItem(left);
    menu->AddItem(right);
    board->AddChild(menu);

    parent->AddChild(backdrop, kPopupZOrder, tag);
    if (pause) {
        engine::Director::getInstance()->Pause();
    }
}

void GameHelper::ToastPopup(engine::Node* parent, const std::string& text, float seconds,
                            engine::Color3 colour) {
    if (parent == nullptr) {
        return;
    }
    // A new toast replaces the one on the same parent. bPopupOpen is not asked, so a toast can
    // also appear while a popup is open.
    parent->RemoveChildrenByTag(POPUP_TAG_TOAST);

    engine::Ref<engine::Sprite> board = engine::Sprite::Create("Warning_bg.png");
    board->SetPosition(ScreenCentreX(), 440);
    QuillCommon* common = QuillCommon::getInstance();
    engine::Ref<engine::Label> label =
        engine::Label::Create(text, common->GetFont(), common->GetFontSize(14), {320, 96},
                              engine::TextHAlign::Center, engine::TextVAlign::Center);
    label->SetTextColor(colour);
    label->SetPosition(board->ContentSize().width / 2, board->ContentSize().height / 2);
    board->AddChild(label);

    // Opacity cascades, so fading the board fades its text with it. The timing runs on the
    // engine's time: while a popup pauses the engine, the toast waits with it.
    board->SetOpacity(0);
    // A plain pointer, because an owning reference in the closure would make the board hold itself
    // through its own action.
    engine::Node* self = board.get();
    // With both fades, a toast of 2.5 seconds takes 2.7 in all.
    board->RunAction(engine::Sequence::Create({
        engine::FadeIn::Create(0.1),
        engine::DelayTime::Create(seconds),
        engine::FadeOut::Create(0.1),
        engine::CallFunc::Create([this, self] {
            // The toast leaves the node it was shown on even when that is not the play scene.
            engine::Ref<engine::Node> keep = self;
            // Removal can drop the parent's reference while the board's own action is still
            // running; `keep` holds the board until this callback ends.
            self->RemoveFromParent();
            ToastClose();
        }),
    }));
    parent->AddChild(board, kToastZOrder, POPUP_TAG_TOAST);
    // Lets ToastClose find a toast that was shown on a node other than the play layer.
    toastParent_ = parent;
}

void GameHelper::ToastClose() {
    if (engine::Node* layer = Ports::PlayLayer()) {
        layer->RemoveChildrenByTag(POPUP_TAG_TOAST);
    }
    // When this is the play layer again, the second removal simply finds nothing.
    if (toastParent_) {
        toastParent_->RemoveChildrenByTag(POPUP_TAG_TOAST);
        toastParent_ = nullptr;
    }
}

void GameHelper::ClosePopup() {
    PlayButtonSound();
    // Resumes even if the popup did not pause, since which kind was open is not recorded.
    engine::Director::getInstance()->Resume();
    // The popup may hang on the play layer or on another parent. Either can be null, and if both
    // are the same node the second pass finds nothing.
    for (engine::Node* node : {Ports::PlayLayer(), popupParent.get()}) {
        if (node != nullptr) {
            node->RemoveChildrenByTag(POPUP_TAG_POPUP);
            node->RemoveChildrenByTag(POPUP_TAG_EXTRA);
        }
    }
    bGamePopupOpen = false;
    bPopupOpen = false;
}

// Unlike ClosePopup this clears popupParent only, then goes on to the options.
void GameHelper::ClosePopupAfterShowOption() {
    PlayButtonSound();
    engine::Director::getInstance()->Resume();
    if (popupParent) {
        popupParent->RemoveChildrenByTag(POPUP_TAG_POPUP);
        popupParent->RemoveChildrenByTag(POPUP_TAG_EXTRA);
    }
    bGamePopupOpen = false;
    bPopupOpen = false;
    // Runs last, with bPopupOpen already down, so a popup opened from there would not be refused.
    Ports::Play().Get().ShowOption();
}

bool GameHelper::CheckTagShowing(engine::Node* node, int tag) {
    return node != nullptr && node->GetChildByTag(tag) != nullptr;
}

// The dimmed full-screen backdrop of a popup. It claims every touch that the popup's own buttons
// do not take, so nothing under the popup reacts while it shows. It competes with menus (which
// are asked before ordinary listeners) and, drawn above the screen's menus, is asked before them.
engine::Ref<engine::Sprite> GameHelper::MakeBackdrop() {
    // With the anchor and the position both at the origin, the picture starts in the parent's
    // lower left corner.
    engine::Ref<engine::Sprite> backdrop = engine::Sprite::Create("Black_blank.png");
    backdrop->SetAnchorPoint({0, 0});
    backdrop->SetPosition(0, 0);
    auto blocker = engine::Make<engine::TouchListener>();
    blocker->priority = engine::TouchListener::kMenuPriority;
    blocker->swallowTouches = true;
    blocker->onBegan = [](const engine::Touch&) { return true; };
    backdrop->AddTouchListener(blocker);
    return backdrop;
}

// ---------------------------------------------------------------- quit confirmation

void GameHelper::PausePopup(engine::Node* parent, bool /*pause*/) {
    // Checked before the ads: a refused confirmation must not leave the middle ad on screen.
    if (parent == nullptr || bPopupOpen) {
        return;
    }
    // The ad layer shows nothing once ads were removed.
    AdDisplay& ads = Ports::Ads().Get();
    // From here on each answer has to hide the middle ad again, as PauseLeft and PauseRight both
    // do.
    ads.HideBannerAd();
    ads.ShowMiddleAd(2);
    // The handlers are named after the side their button stands on: the left one quits, the right
    // one goes back to the game.
    PopupButton ok{[this] { PauseLeft(); }, Text("ok", "OK")};
    ok.tag = kCloseButtonTag;
    PopupButton cancel{[this] { PauseRight(); }, Text("cancel", "Cancel")};
    cancel.tag = kCloseButtonTag;
    // The game always stops behind the quit question, whatever the caller asks; both answers
    // resume it.
    SelectPopupAd(parent, Text("game_finish", "game_finish"), true, ok, cancel);
}

void GameHelper::PauseRight() {
    PlayButtonSound();
    Ports::Ads().Get().HideMiddleAd();
    engine::Director::getInstance()->Resume();
    bGamePopupOpen = false;
    if (popupParent) {
        popupParent->RemoveChildrenByTag(POPUP_TAG_POPUP);
        popupParent->RemoveChildrenByTag(POPUP_TAG_EXTRA);
        // The quit question has its own tag, which ClosePopup does not remove, so it is taken away
        // here.
        popupParent->RemoveChildrenByTag(POPUP_TAG_QUIT);
    }
    bPopupOpen = false;
}

void GameHelper::PauseLeft() {
    PlayButtonSound();
    if (Ports::Play().IsInstalled()) {
        Ports::Ads().Get().ShowBannerAd();
    }
    Ports::Ads().Get().HideMiddleAd();
    engine::Director::getInstance()->Resume();
    bGamePopupOpen = false;
    if (popupParent) {
        popupParent->RemoveChildrenByTag(POPUP_TAG_QUIT);
    }
    // The popup is gone; a host that cannot close the application leaves a usable game.
    bPopupOpen = false;
    // The answer is ignored, so a host without this method changes nothing and play goes on.
    HostCall("GoFinishClose", {}, "");
}

// ---------------------------------------------------------------- game service

void GameHelper::GoogleLogIn(engine::Node* parent) {
    popupParent = parent;
    if (parent != nullptr) {
        // Lets a later popup open even if one was showing. The old popup's node is not removed
        // here; the next popup with the same tag clears it from its parent.
        bPopupOpen = false;
    }
    // A host without this method falls back to "0", which reads as not signed in, so the log-in is
    // still requested.
    if (HostCall("isSignInGooglePlus", {}, "0") == "1") {
        return;
    }
    // Stays up until CheckGoogleLoginDoingStatus sees the host report the call as done.
    bSignInWait = true;
    HostCall("GooglePlusLogIn", {}, "");
}

// The host never calls the game, so the end of a log-in has to be polled for. The fallback "0"
// keeps the wait up when the host lacks the method.
void GameHelper::CheckGoogleLoginDoingStatus() {
    if (bSignInWait && HostCall("isLoginCallDone", {}, "0") == "1") {
        bSignInWait = false;
    }
}

void GameHelper::ShowLeaderboard() {
    HostCall("ShowLeaderboard", {}, "");
}

void GameHelper::AchievementsClear(const std::string& id) {
    HostCall("AchievementsClear", {id}, "");
}

// The score travels as text because host methods take only texts.
void GameHelper::RecordScore(const std::string& board, const std::string& score) {
    HostCall("RecordScore", {board, score}, "");
}

// ---------------------------------------------------------------- platform backup

namespace {

// The play scene asks before a platform backup or restore: OK goes on with `proceed`, Cancel
// closes the question. Off the play scene nothing is asked and nothing happens.
void ConfirmOnPlayScene(GameHelper* helper, const char* guideKey, std::function<void()> proceed) {
    engine::Node* gameScene = Ports::PlayLayer();
    if (gameScene == nullptr) {
        return;
    }
    PopupButton ok{std::move(proceed), Text("ok", "OK")};
    ok.tag = kCloseButtonTag;
    // Cancel leads back to the options instead of only closing the question.
    PopupButton cancel{[helper] { helper->ClosePopupAfterShowOption(); }, Text("cancel", "Cancel")};
    // The key is also its own fallback, so a missing text shows the key instead of an empty board.
    helper->SelectPopup(gameScene, Text(guideKey, guideKey), true, ok, cancel);
}

}  // namespace

// Only asks the question; SaveDataServer does the work after OK.
void GameHelper::SaveDataByLumen() {
    ConfirmOnPlayScene(this, "cloud_guide", [this] { SaveDataServer(); });
}

void GameHelper::LoadDataByLumen() {
    ConfirmOnPlayScene(this, "cloud_load_guide", [this] { LoadDataServer(); });
}

void GameHelper::SaveDataServer() {
    // The OK button's action replaces the default close, so the question is closed here. This also
    // resumes the engine before the server port is called.
    ClosePopup();
    Ports::Server().Get().SetDataToLumen(true);
}

void GameHelper::LoadDataServer() {
    // Closes the question first, for the same reason as in SaveDataServer.
    ClosePopup();
    Ports::Server().Get().GetDataFromLumen(false);
}

// ---------------------------------------------------------------- identity and daily bookkeeping

void GameHelper::SetTempID() {
    engine::Log("TEMPID START");
    GameHelperData* data = GetData();
    // Both "1" and an empty text count as having no id yet; any other value is kept, so an id is
    // drawn once and then stays.
    if (data == nullptr || !(data->strTempUserId == "1" || data->strTempUserId.empty())) {
        return;
    }
    // Drawn in this order: the first number, the clock, the last number.
    const int first = QuillCommon::GetRandom(40, 50);
    const long long now = static_cast<long long>(engine::WallClock::Now());
    const int last = QuillCommon::GetRandom(1, 10);
    // With 45, a clock of 1234567890 and 7, the id is KIV4512345678907.
    data->strTempUserId =
        "KIV" + std::to_string(first) + std::to_string(now) + std::to_string(last);
    engine::Log("TEMPID  : %s ", data->strTempUserId.c_str());
}

std::string GameHelper::GetUserIdFromOS() {
    GameHelperData* data = GetData();
    if (data == nullptr) {
        return {};
    }
    const std::string id = HostCall("GetGoogleIdFromJava", {}, "nothing_data");
    // An empty answer is no account either: it would become everyone's id on the server.
    if (id != "nothing_data" && !id.empty()) {
        data->strUserId = id;
        SetUserIdForPushAnalysis();
        if (!data->bIdFix) {
            // Set before the two port calls, so the fetch and the deletion of the temporary data
            // are requested only for the first account id.
            data->bIdFix = true;
            Ports::Title().Get().GetDataFromServerF();
            Ports::Server().Get().DeleteTempIdData();
        }
    }
    // Without a usable answer the stored id is returned unchanged.
    engine::Log("USERID : %s", data->strUserId.c_str());
    return data->strUserId;
}

void GameHelper::SetUserIdForPushAnalysis() {
    GameHelperData* data = GetData();
    if (data == nullptr) {
        return;
    }
    // The account id is sent once bIdFix is set, and the temporary id until then.
    HostCall("SetUserId", {data->bIdFix ? data->strUserId : data->strTempUserId}, "");
}

void GameHelper::SetDataOk() {
    GameHelperData* data = GetData();
    if (data == nullptr) {
        return;
    }
    HostCall("Data_OK", {data->bData_Ok ? "1" : "0"}, "");
}

void GameHelper::CheckDay() {
    GameHelperData* data = GetData();
    if (data == nullptr) {
        return;
    }
    const int today = QuillCommon::getDayMMdd();
    // Any change of the day number starts a new day, also when the clock was moved back.
    if (today == data->nDay) {
        return;
    }
    // Stored first, so further checks on the same day return above and the resets below run once.
    data->nDay = today;
    data->nDayCount = SaturatingAdd(data->nDayCount, 1);

    // Starting from a count of 0, the first day makes 1 and gives nothing; the next makes 2 and
    // posts 100 gems. bSR then keeps the gift from coming again.
    if (!data->bSR && data->nDayCount > 1) {
        // The gift list drops its oldest entry first when it is full.
        ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GEM, 100,
                                                     Text("social_reward", "social_reward"));
        data->bSR = true;
    }
    data->bBR = false;

    GameLogicData* logic = GameLogicManager::getInstance()->GetData();
    // The game logic record should be loaded before the check: the day is already stored, so
    // resets skipped here are not made up later that day.
    if (logic == nullptr) {
        return;
    }
    // Set, not added to, so what was left from the day before does not carry over.
    logic->nPvPCnt = 10;
    logic->nPvPCntF = 10;
    logic->reward13 = false;
    logic->reward19 = false;
    logic->DungeonF = false;
    // The flags and the counters are separate members, so a further level has to be added to both
    // lists to be reset.
    for (bool* cleared :
         {&logic->Lv1D_Clear, &logic->Lv2D_Clear, &logic->Lv3D_Clear, &logic->Lv4D_Clear,
          &logic->Lv5D_Clear, &logic->Lv6D_Clear, &logic->Lv7D_Clear}) {
        *cleared = false;
    }
    for (int* tries : {&logic->Lv1_Try, &logic->Lv2_Try, &logic->Lv3_Try, &logic->Lv4_Try,
                       &logic->Lv5_Try, &logic->Lv6_Try, &logic->Lv7_Try}) {
        *tries = 0;
    }
}

void GameHelper::ChangeLanguageAndReboot(LAN_TYPE type) {
    GameHelperData* data = GetData();
    if (data == nullptr) {
        return;
    }
    switch (type) {
        case LAN_KO:
            data->language = "ko";
            break;
        case LAN_JA:
            data->language = "ja";
            break;
        case LAN_ZH_CN:
            data->language = "zh-CN";
            break;
        case LAN_ZH_TW:
            data->language = "zh-TW";
            break;
        case LAN_TR:
            data->language = "tr";
            break;
        // A type without a case of its own falls back to English.
        default:
            data->language = "en";
            break;
    }
    // Saved before the restart, so the new language is already in the record store when the play
    // screen starts again.
    Ports::App().Get().SaveDataAll();
    Ports::Play().Get().Restart();
}

void GameHelper::JpReward() {
    StatData* stat = StatManager::getInstance()->GetData();
    // Purse::Add does nothing without a record, so without this check the toast could announce
    // gems that were not paid.
    if (stat == nullptr) {
        return;
    }
    // Paid before the scene is checked: off the play scene the gems still count, and only the
    // counter and the toast are left out.
    Purse::Add(MONEY_GEM, 300);
    engine::Node* gameScene = Ports::PlayLayer();
    if (gameScene == nullptr) {
        return;
    }
    Ports::Play().Get().UpdateGem();
    // ToastPopup clears only its own parent; this also removes a toast shown on another node.
    ToastClose();
    ToastPopup(
        gameScene,
        QuillCommon::FormatOne(Text("reward_gem", "reward_gem"), QuillCommon::DoubleToString(300)),
        2.5f, engine::kWhite);
}

void GameHelper::ReviewNudgePopup(engine::Node* parent) {
    GameHelperData* data = GetData();
    if (data == nullptr || data->bReviewOK) {
        return;
    }
    // Marked when the question is asked, not when OK is pressed, so Cancel ends the nudge as well.
    data->bReviewOK = true;
    // The engine keeps running behind this question. No second button is passed, so ShowChoice
    // adds the Cancel.
    SelectPopup(parent, Text("review", "review"), false,
                PopupButton{[this] { GoReviewFromNudge(); }, Text("ok", "Ok")});
}

void GameHelper::GoReviewFromNudge() {
    PlayButtonSound();
    const std::string storePage = Settings::getInstance().Get("store_page_link");
    // Without a configured page nothing opens, but the popup still closes below.
    if (!storePage.empty()) {
        QuillCommon::getInstance()->OpenURL(storePage);
    }
    if (GameHelperData* data = GetData()) {
        data->bReviewOK = true;
    }
    engine::Director::getInstance()->Resume();
    if (popupParent) {
        popupParent->RemoveChildrenByTag(POPUP_TAG_POPUP);
    }
    bGamePopupOpen = false;
    bPopupOpen = false;
}

// Only compares and takes nothing; the payment is a separate step. A price equal to the balance
// passes, so 300 can be spent from 300, and without a player record nothing can be bought.
bool GameHelper::IsBuyEnable(MONEY_TYPE type, double price) {
    StatData* stat = StatManager::getInstance()->GetData();
    if (stat == nullptr) {
        return false;
    }
    switch (type) {
        case MONEY_SILVER:
            return price <= stat->nSilver;
        case MONEY_GOLD:
            return price <= stat->nGold;
        default:
            return price <= stat->nGem;
    }
}

void GameHelper::ShowNotiPopup() {
    HostCall("NotiPopup", {}, "");
}
