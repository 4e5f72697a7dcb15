#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

// Every text key the game's code asks for must have an English text: the desktop host serves
// en.json for every language it lacks, so a key missing there shows the caller's fallback (often
// the bare key) to every player.
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source files of the game, by path.
std::map<std::string, std::string> GameSources() {
    std::map<std::string, std::string> sources;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(REALMTAP_SOURCE_DIR) / "src")) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
            sources[entry.path().string()] = ReadFile(entry.path());
        }
    }
    return sources;
}

// The functions that fetch a localized text: QuillCommon::GetStringFromKey and every wrapper
// written as f(const std::string& key, const std::string& fallback) outside the engine (whose
// key/value store has the same shape but no texts), plus the one-argument notice helpers.
std::set<std::string> TextFunctions(const std::map<std::string, std::string>& sources) {
    std::set<std::string> names = {"GetStringFromKey", "Notice"};
    const std::regex wrapper(
        R"((\w+)\s*\(\s*const std::string&\s*\w+\s*,\s*const std::string&\s*fallback\s*\))");
    const std::string engineDir = (fs::path(REALMTAP_SOURCE_DIR) / "src" / "engine").string();
    for (const auto& [path, text] : sources) {
        if (path.rfind(engineDir, 0) == 0) {
            continue;
        }
        for (std::sregex_iterator it(text.begin(), text.end(), wrapper), end; it != end; ++it) {
            names.insert((*it)[1]);
        }
    }
    return names;
}

// Keys passed as a whole literal: f("key", ...) or f("key"). Keys built at run time
// ("treasure" + id) are not seen here.
std::map<std::string, std::string> KeysAskedFor(const std::map<std::string, std::string>& sources) {
    std::map<std::string, std::string> keys;  // key -> first file asking for it
    const auto names = TextFunctions(sources);
    std::string alternatives;
    for (const auto& name : names) {
        alternatives += (alternatives.empty() ? "" : "|") + name;
    }
    const std::regex call("\\b(?:" + alternatives + R"re()\s*\(\s*"([A-Za-z0-9_.\-]+)"\s*[,)])re");
    for (const auto& [path, text] : sources) {
        bool mentions = false;
        for (const auto& name : names) {
            mentions = mentions || text.find(name + "(") != std::string::npos ||
                       text.find(name + " (") != std::string::npos;
        }
        if (!mentions) {
            continue;
        }
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            keys.emplace((*it)[1], path);
        }
    }
    return keys;
}

std::map<std::string, std::string> EnglishTexts() {
    const std::string text =
        ReadFile(fs::path(REALMTAP_SOURCE_DIR) / "assets" / "strings" / "en.json");
    std::map<std::string, std::string> texts;
    cJSON* root = cJSON_Parse(text.c_str());
    EXPECT_TRUE(root != nullptr && cJSON_IsObject(root)) << "en.json is not a JSON object";
    for (cJSON* item = root != nullptr ? root->child : nullptr; item != nullptr;
         item = item->next) {
        EXPECT_TRUE(cJSON_IsString(item)) << "en.json: \"" << item->string << "\" is not a text";
        if (cJSON_IsString(item)) {
            texts[item->string] = item->valuestring;
        }
    }
    cJSON_Delete(root);
    return texts;
}

TEST(StringKeys, EveryKeyTheCodeAsksForHasAnEnglishText) {
    const auto sources = GameSources();
    const auto keys = KeysAskedFor(sources);
    ASSERT_GT(keys.count("font_name"), 0u) << "the scan found none of the known keys";
    const auto texts = EnglishTexts();
    std::string missing;
    for (const auto& [key, path] : keys) {
        if (texts.count(key) == 0) {
            missing +=
                "  \"" + key + "\" (" + fs::relative(path, REALMTAP_SOURCE_DIR).string() + ")\n";
        }
    }
    EXPECT_TRUE(missing.empty()) << "keys missing from assets/strings/en.json:\n" << missing;
}

}  // namespace
