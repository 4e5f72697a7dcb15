/*
 * Drives DesktopHost through Call, which takes a method name and arguments and gives an optional
 * string, and checks ParseLocale separately. The fixture writes a small strings folder into a
 * temporary directory, and its tests build a host on that directory with Make. One test moves the
 * shared wall clock, so TearDown resets it after every fixture test.
 */
#include "host/DesktopHost.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/Clock.h"
#include "helpers/TempStore.h"

namespace {

class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ + "/strings");
        Write("en.json", R"({"ok": "OK", "only_en": "English only", "count": 3})");
        Write("ko.json", R"({"ok": "확인"})");
        Write("broken.json", R"({"ok": )");
    }
    void TearDown() override { engine::WallClock::Reset(); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/strings/" + name) << text;
    }
    DesktopHost Make(std::string language = "", std::string country = "") {
        return DesktopHost({dir_, std::move(language), std::move(country)});
    }

    // Must stay above dir_, which is initialised from its path. Each test gets its own fixture and
    // so its own folder, so the de.json link of one test is never seen by another.
    TempDir folder_{"realmtap-desktop-host"};
    std::string dir_ = folder_.Path();
};

TEST_F(DesktopHostTest, TextsComeFromTheLanguageFileThenEnglishThenTheFallback) {
    DesktopHost host = Make();
    struct Case {
        std::string key, language, expected;
    } cases[] = {
        {"ok", "ko", "확인"},
        {"only_en", "ko", "English only"},  // missing in ko: English
        {"ok", "tr", "OK"},                 // no tr.json at all
        {"ok", "broken", "OK"},             // a broken file counts as empty
        {"count", "en", "fallback"},        // not a text
        {"nothing", "en", "fallback"},
        {"ok", "../strings/ko", "OK"},  // not a language code: never a path
    };
    // The second argument is the caller's fallback, reached when neither the language file nor
    // en.json has a text: count is the number 3, so the answer is "fallback". Joined as a path,
    // "../strings/ko" would reach the real ko.json and give its Korean text; the English OK shows
    // that it did not.
    for (const auto& c : cases) {
        EXPECT_EQ(host.Call("getStringFromKey", {c.key, "fallback", c.language}), c.expected)
            << c.key << " " << c.language;
    }
}

// A language file that never ends (here a link to /dev/zero) is read only up to a limit and
// counts as empty: the texts come from English instead of the game growing without end.
TEST_F(DesktopHostTest, AnEndlessLanguageFileIsNotReadWithoutEnd) {
    // create_symlink throws if the name exists, so the language must be one that SetUp does not
    // write.
    std::filesystem::create_symlink("/dev/zero", dir_ + "/strings/de.json");
    DesktopHost host = Make();
    EXPECT_EQ(host.Call("getStringFromKey", {"ok", "fallback", "de"}), "OK");
}

TEST_F(DesktopHostTest, SaveEncodingIsReversibleAndRejectsForeignText) {
    DesktopHost host = Make();
    // Quotes, non-ASCII text and an exponent with a plus sign must all come back byte for byte.
    const std::string record = R"({"strUserName":"이름","nSilver":1.5e+70,"TIME_FLAG":0})";
    std::string encoded = *host.Call("Encode_data", {record});
    EXPECT_EQ(encoded.find('"'), std::string::npos);
    EXPECT_EQ(host.Call("Decode_data", {encoded}), record);
    // Text that cannot be decoded gives an empty string, not nullopt, which is kept for unknown
    // methods.
    EXPECT_EQ(host.Call("Decode_data", {"not base64!"}), "");
    EXPECT_EQ(host.Call("Decode_data", {""}), "");
}

TEST_F(DesktopHostTest, DeviceQueriesAndDocumentedDefaults) {
    DesktopHost configured = Make("ko-KR", "KR");
    EXPECT_EQ(configured.Call("GetPreferredLanguage", {}), "ko-KR");
    EXPECT_EQ(configured.Call("GetISOCountry", {}), "KR");

    // tm_mon counts from 0, so 11 is December and the answer is "1225". Noon keeps the date
    // unchanged if daylight saving shifts the hour.
    std::tm christmas{};
    christmas.tm_year = 2023 - 1900;
    christmas.tm_mon = 11;
    christmas.tm_mday = 25;
    christmas.tm_hour = 12;
    engine::WallClock::Set(std::mktime(&christmas));
    EXPECT_EQ(configured.Call("getDayMMdd", {}), "1225");
    // Month 0 and day 5 check the zero padding: "0105", not "15".
    christmas.tm_mon = 0;
    christmas.tm_mday = 5;
    engine::WallClock::Set(std::mktime(&christmas));
    EXPECT_EQ(configured.Call("getDayMMdd", {}), "0105");

    EXPECT_EQ(configured.Call("GetGoogleIdFromJava", {}), "nothing_data");
    EXPECT_EQ(configured.Call("HasVideoAd", {}), "1");  // the stand-in video is always ready
    EXPECT_EQ(configured.Call("GetOfferWallResult2", {}), "nothing_data");
    EXPECT_EQ(configured.Call("OpenURL", {"https://example.org"}), "");
    EXPECT_EQ(configured.Call("NoSuchMethod", {}), std::nullopt);
}

TEST(ParseLocale, SplitsLanguageAndRegion) {
    struct Case {
        std::string locale, language, country;
    } cases[] = {
        {"ko_KR.UTF-8", "ko-KR", "KR"},
        {"pt_BR", "pt-BR", "BR"},
        {"en", "en", ""},
        {"C", "", ""},
        {"POSIX", "", ""},
        {"", "", ""},
        {"de_DE@euro", "de-DE", "DE"},
    };
    // The underscore becomes a hyphen and anything from the dot or at sign is dropped:
    // "ko_KR.UTF-8" gives "ko-KR" and "KR".
    for (const auto& c : cases) {
        LocaleParts parts = ParseLocale(c.locale);
        EXPECT_EQ(parts.language, c.language) << c.locale;
        EXPECT_EQ(parts.country, c.country) << c.locale;
    }
}

}  // namespace
