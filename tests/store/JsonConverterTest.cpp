/*
 * Pins down how JsonConverter turns values into JSON text and reads them back. One group checks
 * the number text, first against a table and then against snprintf over pseudo-random doubles.
 * Another builds a Dictionary, writes it with strFrom and compares the exact text, or parses a
 * text and looks at the members or at a null result. The last group builds the same content in
 * cJSON and in a Dictionary and expects identical bytes from both printers. The tests share one
 * converter instance but build their own dictionaries, so they do not depend on the order they run
 * in.
 */
#include "store/JsonConverter.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

JsonConverter& Json() {
    return *JsonConverter::getInstance();
}

struct NumberCase {
    double value;
    const char* text;
};

TEST(JsonNumberText, PrintsTheClassicFixedForm) {
    const double inf = std::numeric_limits<double>::infinity();
    // The rows sit on both sides of the limits where the form changes. A whole number is written
    // in plain digits below 1e60, so 2^100 appears in full while 1e60 itself takes the exponent
    // form. A fraction keeps six decimals up to 1e9: 999999999.5 stays fixed, but 1000000000.5
    // becomes "1.000000e+09" and loses its half. Infinity has no JSON form, so it is written as
    // 1e999, a number too large for a double.
    const NumberCase cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {120, "120"},
        {-5, "-5"},
        {2147483647.0, "2147483647"},
        {-2147483648.0, "-2147483648"},
        {2147483648.0, "2147483648"},  // outside 32 bits: no longer "%d"
        {1234567890123.0, "1234567890123"},
        {0.5, "0.500000"},
        {13.65, "13.650000"},
        {-2.5, "-2.500000"},
        {999999999.5, "999999999.500000"},
        {1000000000.5, "1.000000e+09"},
        {1e-7, "1.000000e-07"},
        {1.5e70, "1.500000e+70"},
        {1e61, "1.000000e+61"},
        {1267650600228229401496703205376.0, "1267650600228229401496703205376"},  // 2^100
        {1e60, "1.000000e+60"},
        {static_cast<double>(0.1f), "0.100000"},
        {inf, "1e999"},
        {-inf, "-1e999"},
        {std::nan(""), "null"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(JsonConverter::NumberText(c.value), c.text) << c.value;
    }
}

TEST(JsonConverter, WritesUnformattedJsonInMemberOrder) {
    Dictionary dic;
    SetIntForDictionary("n", 7, &dic);
    SetDoubleForDictionary("d", 0.5, &dic);
    SetBoolForDictionary("b", true, &dic);
    SetStringForDictionary("s", "a \"quoted\"\nline", &dic);
    auto list = std::make_shared<ValueArray>();
    list->Add(Value::Int(1));
    list->Add(Value::Double(1.5e70));
    // A default-constructed Value stands for JSON null, and it holds its place in the array rather
    // than being dropped.
    list->Add(Value());
    SetArrayForDictionary("ar", list, &dic);
    SetDicForDictionary("o", std::make_shared<Dictionary>(), &dic);

    EXPECT_EQ(
        Json().strFrom(&dic),
        R"({"n":7,"d":0.500000,"b":true,"s":"a \"quoted\"\nline","ar":[1,1.500000e+70,null],"o":{}})");
}

TEST(JsonConverter, ReadsEveryKindBack) {
    // The numbers are chosen for the integer getter: 2.9 and -2.9 must both be cut toward zero,
    // giving 2 and -2, and 1e12 and -1e12 must stop at the limits of int instead of wrapping. The
    // double getter still sees 2.9, so the fraction is kept in the stored value and dropped on
    // reading.
    auto dic = Json().dictionaryFrom(
        R"({"i":2.9,"m":-2.9,"big":1e12,"small":-1e12,"b":false,"s":"t\u00e9","ar":[{"x":1}],"o":{"y":null},"inf":1e999})");
    ASSERT_TRUE(dic);
    EXPECT_EQ(GetIntFromDictionary("i", dic.get()), 2);
    EXPECT_DOUBLE_EQ(GetDoubleFromDictionary("i", dic.get()), 2.9);
    EXPECT_EQ(GetIntFromDictionary("m", dic.get()), -2);
    EXPECT_EQ(GetIntFromDictionary("big", dic.get()), std::numeric_limits<int>::max());
    EXPECT_EQ(GetIntFromDictionary("small", dic.get()), std::numeric_limits<int>::min());
    EXPECT_FALSE(GetBoolFromDictionary("b", dic.get()));
    // The getter's false could also come from a default, so the stored kind is checked as well.
    EXPECT_TRUE(dic->Find("b")->IsBool());
    EXPECT_EQ(GetStringFromDictionary("s", dic.get()), "t\xc3\xa9");
    auto list = GetArrayFromDictionary("ar", dic.get());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(GetIntFromDictionary("x", list->at(0).DictionaryView().get()), 1);
    auto nested = GetDicFromDictionary("o", dic.get());
    ASSERT_TRUE(nested);
    EXPECT_TRUE(nested->Find("y")->IsNull());
    EXPECT_TRUE(std::isinf(GetDoubleFromDictionary("inf", dic.get())));
}

TEST(JsonConverter, RoundTripKeepsTextAndOrder) {
    // The text is already in the writer's own form, with six decimals and no spaces, otherwise the
    // comparison could not hold. The names are deliberately not in alphabetical order, so a
    // container that sorted its keys would fail here.
    const std::string text =
        R"({"z":1,"a":[true,false,"x",{"k":0.250000}],"m":-1.000000e-07,"TIME_FLAG":1700000000})";
    EXPECT_EQ(Json().strFrom(Json().dictionaryFrom(text)), text);
}

TEST(JsonConverter, RefusesWhatIsNotOneJsonObject) {
    // Covers empty and broken input, valid JSON whose top level is not an object, and a complete
    // object followed by extra characters.
    const char* bad[] = {"",  "NODATA",   "{",    "{\"a\":}",    "[1,2]",
                         "5", "\"text\"", "null", "{} trailing", "{\"a\":1}}"};
    for (const char* text : bad) {
        EXPECT_EQ(Json().dictionaryFrom(text), nullptr) << text;
    }
    // The explicit length of 5 keeps the NUL and the second pair of braces in the string. Built
    // from the bare literal, it would end after "{}" and be accepted.
    EXPECT_EQ(Json().dictionaryFrom(std::string("{}\0{}", 5)), nullptr);
    // A repeated member: the last one counts, once.
    EXPECT_EQ(Json().strFrom(Json().dictionaryFrom(R"({"a":1,"b":2,"a":3})")), R"({"b":2,"a":3})");
    // Whitespace around the object is not trailing content, so it is accepted.
    EXPECT_NE(Json().dictionaryFrom(" {\"a\":1} \n"), nullptr);
    EXPECT_NE(Json().arrayFrom("[1,{}]"), nullptr);
    EXPECT_EQ(Json().arrayFrom("{}"), nullptr);
}

// The parser holds texts as C strings: a text with U+0000 in it would come back cut short ("ab"
// from "ab\u0000cd"), so such a document is refused whole. An escaped backslash before "u0000"
// is an ordinary text and reads back whole.
TEST(JsonConverter, RefusesATextHoldingTheNulCharacterRatherThanCuttingItShort) {
    EXPECT_EQ(Json().dictionaryFrom(R"({"strUserName":"ab\u0000cd"})"), nullptr);
    EXPECT_EQ(Json().dictionaryFrom(R"({"a":{"b":["\u0000"]}})"), nullptr);
    EXPECT_EQ(Json().arrayFrom(R"(["x\u0000"])"), nullptr);
    // Here the NUL is a raw byte inside the quotes rather than an escape; the length 11 carries it
    // past the literal's first terminator.
    EXPECT_EQ(Json().dictionaryFrom(std::string("{\"a\":\"b\0c\"}", 11)), nullptr);
    auto kept = Json().dictionaryFrom(R"({"a":"\\u0000","b":"\"\u0041"})");
    ASSERT_TRUE(kept);
    EXPECT_EQ(GetStringFromDictionary("a", kept.get()), "\\u0000");
    EXPECT_EQ(GetStringFromDictionary("b", kept.get()), "\"A");
}

TEST(JsonConverter, ExtremeNumbersStayValidJsonAndReadBack) {
    Dictionary dic;
    SetDoubleForDictionary("wide", -9.99e59, &dic);  // the longest "%.0f" text: 61 characters
    SetDoubleForDictionary("max", 1.7976931348623157e308, &dic);
    SetDoubleForDictionary("up", std::numeric_limits<double>::infinity(), &dic);
    SetDoubleForDictionary("nan", std::nan(""), &dic);
    auto back = Json().dictionaryFrom(Json().strFrom(&dic));
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::isinf(GetDoubleFromDictionary("up", back.get())));
    EXPECT_TRUE(back->Find("nan")->IsNull());
    // Exact equality holds because a whole number below 1e60 is written with all its digits. The
    // next value goes through the exponent form, which keeps six decimals, so
    // 1.7976931348623157e308 comes back as 1.797693e308.
    EXPECT_EQ(GetDoubleFromDictionary("wide", back.get()), -9.99e59);
    EXPECT_EQ(GetDoubleFromDictionary("max", back.get()), 1.797693e308);
}

}  // namespace

namespace {

// The printer writes the text straight from the values; it must keep the library's exact output
// (saved records and the backup payload are compared and parsed by others).
TEST(JsonConverter, PrintsTextsExactlyAsTheLibraryDoes) {
    // Holds each byte from 1 to 255. Zero is left out because it would end the C string handed to
    // cJSON.
    std::string every;
    for (int c = 1; c < 256; ++c) {
        every += static_cast<char>(c);
    }
    std::vector<std::string> texts = {every,
                                      "",
                                      "plain",
                                      "tab\there",
                                      "\x01\x1f\x7f",
                                      "caf\xc3\xa9",
                                      std::string("cut\0here", 8)};
    // Plain text is passed over eight bytes at a time: characters to escape at every place of
    // a word, in texts of every length around it.
    std::mt19937 bits(148);
    // Mixes bytes that need an escape (quote, backslash, newline, 0x1f) with neighbours that do
    // not, such as 0x7f, 0x80 and 0xff. The length 12 is given so that the final NUL counts as one
    // of the choices.
    const std::string kBytes = std::string("ab~\x7f\x80\xff\x1f \"\\\n\0", 12);
    for (int i = 0; i < 400; ++i) {
        // Lengths run from 0 to 39, so texts end at differing offsets within an eight-byte word.
        // The generator has a fixed seed, which makes a failing text come up again on the next
        // run.
        std::string text(bits() % 40, 'x');
        for (char& c : text) {
            if (bits() % 6 == 0) {
                c = kBytes[bits() % kBytes.size()];
            }
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        cJSON* object = cJSON_CreateObject();
        // The text serves as member name and as value, so the escaping of both is compared.
        // Passing c_str() makes cJSON stop at the first NUL, and the converter is expected to stop
        // there too: "cut\0here" prints as "cut".
        cJSON_AddItemToObject(object, text.c_str(), cJSON_CreateString(text.c_str()));
        cJSON* list = cJSON_CreateArray();
        cJSON_AddItemToArray(list, cJSON_CreateString(text.c_str()));
        cJSON_AddItemToArray(list, cJSON_CreateObject());
        cJSON_AddItemToArray(list, cJSON_CreateArray());
        cJSON_AddItemToObject(object, "list", list);
        char* printed = cJSON_PrintUnformatted(object);
        // Copied into a string first, because the printed buffer is released on the next line.
        const std::string expected = printed;
        cJSON_free(printed);
        // Deleting the root also frees the list and the strings, which the object took over when
        // they were added.
        cJSON_Delete(object);

        Dictionary dic;
        SetStringForDictionary(text, text, &dic);
        auto array = std::make_shared<ValueArray>();
        array->Add(Value::Text(text));
        array->Add(Value::Dic(std::make_shared<Dictionary>()));
        array->Add(Value::Array(std::make_shared<ValueArray>()));
        SetArrayForDictionary("list", array, &dic);
        EXPECT_EQ(Json().strFrom(&dic), expected);
    }
}

TEST(JsonNumberText, MatchesPrintfForEveryForm) {
    std::mt19937_64 random(20261224);
    std::uniform_int_distribution<uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns cover every magnitude; scaled integers and fractions the usual ones.
        uint64_t raw = bits(random);
        double value = 0;
        std::memcpy(&value, &raw, sizeof value);
        if (i % 3 == 1) {
            // Dropping 11 of the 64 bits leaves 53, which a double holds exactly; the scale then
            // runs from 2^-60 to 2^139, on both sides of the 1e60 limit.
            value = std::ldexp(static_cast<double>(raw >> 11), static_cast<int>(raw % 200) - 60);
        } else if (i % 3 == 2) {
            // The shift of 0 to 63 places varies the size and keeps the sign, and the division
            // leaves up to three decimals, as in ordinary prices and rates.
            value = static_cast<double>(static_cast<int64_t>(raw) >> (raw % 64)) / 1000.0;
        }
        // Infinity and NaN have texts of their own that none of the printf forms below would give;
        // the table test covers them and zero.
        if (!std::isfinite(value) || value == 0) {
            continue;
        }
        char expected[400];
        // The order of these branches matters. 2000000000 is above 1e9 but must print as plain
        // digits, so whole numbers are settled before the exponent test. What reaches that test is
        // either a fraction or at least 1e60 in size.
        if (value == static_cast<double>(TruncateToInt32(value))) {
            std::snprintf(expected, sizeof expected, "%d", TruncateToInt32(value));
        } else if (std::floor(value) == value && std::fabs(value) < 1.0e60) {
            std::snprintf(expected, sizeof expected, "%.0f", value);
        } else if (std::fabs(value) < 1.0e-6 || std::fabs(value) > 1.0e9) {
            std::snprintf(expected, sizeof expected, "%e", value);
        } else {
            std::snprintf(expected, sizeof expected, "%f", value);
        }
        // Stops at the first mismatch and prints the value in hexadecimal form, which shows the
        // exact double where decimal digits could hide the difference.
        ASSERT_EQ(JsonConverter::NumberText(value), expected) << std::hexfloat << value;
    }
}

}  // namespace
