#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/Enums.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

class GameHelperData;

// Node tags the common dialogs use on the node they are shown on. Screens test for them (back key)
// and remove them, so the numbers are shared.
enum POPUP_TAG {
    POPUP_TAG_QUIT = 5,            // the quit confirmation
    POPUP_TAG_POPUP = 6,           // message and choice popups, the language list
    POPUP_TAG_TOAST = 7,           // the toast
    POPUP_TAG_EXTRA = 10,          // removed together with tag 6 whenever a popup closes
    POPUP_TAG_BATTLE_RESULT = 12,  // the battle result; the back key returns to the game
    POPUP_TAG_REWARD_LIST = 15,    // the reward inbox
    POPUP_TAG_OPTIONS = 16,        // the options popup on the play scene layer
    POPUP_TAG_ACHIEVEMENTS = 17,   // the achievements screen
    POPUP_TAG_HELD = 18,           // a backdrop only its own button closes (the war result)
    POPUP_TAG_BATTLE = 19,         // the battle or dungeon popup
};

// A button a caller hands to a popup: what it shows and what it runs. The popup builds the menu
// item itself, so callers never manage engine nodes for it. An empty action closes the popup.
struct PopupButton {
    std::function<void()> action;
    std::string label;  // already localized; empty leaves the popup's own label
    std::string normalImage = "button3_off.png";
    std::string pressedImage = "button3_off_t.png";
    int tag = -1;  // -1: untagged
};

// The common dialogs (message, choice, toast, quit confirmation) and the services around the
// game (daily check, player ids, game-service reports, one-time rewards). Owns the settings
// record "H_D" and the run-time flags every scene consults.
class GameHelper {
public:
    static GameHelper* getInstance();

    GameHelperData* GetData();
    void ReplaceData(std::unique_ptr<GameHelperData> record);
    // Run-time flags back to their start-up values; no popup is current.
    void ResetTransient();

    // --- run-time flags (not saved) ---
    bool bPopupOpen = false;   // a popup of this class is shown; a new one is refused
    bool bSignInWait = false;  // a game-service sign-in was started and is polled
    // The node the current popup was added to. Held, not just pointed at: a popup's close may come
    // after its screen was replaced, and removing tags from a detached node is harmless.
    engine::Ref<engine::Node> popupParent;
    // Whether the play scene or the title scene is up, and the layer the play scene's popups go
    // on, are read from their screen ports (Ports::Play(), Ports::Title()), which the scenes
    // install while they live.
    bool bGamePopupOpen = false;      // a play-scene dialog is open
    bool bShareWait = false;          // a share was started; its result is polled
    bool bVideoShowing = false;       // a rewarded video is playing
    bool bOnline = true;              // cleared when a server-time request fails
    bool bClockAbuse = false;         // the device clock was found manipulated
    bool bOfflineRewardCheck = true;  // the offline reward is still to be computed
    bool bOfflineReward = false;      // an offline reward is waiting to be shown

    // --- popups ---
    // A notice with one button (the given one, else "ok" running ClosePopup).
    void NotifyPopup(engine::Node* parent, const std::string& text, bool pause,
                     std::optional<PopupButton> button = std::nullopt);
    // A choice with two buttons; without a second one, a "cancel" running ClosePopup is made.
    void SelectPopup(engine::Node* parent, const std::string& text, bool pause, PopupButton button1,
                     std::optional<PopupButton> button2 = std::nullopt);
    // SelectPopup tagged as the quit confirmation, drawn higher to leave room for an ad.
    void SelectPopupAd(engine::Node* parent, const std::string& text, bool pause,
                       PopupButton button1, std::optional<PopupButton> button2 = std::nullopt);
    void ToastPopup(engine::Node* parent, const std::string& text, float seconds,
                    engine::Color3 colour = engine::kWhite);
    void ToastClose();
    void ClosePopup();
    void ClosePopupAfterShowOption();
    static bool CheckTagShowing(engine::Node* node, int tag);
    // The dimmed full-screen backdrop "Black_blank.png" every popup stands on; it takes every
    // touch the popup's own buttons leave, so nothing beneath reacts while the popup shows.
    static engine::Ref<engine::Sprite> MakeBackdrop();

    // --- quit confirmation (back key) ---
    // Always pauses the engine; `pause` only keeps the callers' signature.
    void PausePopup(engine::Node* parent, bool pause);
    void PauseLeft();   // OK: close the application
    void PauseRight();  // Cancel: back to the game

    // --- game service ---
    void GoogleLogIn(engine::Node* parent);
    void CheckGoogleLoginDoingStatus();
    void ShowLeaderboard();
    void AchievementsClear(const std::string& id);
    void RecordScore(const std::string& board, const std::string& score);

    // --- platform backup (from the options popup) ---
    void SaveDataByLumen();
    void LoadDataByLumen();
    void SaveDataServer();
    void LoadDataServer();

    // --- identity and daily bookkeeping ---
    void SetTempID();
    std::string GetUserIdFromOS();
    void SetUserIdForPushAnalysis();
    void SetDataOk();
    void CheckDay();
    void ChangeLanguageAndReboot(LAN_TYPE type);
    void JpReward();
    void ReviewNudgePopup(engine::Node* parent);
    void GoReviewFromNudge();
    bool IsBuyEnable(MONEY_TYPE type, double price);
    void ShowNotiPopup();

    // The language code in use, which every text lookup uses: the player's choice while the
    // device language stays the one last seen, else the device language normalised (first run
    // in Japanese gives JpReward once). Defined in GameHelperLanguage.cpp beside the common
    // utilities' QuillCommon::ChooseLanguage.
    std::string GetLanguage();

private:
    GameHelper();
    ~GameHelper();
    GameHelper(const GameHelper&) = delete;
    GameHelper& operator=(const GameHelper&) = delete;

    void ShowChoice(engine::Node* parent, const std::string& text, bool pause, PopupButton button1,
                    std::optional<PopupButton> button2, int tag, float boardAboveCentre);

    std::unique_ptr<GameHelperData> record_;
    engine::Ref<engine::Node> toastParent_;  // the node the last toast was shown on
};
