#pragma once

#include <string>
#include <vector>

#include "engine/Label.h"
#include "engine/Sprite.h"

// The common-utility singleton every screen uses: number and time notation, conversions, the
// process-wide random draw, sound that honours the player's options, localized text, links,
// sharing, analytics events and local notifications. Most operations are thin wrappers over the
// host layer (host/Host.h) or the engine.
class QuillCommon {
public:
    static QuillCommon* getInstance();

    // ---- Notation and conversions (no state) ----
    // Big-number notation with the letter suffixes: 1500 -> "1.5A", 2345678 -> "2.3B".
    static std::string TransNumberPostfix(double value);
    // Plain decimal form with no or one decimal: 12 -> "12", 12.5 -> "12.5".
    static std::string DoubleToString(double value);
    // Hours:minutes:seconds, hours not wrapped: 3725 -> "01:02:05".
    static std::string GetTimeStr(int seconds);
    static std::string IntToString(int value);
    // Leading blanks, optional sign, digits up to the first other character; 0 without digits.
    static int StringToInt(const std::string& text);
    // Leading blanks, then the longest prefix that reads as a floating-point number; 0 otherwise.
    static double StringToDouble(const std::string& text);
    // Uniform int in [low, high], both ends included, from the process-wide generator.
    static int GetRandom(int low, int high);
    // Today's month * 100 + day from the host ("getDayMMdd"); 0 when the host cannot answer.
    static int getDayMMdd();

    // ---- Saved-data encoding (host "Encode_data" / "Decode_data"; "" without the host) ----
    std::string Encode_data(const std::string& text);
    std::string Decode_data(const std::string& text);

    // ---- Sound ----
    void InitSound();
    void PlayBackGround(const std::string& file, bool loop);
    // The engine's effect id, or -1 when effects are off.
    int PlayEffect(const std::string& file);
    void PauseBackGround();
    void ResumeBackGround();
    void SoundPause();
    void SoundResume();
    void EffectPause();
    void EffectResume();

    // ---- Language and text ----
    // The device language ("en" when the host cannot tell).
    std::string GetLanguage();
    // The device country ("US" when the host cannot tell).
    std::string GetISOCountry();
    // The localized text of `key` in the language in use; "" when the host cannot answer.
    std::string GetStringFromKey(const std::string& key, const std::string& fallback);
    // The localized text of `key`, or `fallback` when the host answers nothing: a notice or a
    // button is never left blank for want of a text.
    std::string GetTextOrFallback(const std::string& key, const std::string& fallback);
    // `format` with its first "%s", "%d" or "%i" replaced by `argument` and "%%" by "%".
    // Localized formats come from outside the code, so they never reach printf: any other
    // conversion is kept as written instead of reading an argument that does not exist.
    static std::string FormatOne(const std::string& format, const std::string& argument);

    // The choice of the language in use, shared with GameHelper::GetLanguage, which owns the
    // stored "language", "prev_lan" and "bJR". The player's own choice stays while the device
    // language stays the one last seen; a new device language replaces it with its normalised
    // code. Returns true when the Japanese-language gift is due now (first run, "ja", gift not
    // yet given); `giftGiven` is then already set.
    static bool ChooseLanguage(const std::string& deviceLanguage, std::string& language,
                               std::string& previousDeviceLanguage, bool& giftGiven);
    // "ko", "ja", "tr", "zh-CN", "zh-TW" (first contained code wins, in this order) or "en".
    static std::string NormalizeLanguage(const std::string& code);

    // ---- Fonts ----
    std::string GetSystemFont();
    std::string GetFont();
    std::string GetFontForNumber();
    // size * 700 / visible screen height + the integer of the localized "font_adjust".
    float GetFontSize(float size);
    // The integer of the localized "font_adjust".
    float GetFontAdjust();
    // size * 700 / visible screen height + adjust.
    static float ScaleFontSize(float size, float adjust);

    // ---- Labels and sprites ----
    // Shrinks an outline-font label one point at a time while its text is wider than `width`;
    // never below size 1.
    static void AutoChangeSizeForLabel(engine::Label* label, float width);
    // Fits a label in a `box` of points: wraps it at its spaces within the box's width and
    // shrinks it one point at a time until every line holds whole words and the lines fit the
    // box's height; never below size 1. For a short caption on a small button.
    static void FitLabelInBox(engine::Label* label, engine::Size box);
    // True when the lines hold the text's words, in the same order: the words of a wrap that cut
    // none. Words are split at white space (space, tab, line breaks, vertical tab, form feed).
    static bool SameWords(const std::vector<std::string>& lines, const std::string& text);
    // A label drawn with the font file; when that cannot be made, the same label with the system
    // font of that name.
    static engine::Ref<engine::Label> LabelSystemOrTTF(const std::string& text,
                                                       const std::string& font, float size,
                                                       engine::Size dimensions,
                                                       engine::TextHAlign hAlign,
                                                       engine::TextVAlign vAlign);
    // A sprite of the image file; a missing file gives the "blank.png" sprite, never none.
    static engine::Ref<engine::Sprite> GetSprite(const std::string& file);

    // ---- Capture, share and links ----
    // Captures the screen into "screenshot.png" (in the writable folder); when the capture is
    // done (the next tick), afterCaptured stores the file's path as the screenshot image path, or
    // logs "Capture screen failed.".
    void ScreenCapture();
    void afterCaptured(bool succeed, const std::string& outputFile);
    std::string GetScreenShotImgPath() const;
    void SetScreenShotImgPath(const std::string& path);
    void ShareSNS(const std::string& text, const std::string& imagePath);
    int GetShareResult();
    // The download link for share texts: setting "download_link_ko" for Korean ("ko", "ko-KR"),
    // "download_link" for every other language.
    std::string GetDownLink();
    void OpenURL(const std::string& address);
    void LogEvent(const std::string& name, const std::string& value);
    void HideSystemLoadingUI();

    // ---- Local notifications ----
    void SetLocalPush(int seconds, const std::string& message, int id);
    void DelLocalPush(int id);

private:
    QuillCommon() = default;

    std::string screenShotImgPath_;
};
