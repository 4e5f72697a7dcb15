#pragma once

#include <functional>
#include <string>

#include "common/Enums.h"
#include "engine/EditBox.h"
#include "engine/Menu.h"
#include "engine/Node.h"

// The play scene's options popup and its language list: music and effects, the player's id and
// play time, the maker's social page, language, platform backup and restore, and coupon entry.
// Also the ranking button of the right-edge column, which shares the popup's guards.
//
// Contract:
// - The play scene owns one as a member and hands it its layer and a way to hide the deck; the
//   operations keep the names the play scene has for them (Game::ShowOption is ShowOption here).
//   The popup is drawn on that layer: the options under tag 16 (with the board, tag 6, inside),
//   the language list under tag 6, both at z 9000, in front of everything else of the scene.
// - While either shows, GameHelper's bPopupOpen is set and the engine is paused (0.1 s after it
//   opens, so its sound and first frame go out); every way out resumes the engine and clears
//   the flags. A pause still pending when the popup closes is dropped.
// - The typed coupon code lives here (the input box's finish handler stores it; opening the
//   options clears it).
// - The language change saves everything and has the play scene rebuilt with the new texts
//   (GameHelper::ChangeLanguageAndReboot, through the play-screen port's Restart).
class OptionsPopup : public engine::EditBoxDelegate {
public:
    // Tags on the options board.
    static constexpr int kTagEffectToggle = 31;
    static constexpr int kTagSoundToggle = 32;
    static constexpr int kTagSocial = 33;
    static constexpr int kTagLanguage = 34;
    static constexpr int kTagSave = 35;
    static constexpr int kTagLoad = 36;
    static constexpr int kTagCouponBox = 37;
    static constexpr int kTagCouponCheck = 38;
    static constexpr int kTagOk = 39;
    static constexpr int kTagClose = 40;
    static constexpr int kTagPlayTime = 41;
    static constexpr int kTagUserId = 42;

    // `layer`: the play scene's layer (outlives this object: the scene owns both).
    // `hideDeck`: slide the deck panel and tip ticker away at once and mark the deck hidden.
    OptionsPopup(engine::Node* layer, std::function<void()> hideDeck);
    ~OptionsPopup() override;
    OptionsPopup(const OptionsPopup&) = delete;
    OptionsPopup& operator=(const OptionsPopup&) = delete;

    // ---- the options ----
    void ShowOption();
    void ShowOptionReal();
    void SoundOnOff();
    void EffectOnOff();
    void GoFacebook();
    void CloseOption();
    void CloseOptionR();
    void GoDataSave();
    void GoDataLoad();
    void CheckCoupon();
    // ---- the language list ----
    void GoLanguage();
    void GoLanguageReal();
    void ChangeLanguage(LAN_TYPE type);
    void CloseLanguage();
    // ---- the ranking button ----
    void ShowRank();

    // The options board is on the layer (also while a dialog it opened shows over it).
    bool IsShowing() const;
    // The language list is on the layer.
    bool IsLanguageShowing() const;
    // The options board (tag 6 inside tag 16), the language board, or nullptr.
    engine::Node* OptionsBoard() const;
    engine::Node* LanguageBoard() const;
    const std::string& CouponCode() const { return couponCode_; }

    // The input box's finish handler keeps what was typed.
    void EditBoxEditingDidEnd(engine::EditBox* box) override;

    // The LAN_TYPE of a language code as the language list marks it ("ko" 1, "ja" 3, "zh-CN" 4,
    // "zh-TW" 5, "tr" 6, anything else 2).
    static LAN_TYPE LanguageType(const std::string& code);

private:
    bool PlayIsSuspended() const;
    // Opens a popup of this class: deck away, "popup.mp3", bPopupOpen, draw, pause 0.1 s later.
    void OpenPopup(void (OptionsPopup::*draw)());
    void SchedulePause();
    void CancelPendingPause();
    // Resume, remove tags 6 and 10 from the layer, clear both popup flags.
    void ResumeAndClear();

    engine::Node* layer_;
    std::function<void()> hideDeck_;
    std::string couponCode_;
    engine::Ref<engine::EditBox> couponBox_;
};
