/*
 * Checks how engine::NextCodePoint reads UTF-8: a helper calls it from the start of a string to
 * the end, and a table pairs well-formed and malformed texts with the code points expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Utf8.h"

namespace {

std::vector<std::uint32_t> CodePoints(const std::string& text) {
    std::vector<std::uint32_t> points;
    // NextCodePoint moves i itself; it has to advance on malformed bytes too, or this loop would
    // not end.
    for (std::size_t i = 0; i < text.size();) {
        points.push_back(engine::NextCodePoint(text, i));
    }
    return points;
}

TEST(Utf8, CodePointsOfWellFormedAndMalformedText) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::uint32_t> points;
    };
    const Case cases[] = {
        {"ascii", "Ab1", {'A', 'b', '1'}},
        {"two bytes", "\xc3\xa9", {0xE9}},
        {"three bytes", "\xea\xb0\x80!", {0xAC00, '!'}},
        {"four bytes", "\xf0\x9f\x98\x80", {0x1F600}},
        // A lead byte without its continuation counts as itself; the next byte starts anew.
        {"cut short", "\xea\xb0", {0xEA, 0xB0}},
        {"bad continuation",
         "\xc3"
         "A",
         {0xC3, 'A'}},
        {"lone continuation", "\x80z", {0x80, 'z'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePoints(c.text), c.points) << c.name;
    }
}

}  // namespace
