// Form decoding and the plain-text check every stored text passes, on the cases where a faster
// loop could go wrong: escapes at the very end, '+', and each kind of byte that is refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "http/FormFields.h"
#include "http/PlainText.h"

namespace realmtap_server {
namespace {

TEST(FormText, DecodesEscapesAndBlanksAndRefusesCutOrBadEscapes) {
    const struct {
        std::string text;
        std::optional<std::string> decoded;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a+b", "a b"},
        {"%41%42", "AB"},
        {"x%41", "xA"},
        {"%2B+%2b", "+ +"},
        {"%00", std::string(1, '\0')},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"a%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%4g", std::nullopt},
        {"ok%", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormDecode(c.text), c.decoded) << c.text;
    }
}

TEST(FormText, PlainTextIsPrintableUtf8) {
    const struct {
        std::string text;
        bool plain;
    } cases[] = {
        {"", true},
        {"Name 1 ~!", true},
        {"\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", true},
        {"a\tb", false},
        {"a\nb", false},
        {std::string("a\0b", 3), false},
        {"a\x7f", false},
        {"\xC3", false},
        {"x\xC3(", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainText(c.text), c.plain) << c.text;
    }
}

}  // namespace
}  // namespace realmtap_server
