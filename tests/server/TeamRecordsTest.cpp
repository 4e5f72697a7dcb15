// The team records' scan against the tree parser the records were always read with: on every
// case, and on many mutations of real records, both accept and refuse the same texts and count
// the same fighters.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../../fuzz/FuzzTeamRecords.h"
#include "game/TeamRecords.h"

namespace realmtap_server {
namespace {

using fuzz::TreeFighters;

// The counts are compared as optionals, so an empty result and a count of 0 are different answers
// and one cannot pass for the other.
void ExpectSameAsTree(const std::string& text) {
    bool isObject = false;
    const std::optional<int> expected = TreeFighters(text, &isObject);
    EXPECT_EQ(IsJsonObjectText(text), isObject) << text;
    EXPECT_EQ(FightersOf(text), expected) << text;
}

// The two flags are pasted in as raw JSON with no quotes added, so a caller can pass true, 2.5 or
// null, while a string flag must bring its own quotes. The fixed 1234.5 and -5e2 put a fraction
// and a negative number with an exponent into each companion.
std::string Companion(int id, const std::string& buy, const std::string& attack) {
    return "{\"nItemId\":" + std::to_string(id) + ",\"nAttack\":1234.5,\"bBuy\":" + buy +
           ",\"bAttackMode\":" + attack + ",\"nPrice\":-5e2}";
}

// The flags mix booleans and numbers: true/true, true/false and 1/2.5. Both the edge cases and the
// edit test read this record, so a change here changes what both cover.
const std::string kRecord = "{\"arFriendList\":[" + Companion(0, "true", "true") + "," +
                            Companion(1, "true", "false") + "," + Companion(2, "1", "2.5") +
                            "],\"bFirstFriend\":true,\"nFrGenId\":10,\"TIME_FLAG\":1700000000}";

TEST(TeamRecords, ReadLikeTheTreeParserOnEdgeCases) {
    // Used twice below: whole, right after the opening brace where a key belongs, and cut to 999
    // brackets by substr(1) as a value that 999 closing brackets balance.
    const std::string deep(1000, '[');
    // The long numbers lie around 64 characters: 63 digits, 64 digits, and a 1 with 62 zeros and a
    // bare e, which is also 64 characters but leaves the exponent without digits.
    const std::vector<std::string> cases = {
        "",
        " ",
        "{}",
        "[]",
        "\"x\"",
        "1",
        "null",
        "{",
        "}",
        "{}garbage",
        "{} ",
        " \t\n{}",
        "\xEF\xBB\xBF{}",
        "\xEF\xBB\xBF{",
        "\xEF\xBB{}",
        "\x01{}",
        "{\"a\":}",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "{,}",
        "{\"a\":1 ",
        "{\"a\":{}",
        "{\"a\":{} ",
        "{\"a\":[]",
        "{\"a\":[] ",
        "{\"a\":\"x\"",
        "{\"a\":1}}",
        "{\"a\":nul}",
        "{\"a\":nullx}",
        "{\"a\":truefalse}",
        "{\"a\":True}",
        "{'a':1}",
        "{a:1}",
        "{\"a\":01}",
        "{\"a\":-}",
        "{\"a\":-.5}",
        "{\"a\":.5}",
        "{\"a\":1.}",
        "{\"a\":1e}",
        "{\"a\":1e+}",
        "{\"a\":1E-2}",
        "{\"a\":1e5.5}",
        "{\"a\":1+2}",
        "{\"a\":0x10}",
        "{\"a\":-inf}",
        "{\"a\":--1}",
        "{\"a\":1.2.3}",
        "{\"a\":" + std::string(63, '1') + "}",
        "{\"a\":" + std::string(64, '1') + "}",
        "{\"a\":" + std::string(5000, '2') + "}",
        "{\"a\":1" + std::string(62, '0') + "e}",
        "{\"a\":\"\\u00e9\"}",
        "{\"a\":\"\\uZZZZ\"}",
        "{\"a\":\"\\u12\"}",
        "{\"a\":\"\\u\\\"ab\"}",
        "{\"a\":\"\\ud83d\\ude00\"}",
        "{\"a\":\"\\ud83d\"}",
        "{\"a\":\"\\ude00\"}",
        "{\"a\":\"\\ud83d\\u0041\"}",
        "{\"a\":\"\\x\"}",
        "{\"a\":\"\\\"}",
        "{\"a\":\"\\\\\"}",
        "{\"a\":\"\\/\\b\\f\\n\\r\\t\"}",
        "{\"a\":\"raw\ttab\"}",
        std::string("{\"a\":\"nul\0byte\"}", 15),
        "{\"a\":\"x",
        "{\"a\":\"x\\",
        "{" + deep + std::string(1000, ']') + "}",
        "{\"a\":" + deep.substr(1) + std::string(999, ']') + "}",
        "{\"a\" : [ 1 , 2 ] }",
        // fighters
        kRecord,
        "{\"arFriendList\":[]}",
        "{\"arFriendList\":7}",
        "{\"arFriendList\":\"x\"}",
        "{\"arFriendList\":[[true],{}]}",
        "{\"arFriendList\":{\"a\":{\"bBuy\":true,\"bAttackMode\":1},\"b\":3}}",
        "{\"arFriendList\":[{\"bBuy\":true,\"bAttackMode\":true,\"bBuy\":false}]}",
        "{\"arFriendList\":[{\"bBuy\":false,\"bBuy\":true,\"bAttackMode\":true}]}",
        "{\"arFriendList\":[],\"arFriendList\":[" + Companion(0, "true", "true") + "]}",
        "{\"arFriend\\u004cist\":[" + Companion(0, "true", "true") + "]}",
        "{\"arFriendList\\u0000x\":[" + Companion(0, "true", "true") + "]}",
        "{\"arFriendList\\uZZZZ\":[" + Companion(0, "true", "true") + "]}",
        "{\"arfriendlist\":[" + Companion(0, "true", "true") + "]}",
        "{\"arFriendList\":[" + Companion(0, "-0", "1") + "," + Companion(1, "1e-400", "1") + "," +
            Companion(2, "1e400", "0.0001") + "," + Companion(3, "\"true\"", "1") + "," +
            Companion(4, "null", "1") + "]}",
    };
    for (const std::string& text : cases) {
        ExpectSameAsTree(text);
    }
}

// Random edits of real records (a byte dropped, doubled or replaced by a character JSON gives a
// meaning to, or a piece of JSON put in), from a fixed seed: each edited text is read alike by
// both.
TEST(TeamRecords, ReadLikeTheTreeParserOnEditedRecords) {
    const std::string stat =
        "{\"nImgId\":3,\"nClass\":0,\"nStep\":1,\"nGrade\":4,\"nHPMax\":25000,\"nHPNow\":25000,"
        "\"nLevel\":120,\"nAttack\":4100.5,\"nReborn\":0,\"TIME_FLAG\":1700000000,"
        "\"sName\":\"\\u00e9l\\\"f\"}";
    const std::string alphabet = "{}[],:\"\\ 0123456789.-+eEtrufalsn\x01\xEF";
    const std::vector<std::string> snippets = {"\\u", "\\ud83d", "\\ude00",     "\\u00",
                                               "1e",  "-.",      "true",        "null",
                                               "{}",  "[]",      "{\"bBuy\":1}"};
    // The generator's raw output is reduced with % instead of going through a standard
    // distribution. The standard fixes the sequence of mt19937 but not that of the distributions,
    // so a failing text comes back with any library. One more or one fewer call to random() shifts
    // every edit after it.
    std::mt19937 random(20261226);
    int accepted = 0;
    for (const std::string& record : {kRecord, stat}) {
        for (int round = 0; round < 4000; ++round) {
            std::string text = record;
            const int edits = 1 + static_cast<int>(random() % 3);
            // One to three edits are made. The empty check has to come before the body, because
            // the remainder by text.size() is undefined for an empty text.
            for (int e = 0; e < edits && !text.empty(); ++e) {
                // The position is at most size - 1, so an insertion goes in front of an existing
                // byte and never after the last one.
                const std::size_t at = random() % text.size();
                switch (random() % 4) {
                    case 0:
                        text.erase(at, 1);
                        break;
                    case 1:
                        text.insert(at, 1, text[at]);
                        break;
                    case 2:
                        text.insert(at, snippets[random() % snippets.size()]);
                        break;
                    default:
                        text[at] = alphabet[random() % alphabet.size()];
                }
            }
            bool isObject = false;
            TreeFighters(text, &isObject);
            accepted += isObject ? 1 : 0;
            ExpectSameAsTree(text);
        }
    }
    // Both sides of the line are tried: some edits keep a valid object, most do not.
    EXPECT_GT(accepted, 200);
    // Two records with 4000 rounds each make 8000 texts, so this bound asks for more than 200
    // refused ones.
    EXPECT_LT(accepted, 7800);
}

// The fuzz target's seeds, and what it has found, read alike by both.
TEST(TeamRecords, FuzzSeedsReplay) {
    const std::filesystem::path corpus =
        std::filesystem::path(REALMTAP_SOURCE_DIR) / "fuzz/corpus/server_team_records";
    std::size_t seeds = 0;
    // A missing directory makes the iterator throw, which fails the test instead of passing it
    // with no seeds read.
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        // Binary mode keeps the bytes exact where text mode would translate line ends.
        std::ifstream file(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
        // A null result means no problem was found. Otherwise it is the message, which is streamed
        // below only when the check fails and so is not null there.
        const char* problem = fuzz::CheckTeamRecords(bytes.data(), bytes.size());
        EXPECT_EQ(problem, nullptr) << entry.path() << ": " << problem;
        ++seeds;
    }
    EXPECT_GE(seeds, 6u);
}

}  // namespace
}  // namespace realmtap_server
