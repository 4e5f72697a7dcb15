#pragma once

#include <map>
#include <string>

#include "host/Host.h"

// The host of the desktop game and the tools.
//
// - Texts: "getStringFromKey" reads <assets>/strings/<language>.json (one JSON object of key ->
//   text). A key missing from that language is looked up in "en.json", then the caller's fallback
//   is returned. Language files are read once and kept.
// - Save encoding: "Encode_data" is standard base64 of the UTF-8 text, "Decode_data" reverses it;
//   a stored text that is not valid base64 decodes to the empty text. Base64 keeps the store file
//   plain ASCII whatever the records hold; it is not meant to hide anything.
// - Device: "GetPreferredLanguage" and "GetISOCountry" answer the language and country the
//   program gives (from its settings) when not empty, else the locale of the environment (LC_ALL,
//   LC_MESSAGES, LANG: "ko_KR.UTF-8" gives "ko-KR" and "KR"), else "en" and "US".
//   "getDayMMdd" is the local date of the wall clock as four digits (25 December: "1225").
// - Ads and offer walls: the stand-in ad network of AdStandIn (nothing is contacted).
// - Every other method of the host table answers its documented default; the calls that would
//   open something on a phone (links, share sheet, notifications, analytics, game service) are
//   written to the log.
class DesktopHost : public Host {
public:
    struct Options {
        std::string assetsDir = "assets";
        std::string deviceLanguage;  // empty: from the environment
        std::string deviceCountry;   // empty: from the environment
    };
    explicit DesktopHost(Options options);

    std::optional<std::string> Call(const std::string& method,
                                    const std::vector<std::string>& args) override;

    // The text of `key` in `language` (with the en.json fall-back), or nothing.
    std::optional<std::string> LookUp(const std::string& key, const std::string& language);

private:
    const std::map<std::string, std::string>& Strings(const std::string& language);

    Options options_;
    std::map<std::string, std::map<std::string, std::string>> strings_;
};

// Locale text of the environment ("ko_KR.UTF-8") split into a language code with its region
// ("ko-KR") and the region ("KR"); both empty for "C", "POSIX" or nothing.
struct LocaleParts {
    std::string language;
    std::string country;
};
LocaleParts ParseLocale(const std::string& locale);
