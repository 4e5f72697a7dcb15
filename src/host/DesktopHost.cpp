#include "host/DesktopHost.h"

#include "host/AdStandIn.h"

#include <cjson/cJSON.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/Base64.h"
#include "engine/BoundedRead.h"
#include "engine/Clock.h"
#include "engine/Log.h"

namespace {

// A language code names a file, so only plain codes ("en", "zh-CN") may reach the path.
bool IsPlainLanguageCode(const std::string& code) {
    // Letters, digits and hyphens alone leave no way to write a slash or a dot, so a code such as
    // "../x" cannot lead out of the strings folder.
    if (code.empty() || code.size() > 16) {
        return false;
    }
    for (char c : code) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') {
            return false;
        }
    }
    return true;
}

// Every failure gives an empty map, so the caller falls through to English or to its own fallback.
// A missing file is passed over silently, while an unreadable or malformed one is logged.
std::map<std::string, std::string> ReadStrings(const std::string& path) {
    std::map<std::string, std::string> strings;
    if (!std::filesystem::exists(path)) {
        return strings;
    }
    // A language's texts are a few hundred kilobytes; the limit stops a wrong file (a device,
    // a log) from being read without end.
    constexpr std::size_t kStringsLimit = 8 * 1024 * 1024;
    std::string error;
    const std::optional<std::string> read = engine::ReadFileBounded(path, kStringsLimit, error);
    if (!read) {
        engine::LogWarning("DesktopHost: texts not read: %s", error.c_str());
        return strings;
    }
    const std::string& content = *read;
    cJSON* root = cJSON_ParseWithLength(content.data(), content.size());
    if (root == nullptr || !cJSON_IsObject(root)) {
        engine::LogWarning("DesktopHost: %s is not a JSON object of texts", path.c_str());
        // Covers both cases of the test: a parsed value that is not an object is freed, and
        // cJSON_Delete accepts null.
        cJSON_Delete(root);
        return strings;
    }
    for (cJSON* item = root->child; item != nullptr; item = item->next) {
        // Entries whose value is not a string are skipped without losing the rest; of two entries
        // with the same key, the later one stays.
        if (item->string != nullptr && cJSON_IsString(item)) {
            strings[item->string] = item->valuestring;
        }
    }
    // The texts were copied into the map, so nothing in it points into the tree freed here.
    cJSON_Delete(root);
    return strings;
}

// The first variable that is set and not empty decides, even when it names no language: with
// LC_ALL "C" and LANG "ko_KR.UTF-8" the result is "C", which ParseLocale turns into nothing.
std::string EnvironmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "";
}

// Lets a call with too few arguments read the missing ones as empty text.
std::string Argument(const std::vector<std::string>& args, size_t index) {
    return index < args.size() ? args[index] : std::string();
}

// Methods whose phone effect has no desktop counterpart yet: logged, answered with "".
const std::set<std::string>& LoggedActions() {
    static const std::set<std::string> actions = {
        "OpenURL",
        "ShareSNS",
        "LogEvent",
        "showLocalNotification",
        "cancelLocalNotification",
        "SetUserId",
        "hideLoading",
        "NotiPopup",
        "GoFinishClose",
        "GooglePlusLogIn",
        "ShowLeaderboard",
        "AchievementsClear",
        "RecordScore",
        "Data_OK",
        "InitAd",
        "InitOfferWall",
        "InitOfferWall2",
        "RefreshAd",
    };
    return actions;
}

// Queries answered with their documented default.
const std::map<std::string, std::string>& DefaultAnswers() {
    static const std::map<std::string, std::string> answers = {
        {"GetShareResult", "0"},
        {"GetGoogleIdFromJava", "nothing_data"},
        {"isSignInGooglePlus", "0"},
        {"isLoginCallDone", "0"},
    };
    return answers;
}

}  // namespace

LocaleParts ParseLocale(const std::string& locale) {
    // Drops the encoding and modifier: "de_DE@euro" becomes "de_DE" and then "de-DE" with "DE",
    // and "C.UTF-8" becomes "C". With neither mark present, the whole text is kept.
    std::string base = locale.substr(0, locale.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX") {
        return {};
    }
    size_t separator = base.find_first_of("_-");
    if (separator == std::string::npos) {
        // A bare language such as "ko" has no region, so GetISOCountry falls back to its default.
        return {base, ""};
    }
    std::string country = base.substr(separator + 1);
    return {base.substr(0, separator) + "-" + country, country};
}

DesktopHost::DesktopHost(Options options) : options_(std::move(options)) {}

// The returned reference stays valid while other languages are loaded, since inserting into a
// std::map does not move its elements.
const std::map<std::string, std::string>& DesktopHost::Strings(const std::string& language) {
    auto found = strings_.find(language);
    if (found != strings_.end()) {
        return found->second;
    }
    std::map<std::string, std::string> loaded;
    if (IsPlainLanguageCode(language)) {
        loaded = ReadStrings(options_.assetsDir + "/strings/" + language + ".json");
    }
    // An empty result is kept too, so a refused code or a missing file is not tried again on each
    // lookup.
    return strings_.emplace(language, std::move(loaded)).first->second;
}

std::optional<std::string> DesktopHost::LookUp(const std::string& key,
                                               const std::string& language) {
    // The code is tried whole, never shortened: "ko-KR" reads ko-KR.json and then en.json, not
    // ko.json. A key present with an empty text counts as found.
    for (const std::string& code : {language, std::string("en")}) {
        const auto& strings = Strings(code);
        auto found = strings.find(key);
        if (found != strings.end()) {
            return found->second;
        }
    }
    return std::nullopt;
}

std::optional<std::string> DesktopHost::Call(const std::string& method,
                                             const std::vector<std::string>& args) {
    // Tests whether there is an answer, not its text, so the empty answer to ShowVideoAd also ends
    // the call here.
    if (auto answer = AdStandIn::Instance().Call(method, args)) {
        return answer;
    }
    if (method == "Encode_data") {
        return engine::Base64Encode(Argument(args, 0));
    }
    if (method == "Decode_data") {
        auto bytes = engine::Base64Decode(Argument(args, 0));
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
    if (method == "getStringFromKey") {
        // The arguments are the key, the fallback text and the language, in that order.
        return LookUp(Argument(args, 0), Argument(args, 2)).value_or(Argument(args, 1));
    }
    if (method == "GetPreferredLanguage") {
        std::string language = options_.deviceLanguage;
        // A language from the options is returned as given; only the environment's value goes
        // through ParseLocale.
        if (language.empty()) {
            language = ParseLocale(EnvironmentLocale()).language;
        }
        return language.empty() ? "en" : language;
    }
    if (method == "GetISOCountry") {
        std::string country = options_.deviceCountry;
        if (country.empty()) {
            country = ParseLocale(EnvironmentLocale()).country;
        }
        return country.empty() ? "US" : country;
    }
    if (method == "getDayMMdd") {
        std::tm local = engine::WallClock::LocalNow();
        char digits[16];
        // tm_mon counts from 0, hence the added 1: on 3 March it is 2, and the answer is "0303".
        std::snprintf(digits, sizeof digits, "%02d%02d", local.tm_mon + 1, local.tm_mday);
        return std::string(digits);
    }
    auto answer = DefaultAnswers().find(method);
    if (answer != DefaultAnswers().end()) {
        return answer->second;
    }
    if (LoggedActions().count(method) != 0) {
        std::string line = "Host " + method;
        for (const auto& arg : args) {
            line += " [" + arg + "]";
        }
        // The line goes in as an argument, not as the format, because a percent sign in the game's
        // text would otherwise be read as a conversion.
        engine::Log("%s", line.c_str());
        return std::string();
    }
    return std::nullopt;
}
