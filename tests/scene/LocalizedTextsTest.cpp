// The texts of the languages the options offer with their own files: Korean and Japanese beside
// English. A key a translation lacks falls back to English in the host, so the checks here are
// about what a translation that exists gets wrong: a printf-style conversion lost or added (the
// number would vanish from the notice), an empty text, a key English no longer has.

#include <cjson/cJSON.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "PlayOverlayFixture.h"
#include "host/DesktopHost.h"

namespace {

const std::string kStrings = std::string(REALMTAP_SOURCE_DIR) + "/assets/strings/";

std::map<std::string, std::string> ReadTexts(const std::string& language) {
    std::ifstream in(kStrings + language + ".json");
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::string> out;
    cJSON* root = cJSON_Parse(text.str().c_str());
    EXPECT_TRUE(cJSON_IsObject(root)) << language << ".json is not a JSON object";
    for (cJSON* item = root != nullptr ? root->child : nullptr; item != nullptr;
         item = item->next) {
        EXPECT_TRUE(cJSON_IsString(item)) << language << ": " << item->string;
        if (cJSON_IsString(item)) {
            out[item->string] = item->valuestring;
        }
    }
    cJSON_Delete(root);
    return out;
}

// The conversions of a format that the texts' formatter fills, in order ("%s", "%d", "%i"; any
// other percent sign is shown as written).
std::string Conversions(const std::string& format) {
    std::string out;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] == '%') {
            const char next = format[i + 1];
            if (next == 's' || next == 'd' || next == 'i') {
                out += format.substr(i, 2);
            }
            if (next == '%' || next == 's' || next == 'd' || next == 'i') {
                ++i;
            }
        }
    }
    return out;
}

TEST(LocalizedTexts, TranslationsKeepEveryConversionAndOnlyKnownKeys) {
    const auto english = ReadTexts("en");
    ASSERT_FALSE(english.empty());
    for (const std::string language : {"ko", "ja"}) {
        const auto texts = ReadTexts(language);
        EXPECT_FALSE(texts.empty()) << language;
        for (const auto& [key, text] : texts) {
            auto found = english.find(key);
            ASSERT_NE(found, english.end()) << language << " has a key English lacks: " << key;
            EXPECT_FALSE(text.empty()) << language << ": " << key;
            EXPECT_EQ(Conversions(text), Conversions(found->second)) << language << ": " << key;
        }
    }
}

TEST(LocalizedTexts, TheHostServesEachLanguageAndFallsBackToEnglish) {
    DesktopHost::Options options;
    options.assetsDir = std::string(REALMTAP_SOURCE_DIR) + "/assets";
    DesktopHost host(options);
    EXPECT_EQ(host.LookUp("btn1", "ko"), "정보");
    EXPECT_EQ(host.LookUp("btn1", "ja"), "情報");
    EXPECT_EQ(host.LookUp("btn1", "en"), "Info");
    // A language without its own file reads English.
    EXPECT_EQ(host.LookUp("btn1", "tr"), "Info");
}

// Every key the column, the options and the language list ask for has an English text, so no
// button of theirs ever shows a bare fallback.
class OverlayTexts : public PlayOverlayTest {};

TEST_F(OverlayTexts, EveryKeyTheOverlaysAskForHasAnEnglishText) {
    host_->ClearCalls();
    Start();
    // The play scene's own texts are its own; only the overlays' are checked here.
    std::set<std::string> asked;
    auto collect = [&] {
        for (const auto& call : host_->CallsOf("getStringFromKey")) {
            asked.insert(call.args.at(0));
        }
        host_->ClearCalls();
    };
    host_->ClearCalls();
    Game()->MakeAutoDoubleBtn();
    OpenOptions();
    TapOn(OptionButton(OptionsPopup::kTagLanguage));
    Advance(0.2);
    collect();
    ASSERT_TRUE(asked.count("option"));
    ASSERT_TRUE(asked.count("dungeon"));
    const auto english = ReadTexts("en");
    for (const std::string& key : asked) {
        EXPECT_TRUE(english.count(key)) << "no English text for " << key;
    }
}

}  // namespace
