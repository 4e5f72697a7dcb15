#include "common/QuillCommon.h"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "common/Enums.h"
#include "common/PlayerOptions.h"
#include "common/Settings.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/ScreenCapture.h"
#include "host/Host.h"

namespace {

// Index k stands for a factor of 1000^k. The doubled run has no "WW": saved texts and players'
// screenshots show "VV" followed by "XX", so the table keeps that gap.
constexpr std::array<const char*, 57> NUMBER_SUFFIXES = {
    "",   "A",  "B",  "C",  "D",  "E",  "F",  "G",   "H",   "I",   "J",   "K",   "L",  "M",  "N",
    "O",  "P",  "Q",  "R",  "S",  "T",  "U",  "V",   "W",   "X",   "Y",   "Z",   "AA", "BB", "CC",
    "DD", "EE", "FF", "GG", "HH", "II", "JJ", "KK",  "LL",  "MM",  "NN",  "OO",  "PP", "QQ", "RR",
    "SS", "TT", "UU", "VV", "XX", "YY", "ZZ", "aaa", "bbb", "ccc", "ddd", "eee",
};

constexpr int kMaxNotationSteps = 58;

// The digits of "%.0f" / "%.1f" for a value below 2^53 / 10, worked out on the exact binary
// value in integers: the value is m * 2^e, so value * 10^decimals is (m * 10^decimals) * 2^e,
// rounded to the nearest integer and an exact half to the even one, as printf rounds. Damage
// numbers and HP labels are nearly all such values; the general conversion costs several times
// more. Nothing when the value is outside that range (or decimals is neither 0 nor 1).
std::optional<std::string> SmallFixed(double value, int decimals) {
    const double magnitude = std::fabs(value);
    if ((decimals != 0 && decimals != 1) || !(magnitude < 9.0e14)) {
        return std::nullopt;
    }
    // magnitude = mantissa * 2^-shift: the 52 stored bits and the leading one of a normal
    // number, or the stored bits alone of a subnormal one (the shift is then at least 64).
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t fractionBits = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa =
        biased == 0 ? fractionBits : fractionBits | (std::uint64_t{1} << 52);
    const std::uint64_t scaled = mantissa * (decimals == 1 ? 10u : 1u);  // below 2^57
    // value * 10^decimals = scaled / 2^shift, and shift is at least 3 (the value is below 2^50).
    const int shift = biased == 0 ? 1074 : 1075 - biased;
    std::uint64_t whole = 0;
    if (shift < 64) {
        whole = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (whole & 1) != 0)) {
            ++whole;
        }
    }  // else: below 2^-7 of a unit, which rounds to 0
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
    std::string text = std::signbit(value) ? "-" : "";
    if (decimals == 0) {
        text.append(digits, end);
        return text;
    }
    if (end - digits == 1) {  // below one: a leading zero
        text += '0';
    } else {
        text.append(digits, end - 1);
    }
    text += '.';
    text += end[-1];
    return text;
}

// printf's "%.Nf": std::to_chars writes the same digits without printf's format parsing and
// locale (every damage number and HP label goes through here).
std::string Fixed(double value, int decimals) {
    if (auto small = SmallFixed(value, decimals)) {
        return std::move(*small);
    }
    char buffer[512];
    if (!std::isfinite(value)) {
        std::snprintf(buffer, sizeof buffer, decimals == 0 ? "%.0f" : "%.1f", value);
        return buffer;
    }
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, written.ptr);
}

// Whether the digit at 10^-places of x (truncated toward zero) is not zero. fmod on the
// truncated double avoids converting huge or negative values to an integer type; a truncated
// value well inside the 64-bit range (nearly every number shown) is a whole number that
// converts exactly, and its remainder in integers is fmod's, without fmod's cost.
bool HasDecimalDigit(double x, double scale, double modulus) {
    const double whole = std::trunc(x * scale);
    if (whole > -1e15 && whole < 1e15 && (modulus == 10.0 || modulus == 100.0)) {
        return static_cast<std::int64_t>(whole) % static_cast<std::int64_t>(modulus) != 0;
    }
    return std::fmod(whole, modulus) != 0.0;
}

std::string TwoDigits(int value) {
    std::string digits = value < 10 ? "0" : "";
    return digits += std::to_string(value);
}

}  // namespace

QuillCommon* QuillCommon::getInstance() {
    static QuillCommon* instance = new QuillCommon();
    return instance;
}

// ---- Notation and conversions ----

std::string QuillCommon::TransNumberPostfix(double value) {
    // The suffix is chosen on the repeatedly divided double, one division per step, so a power of
    // ten can land just below 1 and keep the lower suffix (10^78 prints "1000.0Y"); rounding in
    // the print never moves to the next suffix either. Both are what players have always seen.
    int steps = 0;
    double scaled = value;
    do {
        ++steps;
        scaled /= 1000.0;
    } while (steps < kMaxNotationSteps && !(scaled < 1.0));
    scaled *= 1000.0;

    int decimals = 1;
    if (value < 1000.0 && !HasDecimalDigit(value, 10.0, 10.0)) {
        decimals = 0;
    }
    std::string text = Fixed(scaled, decimals);
    if (steps <= static_cast<int>(NUMBER_SUFFIXES.size())) {
        text += NUMBER_SUFFIXES[steps - 1];
    }
    return text;
}

std::string QuillCommon::DoubleToString(double value) {
    return Fixed(value, HasDecimalDigit(value, 100.0, 100.0) ? 1 : 0);
}

std::string QuillCommon::GetTimeStr(int seconds) {
    // A negative span (a clock set back) shows as zero rather than as "0-1:0-5".
    if (seconds < 0) {
        seconds = 0;
    }
    return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
           TwoDigits(seconds % 60);
}

std::string QuillCommon::IntToString(int value) {
    return std::to_string(value);
}

int QuillCommon::StringToInt(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulated as a negative number so that INT_MIN is reachable; saturates on overflow.
    long long value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        value = value * 10 - (text[pos] - '0');
        if (value < -static_cast<long long>(INT_MAX) - 1) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    if (!negative) {
        return value < -static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(-value);
    }
    return static_cast<int>(value);
}

double QuillCommon::StringToDouble(const std::string& text) {
    // Only the decimal form counts: no "inf", "nan" or hexadecimal, which strtod alone would read.
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    const size_t begin = pos;
    auto digits = [&](size_t& at) {
        size_t start = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        return at - start;
    };
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    size_t mantissaDigits = digits(pos);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        mantissaDigits += digits(pos);
    }
    if (mantissaDigits == 0) {
        return 0.0;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        size_t exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        if (digits(exponent) > 0) {
            pos = exponent;
        }
    }
    const std::string number = text.substr(begin, pos - begin);
    return std::strtod(number.c_str(), nullptr);
}

int QuillCommon::GetRandom(int low, int high) {
    return static_cast<int>(engine::UniformInt(engine::ProcessRandom(), low, high));
}

int QuillCommon::getDayMMdd() {
    return StringToInt(HostCall("getDayMMdd", {}, "0"));
}

// ---- Saved-data encoding ----

std::string QuillCommon::Encode_data(const std::string& text) {
    return HostCall("Encode_data", {text}, "");
}

std::string QuillCommon::Decode_data(const std::string& text) {
    return HostCall("Decode_data", {text}, "");
}

// ---- Language and text ----

std::string QuillCommon::GetLanguage() {
    return HostCall("GetPreferredLanguage", {}, "en");
}

std::string QuillCommon::GetISOCountry() {
    return HostCall("GetISOCountry", {}, "US");
}

std::string QuillCommon::GetStringFromKey(const std::string& key, const std::string& fallback) {
    return HostCall("getStringFromKey", {key, fallback, CurrentPlayerOptions().LanguageInUse()},
                    "");
}

std::string QuillCommon::GetTextOrFallback(const std::string& key, const std::string& fallback) {
    std::string text = GetStringFromKey(key, fallback);
    return text.empty() ? fallback : text;
}

std::string QuillCommon::FormatOne(const std::string& format, const std::string& argument) {
    std::string out;
    bool used = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char next = format[i + 1];
            if (next == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (!used && (next == 's' || next == 'd' || next == 'i')) {
                out += argument;
                used = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::string QuillCommon::NormalizeLanguage(const std::string& code) {
    for (const char* known : {"ko", "ja", "tr", "zh-CN", "zh-TW"}) {
        if (code.find(known) != std::string::npos) {
            return known;
        }
    }
    return "en";
}

bool QuillCommon::ChooseLanguage(const std::string& deviceLanguage, std::string& language,
                                 std::string& previousDeviceLanguage, bool& giftGiven) {
    if (!language.empty() && deviceLanguage == previousDeviceLanguage) {
        return false;
    }
    const bool firstRun = language.empty();
    previousDeviceLanguage = deviceLanguage;
    language = NormalizeLanguage(deviceLanguage);
    if (firstRun && language == "ja" && !giftGiven) {
        giftGiven = true;
        return true;
    }
    return false;
}

// ---- Capture, share and links ----

void QuillCommon::SetScreenShotImgPath(const std::string& path) {
    screenShotImgPath_ = path;
}

std::string QuillCommon::GetScreenShotImgPath() const {
    return screenShotImgPath_;
}

void QuillCommon::ShareSNS(const std::string& text, const std::string& imagePath) {
    HostCall("ShareSNS", {text, imagePath}, "");
}

int QuillCommon::GetShareResult() {
    return StringToInt(HostCall("GetShareResult", {}, "0"));
}

std::string QuillCommon::GetDownLink() {
    const std::string language = CurrentPlayerOptions().LanguageInUse();
    if (language == "ko" || language == "ko-KR") {
        std::string korean = Settings::getInstance().Get("download_link_ko");
        if (!korean.empty()) {
            return korean;
        }
    }
    return Settings::getInstance().Get("download_link");
}

void QuillCommon::OpenURL(const std::string& address) {
    HostCall("OpenURL", {address}, "");
}

void QuillCommon::LogEvent(const std::string& name, const std::string& value) {
    HostCall("LogEvent", {name, value}, "");
}

void QuillCommon::HideSystemLoadingUI() {
    HostCall("hideLoading", {}, "");
}

// ---- Local notifications ----

void QuillCommon::SetLocalPush(int seconds, const std::string& message, int id) {
    if (CurrentPlayerOptions().NotificationsOff()) {
        return;
    }
    const std::string idText = std::to_string(id);
    HostCall("cancelLocalNotification", {idText}, "");
    HostCall("showLocalNotification", {message, std::to_string(seconds), idText}, "");
}

void QuillCommon::DelLocalPush(int id) {
    HostCall("cancelLocalNotification", {std::to_string(id)}, "");
}

// ---- Sound ----

void QuillCommon::InitSound() {
    engine::Audio& audio = engine::CurrentAudio();
    for (const char* music : {"battle.mp3", "BGM.mp3", "battle_Lose.mp3", "battle_Win.mp3"}) {
        audio.PreloadMusic(music);
    }
    for (const char* effect :
         {"Atk0.mp3", "Atk1_1.mp3", "battle_start.mp3", "BtnTouch.mp3", "popup.mp3", "floor.mp3",
          "move_walk01.mp3", "demonfirst.mp3", "elffirst.mp3", "humanfirst.mp3", "suffer_man01.mp3",
          "suffer_man02.mp3", "suffer_man03.mp3", "suffer_woman01.mp3", "suffer_woman02.mp3",
          "suffer_woman03.mp3", "getCoin.mp3"}) {
        audio.PreloadEffect(effect);
    }
}

void QuillCommon::PlayBackGround(const std::string& file, bool loop) {
    if (CurrentPlayerOptions().MusicOn()) {
        engine::CurrentAudio().PlayMusic(file, loop);
    }
}

int QuillCommon::PlayEffect(const std::string& file) {
    if (!CurrentPlayerOptions().EffectsOn()) {
        return -1;
    }
    return engine::CurrentAudio().PlayEffect(file, false, 1.0f, 0.0f, 1.0f);
}

void QuillCommon::PauseBackGround() {
    engine::CurrentAudio().PauseMusic();
}

void QuillCommon::ResumeBackGround() {
    if (CurrentPlayerOptions().MusicOn()) {
        engine::CurrentAudio().ResumeMusic();
    }
}

void QuillCommon::SoundPause() {
    PauseBackGround();
}

void QuillCommon::SoundResume() {
    ResumeBackGround();
}

void QuillCommon::EffectPause() {
    engine::Audio& audio = engine::CurrentAudio();
    audio.SetEffectsVolume(0.0f);
    audio.PauseAllEffects();
}

void QuillCommon::EffectResume() {
    if (!CurrentPlayerOptions().EffectsOn()) {
        return;
    }
    engine::Audio& audio = engine::CurrentAudio();
    audio.SetEffectsVolume(1.0f);
    audio.ResumeAllEffects();
}

// ---- Fonts ----

namespace {
std::string FontOrFallback(const std::string& name) {
    return name.empty() ? SYSTEM_FONT_NAME : name;
}
}  // namespace

std::string QuillCommon::GetSystemFont() {
    return FontOrFallback(GetStringFromKey("font_system_name", SYSTEM_FONT_NAME));
}

std::string QuillCommon::GetFont() {
    return FontOrFallback(GetStringFromKey("font_name", SYSTEM_FONT_NAME));
}

std::string QuillCommon::GetFontForNumber() {
    return FontOrFallback(GetStringFromKey("font_name_number", SYSTEM_FONT_NAME));
}

float QuillCommon::GetFontSize(float size) {
    return ScaleFontSize(size, GetFontAdjust());
}

float QuillCommon::GetFontAdjust() {
    return static_cast<float>(StringToInt(GetStringFromKey("font_adjust", "0")));
}

float QuillCommon::ScaleFontSize(float size, float adjust) {
    // Sizes are given for the 700-point design height; a taller or shorter visible area scales
    // them, and each language may nudge its font by "font_adjust" points.
    float visibleHeight = engine::Director::getInstance()->VisibleSize().height;
    if (visibleHeight <= 0.0f) {
        visibleHeight = DESIGN_SIZE.height;
    }
    return size * DESIGN_SIZE.height / visibleHeight + adjust;
}

// ---- Labels and sprites ----

void QuillCommon::AutoChangeSizeForLabel(engine::Label* label, float width) {
    if (label == nullptr) {
        return;
    }
    while (label->TextSize().width > width && label->FontSize() - 1.0f >= 1.0f) {
        label->SetFontSize(label->FontSize() - 1.0f);
    }
}

namespace {

// The words of a few lines, one after another. Words are split at the white space a stream's
// `>>` skips (the classic locale's).
class WordCursor {
public:
    WordCursor(const std::string* first, const std::string* last) : line_(first), last_(last) {}

    // The next word, or an empty view after the last one.
    std::string_view Next() {
        const auto space = [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        };
        for (; line_ != last_; ++line_, at_ = 0) {
            const std::string& line = *line_;
            while (at_ < line.size() && space(line[at_])) {
                ++at_;
            }
            size_t end = at_;
            while (end < line.size() && !space(line[end])) {
                ++end;
            }
            if (end > at_) {
                const std::string_view word(line.data() + at_, end - at_);
                at_ = end;
                return word;
            }
        }
        return {};
    }

private:
    const std::string* line_;
    const std::string* last_;
    size_t at_ = 0;
};

}  // namespace

bool QuillCommon::SameWords(const std::vector<std::string>& lines, const std::string& text) {
    // Word by word, without joining either side: a fit asks this for every size it tries.
    WordCursor wrapped(lines.data(), lines.data() + lines.size());
    WordCursor whole(&text, &text + 1);
    for (;;) {
        const std::string_view a = wrapped.Next();
        const std::string_view b = whole.Next();
        if (a != b) {
            return false;
        }
        if (a.empty()) {
            return true;
        }
    }
}

void QuillCommon::FitLabelInBox(engine::Label* label, engine::Size box) {
    if (label == nullptr) {
        return;
    }
    label->SetDimensions({box.width, 0});
    label->SetHorizontalAlignment(engine::TextHAlign::Center);
    label->SetVerticalAlignment(engine::TextVAlign::Center);
    // A wrap that had to cut a word shows other words than the text.
    while ((!SameWords(label->Lines(), label->String()) || label->TextSize().height > box.height) &&
           label->FontSize() - 1.0f >= 1.0f) {
        label->SetFontSize(label->FontSize() - 1.0f);
    }
}

engine::Ref<engine::Label> QuillCommon::LabelSystemOrTTF(const std::string& text,
                                                         const std::string& font, float size,
                                                         engine::Size dimensions,
                                                         engine::TextHAlign hAlign,
                                                         engine::TextVAlign vAlign) {
    engine::Ref<engine::Label> label =
        engine::Label::Create(text, font, size, dimensions, hAlign, vAlign);
    if (!label) {
        label = engine::Label::Create(text, font.empty() ? SYSTEM_FONT_NAME : font, size,
                                      dimensions, hAlign, vAlign);
    }
    return label;
}

engine::Ref<engine::Sprite> QuillCommon::GetSprite(const std::string& file) {
    // The engine draws "blank.png" for a missing file and keeps the requested name for dumps.
    return engine::Sprite::Create(file);
}

// ---- Capture ----

void QuillCommon::ScreenCapture() {
    engine::CaptureScreen(
        [this](bool succeed, const std::string& path) { afterCaptured(succeed, path); },
        "screenshot.png");
}

void QuillCommon::afterCaptured(bool succeed, const std::string& outputFile) {
    if (succeed) {
        screenShotImgPath_ = outputFile;
    } else {
        engine::LogWarning("Capture screen failed.");
    }
}
