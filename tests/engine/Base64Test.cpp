#include "engine/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string AsText(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64, KnownTextsOfEveryPaddingLength) {
    // The test vectors of the base64 standard, which cover 0, 1 and 2 padding characters.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(engine::Base64Encode(plain), encoded);
        auto decoded = engine::Base64Decode(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(AsText(*decoded), plain);
    }
}

TEST(Base64, UsesPlusAndSlashWithoutLineBreaks) {
    const std::vector<unsigned char> bytes = {0xfb, 0xff, 0xbf, 0xfe};
    EXPECT_EQ(engine::Base64Encode(bytes.data(), bytes.size()), "+/+//g==");
    std::vector<unsigned char> long_input(300, 0xab);
    std::string text = engine::Base64Encode(long_input.data(), long_input.size());
    EXPECT_EQ(text.size(), 400u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(Base64, RandomBytesOfManyLengthsRoundTrip) {
    std::mt19937 generator(12345);
    for (std::size_t length = 0; length < 200; ++length) {
        std::vector<unsigned char> bytes(length);
        for (auto& byte : bytes) {
            byte = static_cast<unsigned char>(generator());
        }
        std::string text = engine::Base64Encode(bytes.data(), bytes.size());
        ASSERT_EQ(text.size(), engine::Base64EncodedLength(length));
        auto decoded = engine::Base64Decode(text);
        ASSERT_TRUE(decoded.has_value()) << length;
        EXPECT_EQ(*decoded, bytes) << length;
    }
}

TEST(Base64, RejectsMalformedText) {
    const char* cases[] = {
        "Zg=",                   // length not a multiple of 4
        "Zg",                    // unpadded
        "Zm9v\nYmFy",            // line break
        "Zm9 ",                  // blank
        "Zm9-",                  // URL-safe alphabet
        "Zm_v",                  // URL-safe alphabet
        "Z===",                  // too much padding
        "====",                  // padding only
        "Zg==Zm9v",              // padding in the middle
        "Z=9v",                  // padding in the middle of a group
        "Zh==",                  // one byte, but the unused bits are not zero
        "Zm9=",                  // two bytes, but the unused bits are not zero
        "Zm9v\x80\x81\x82\x83",  // bytes outside ASCII
    };
    for (const char* text : cases) {
        EXPECT_FALSE(engine::Base64Decode(text).has_value()) << text;
    }
    // A zero byte inside the text is not part of the alphabet either.
    EXPECT_FALSE(engine::Base64Decode(std::string_view("Zm\0v", 4)).has_value());
}

}  // namespace
