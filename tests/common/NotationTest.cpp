#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/QuillCommon.h"
#include "engine/Random.h"
#include "host/FakeHost.h"
#include "host/Host.h"

namespace {

struct NotationCase {
    double value;
    const char* text;
};

TEST(TransNumberPostfix, NotationTable) {
    const NotationCase cases[] = {
        {0, "0"},
        {7.5, "7.5"},
        {7.04, "7"},
        {999, "999"},
        {999.96, "1000.0"},  // rounding never carries into the next suffix
        {1000, "1.0A"},
        {1500, "1.5A"},
        {999000, "999.0A"},
        {999950, "1000.0A"},
        {999999, "1000.0A"},
        {1000000, "1.0B"},
        {2345678, "2.3B"},
        {1e78, "1000.0Y"},  // the divided double lands just below 1
        {1e81, "1000.0Z"},
        {1e144, "1.0VV"},
        {1e147, "1.0XX"},  // no "WW"
        {1e150, "1.0YY"},
        {1e153, "1.0ZZ"},
        {1e156, "1.0aaa"},
        {1e168, "1.0eee"},
        {1e171, "1.0"},  // the 58-step limit: no suffix
        {5e171, "5.0"},
        {1e174, "1000.0"},
        {-2.5, "-2.5"},
        {-1500, "-1500"},
        {-2e12, "-2000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuillCommon::TransNumberPostfix(c.value), c.text) << c.value;
    }
}

TEST(TransNumberPostfix, EverySuffixInOrder) {
    const std::string expected[] = {
        "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",   "K",   "L",   "M",   "N",
        "O",  "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",   "Y",   "Z",   "AA",  "BB",
        "CC", "DD", "EE", "FF", "GG", "HH", "II", "JJ", "KK", "LL",  "MM",  "NN",  "OO",  "PP",
        "QQ", "RR", "SS", "TT", "UU", "VV", "XX", "YY", "ZZ", "aaa", "bbb", "ccc", "ddd", "eee"};
    // 2 x 1000^k stays clear of the powers of ten that land below 1 after the divisions.
    for (int k = 1; k <= 56; ++k) {
        const std::string text = QuillCommon::TransNumberPostfix(2 * std::pow(1000.0, k));
        EXPECT_EQ(text, "2.0" + expected[k - 1]) << k;
    }
}

TEST(DoubleToString, NoOrOneDecimal) {
    const NotationCase cases[] = {
        {12, "12"},
        {12.5, "12.5"},
        {12.004, "12"},
        {12.05, "12.1"},
        {0, "0"},
        {-3.5, "-3.5"},
        {1e20, "100000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuillCommon::DoubleToString(c.value), c.text) << c.value;
    }
}

TEST(DoubleToString, WritesTheDigitsPrintfWrites) {
    // Ties of the binary value, halves, values past 2^53 and far below 1, both signs: the digits
    // must be printf's "%.0f" / "%.1f" (saved texts and labels have always shown those).
    std::mt19937_64 bits(7);
    std::vector<double> values = {
        0.05, 0.15,  0.25,  0.35, 2.5,   3.5,  0.45,     1e15 + 0.5, 9007199254740993.0,
        1e22, 1e300, -0.05, -2.5, -1e-7, 4.35, 123456.75};
    for (int i = 0; i < 2000; ++i) {
        const double magnitude = std::pow(10.0, static_cast<int>(bits() % 40) - 8);
        values.push_back(static_cast<double>(bits() % 1000000) / 1000.0 * magnitude *
                         (bits() % 2 ? 1 : -1));
    }
    // Exact halves and quarters of the binary value (ties of "%.0f" and "%.1f") and their
    // neighbours, at every scale up to the largest the short path takes and past it.
    for (double scale = 1; scale < 4e15; scale *= 3.7) {
        for (const double tie : {0.5, 0.25, 0.75, 0.05, 0.95}) {
            const double at = std::floor(scale) + tie;
            for (const double value : {at, std::nextafter(at, 0.0), std::nextafter(at, 1e300)}) {
                values.push_back(value);
                values.push_back(-value);
            }
        }
    }
    for (int i = 0; i < 20000; ++i) {
        values.push_back(
            std::ldexp(static_cast<double>(bits() >> 11), -static_cast<int>(bits() % 70)));
    }
    for (double value : values) {
        const std::string text = QuillCommon::DoubleToString(value);
        char expected[512];
        std::snprintf(expected, sizeof expected,
                      text.find('.') != std::string::npos ? "%.1f" : "%.0f", value);
        EXPECT_EQ(text, expected) << value;
    }
}

TEST(Notation, ShowsADecimalExactlyWhenTheTruncatedDigitIsNotZero) {
    // The decimal is shown by the digit at 10^-1 (below 1000 in the notation) or 10^-2 (plain
    // figures) of the value truncated, as fmod on the truncated double tells it: around the
    // ends of the range where the digit is read in integers, both signs, zeros, the smallest
    // values, and random values of every scale.
    std::vector<double> values = {0.0,    -0.0,    0.05,     0.1,     0.01,    -0.1,   999.9,
                                  999.09, -999.95, 5e-324,   -5e-324, 1e14,    -1e14,  1e15,
                                  -1e15,  9.99e12, -9.99e12, 1e13,    -1e13,   1e300,  -1e300,
                                  1e-300, 123.45,  -123.45,  99.995,  -99.995, 12.004, 12.05};
    for (double edge : {1e13, 1e14, 1e15, 1e16}) {
        for (double value : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e300)}) {
            for (double shown : {value / 100, value / 10, value}) {
                values.push_back(shown);
                values.push_back(-shown);
            }
        }
    }
    std::mt19937_64 bits(11);
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::pow(10.0, static_cast<int>(bits() % 40) - 20);
        values.push_back(static_cast<double>(bits() % 100000) * magnitude * (bits() % 2 ? 1 : -1));
    }
    const auto digit = [](double value, double scale) {
        return std::fmod(std::trunc(value * scale), scale) != 0.0;
    };
    for (double value : values) {
        const bool notationDecimal = !(value < 1000.0) || digit(value, 10.0);
        EXPECT_EQ(QuillCommon::TransNumberPostfix(value).find('.') != std::string::npos,
                  notationDecimal)
            << value;
        EXPECT_EQ(QuillCommon::DoubleToString(value).find('.') != std::string::npos,
                  digit(value, 100.0))
            << value;
    }
}

TEST(GetTimeStr, HoursMinutesSeconds) {
    const std::pair<int, const char*> cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},      {60, "00:01:00"}, {3725, "01:02:05"},
        {86399, "23:59:59"}, {360000, "100:00:00"}, {-5, "00:00:00"},  // a clock set back never
                                                                       // shows a broken time
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(QuillCommon::GetTimeStr(seconds), text) << seconds;
    }
}

TEST(Conversions, IntAndDoubleFromText) {
    EXPECT_EQ(QuillCommon::IntToString(-42), "-42");
    EXPECT_EQ(QuillCommon::IntToString(INT_MIN), "-2147483648");

    const std::pair<const char*, int> ints[] = {
        {"1225", 1225},
        {"  -17abc", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"0105", 105},
    };
    for (const auto& [text, value] : ints) {
        EXPECT_EQ(QuillCommon::StringToInt(text), value) << text;
    }

    const std::pair<const char*, double> doubles[] = {
        {"1.5", 1.5}, {"  -2.5e3x", -2500}, {".5", 0.5}, {"5.", 5}, {"1e", 1}, {"1e+", 1},
        {"inf", 0},   {"nan", 0},           {"0x10", 0}, {"", 0},   {"-", 0},  {"1.5e70", 1.5e70},
    };
    for (const auto& [text, value] : doubles) {
        EXPECT_EQ(QuillCommon::StringToDouble(text), value) << text;
    }
}

class GetRandomTest : public ::testing::Test {
protected:
    void TearDown() override { engine::SetProcessRandom(nullptr); }
};

TEST_F(GetRandomTest, DrawsFromTheProcessGenerator) {
    engine::SetProcessRandom(std::make_unique<engine::ScriptedBits>(std::vector<std::uint32_t>{
        engine::RawForUniform(1, 1, 1000), engine::RawForUniform(1000, 1, 1000),
        0xFFFFFFFFu,  // rejected: above the last whole bucket
        engine::RawForUniform(37, 1, 1000)}));
    EXPECT_EQ(QuillCommon::GetRandom(1, 1000), 1);
    EXPECT_EQ(QuillCommon::GetRandom(1, 1000), 1000);
    EXPECT_EQ(QuillCommon::GetRandom(1, 1000), 37);
    EXPECT_EQ(QuillCommon::GetRandom(3, 3), 3);
}

TEST(GetDayMMdd, ReadsTheHostDigits) {
    EXPECT_EQ(QuillCommon::getDayMMdd(), 0);  // no host method
    auto host = std::make_unique<FakeHost>();
    host->Answer("getDayMMdd", "1225");
    SetCurrentHost(std::move(host));
    EXPECT_EQ(QuillCommon::getDayMMdd(), 1225);
    SetCurrentHost(nullptr);
}

}  // namespace
