/*
 * Pins how a dictionary stores, orders, finds and copies its members, and what the typed accessors
 * return when a member is absent or of another kind. Values go in through the setters and come
 * back through the getters. Where order matters, the dictionary is printed as JSON, since the
 * printed text follows the order of the entries. A long random run also compares it with a plain
 * list, to cover each way of finding a member.
 */
#include "store/Dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "store/JsonConverter.h"

namespace {

TEST(DictionaryAccessors, AbsentMembersGiveTheAbsentValues) {
    Dictionary dic;
    SetStringForDictionary("text", "x", &dic);
    // The second pass reads from a null dictionary, which must give the same results as a member
    // that is missing. The casts give both list elements one type.
    for (const Dictionary* from :
         {static_cast<const Dictionary*>(&dic), static_cast<const Dictionary*>(nullptr)}) {
        // Only whole numbers have -1 as their absent value, so a stored -1 cannot be told from a
        // missing member by this getter.
        EXPECT_EQ(GetIntFromDictionary("missing", from), -1);
        EXPECT_EQ(GetDoubleFromDictionary("missing", from), 0);
        EXPECT_FALSE(GetBoolFromDictionary("missing", from));
        EXPECT_EQ(GetStringFromDictionary("missing", from), "");
        EXPECT_EQ(GetArrayFromDictionary("missing", from), nullptr);
        EXPECT_EQ(GetDicFromDictionary("missing", from), nullptr);
    }
    // A member of another kind reads as absent.
    EXPECT_EQ(GetIntFromDictionary("text", &dic), -1);
    EXPECT_EQ(GetArrayFromDictionary("text", &dic), nullptr);
}

TEST(DictionaryAccessors, NumbersKeepBothViews) {
    Dictionary dic;
    SetIntForDictionary("i", 42, &dic);
    SetDoubleForDictionary("d", -7.75, &dic);
    SetDoubleForDictionary("huge", 1e300, &dic);
    EXPECT_EQ(GetIntFromDictionary("i", &dic), 42);
    EXPECT_EQ(GetDoubleFromDictionary("i", &dic), 42.0);
    // The whole-number view drops the fraction towards zero: -7.75 gives -7, not -8.
    EXPECT_EQ(GetIntFromDictionary("d", &dic), -7);
    EXPECT_EQ(GetDoubleFromDictionary("d", &dic), -7.75);
    // A value too big for an int is held at the largest int; a bare cast of 1e300 would be
    // undefined behaviour. The real view keeps the full value.
    EXPECT_EQ(GetIntFromDictionary("huge", &dic), 2147483647);
    EXPECT_EQ(GetDoubleFromDictionary("huge", &dic), 1e300);
}

TEST(DictionaryAccessors, FlagsAndNumbersStandInForEachOther) {
    // Older saves hold a flag where a counter is read now ("nP3").
    auto dic = JsonConverter::getInstance()->dictionaryFrom(R"({"t":true,"f":false,"n":3,"z":0})");
    EXPECT_EQ(GetIntFromDictionary("t", dic.get()), 1);
    EXPECT_EQ(GetIntFromDictionary("f", dic.get()), 0);
    EXPECT_TRUE(GetBoolFromDictionary("n", dic.get()));
    EXPECT_FALSE(GetBoolFromDictionary("z", dic.get()));
}

// Setting "a" again drops the old entry and appends the new one, even with another kind of value,
// so a,b becomes b,a. Adding "c" gives b,a,c, and removing "b" leaves a,c.
TEST(Dictionary, SettingAMemberReplacesItAtTheEnd) {
    Dictionary dic;
    SetIntForDictionary("a", 1, &dic);
    SetIntForDictionary("b", 2, &dic);
    SetStringForDictionary("a", "now text", &dic);
    EXPECT_EQ(dic.size(), 2u);
    EXPECT_EQ(JsonConverter::getInstance()->strFrom(&dic), R"({"b":2,"a":"now text"})");
    SetIntForDictionary("c", 3, &dic);
    EXPECT_TRUE(dic.Remove("b"));
    EXPECT_FALSE(dic.Remove("b"));
    // Removing the first entry shifts the later ones, so these lookups fail if a remembered
    // position is not corrected.
    EXPECT_EQ(GetStringFromDictionary("a", &dic), "now text");
    EXPECT_EQ(GetIntFromDictionary("c", &dic), 3);
    EXPECT_EQ(GetIntFromDictionary("b", &dic), -1);
    EXPECT_EQ(JsonConverter::getInstance()->strFrom(&dic), R"({"a":"now text","c":3})");
    SetIntForDictionary("ignored", 1, nullptr);  // a null dictionary is ignored
}

TEST(Dictionary, EveryMixOfSetsFindsAndRemovesMatchesAPlainList) {
    // Members are found through a hint, by walking, or through a hash index past 16 entries:
    // whatever the sizes and the orders, the entries and their order are those of a plain list
    // of pairs that does the same.
    std::mt19937 bits(11);
    for (int round = 0; round < 40; ++round) {
        Dictionary dic;
        std::vector<std::pair<std::string, int>> model;
        // Rounds use 3 to 42 different keys, so only from round 14 on (17 keys) can the dictionary
        // grow past 16 entries.
        const int keys = 3 + round;  // both sides of the index threshold
        for (int step = 0; step < 400; ++step) {
            const std::string key = "k" + std::to_string(bits() % keys);
            const int action = static_cast<int>(bits() % 10);
            auto at = std::find_if(model.begin(), model.end(),
                                   [&](const auto& entry) { return entry.first == key; });
            // Of ten actions, six set, two remove, one looks up and one replaces the dictionary by
            // a copy, so it tends to fill up while still shrinking now and then.
            if (action < 6) {
                SetIntForDictionary(key, step, &dic);
                // Erasing and then appending mirrors the rule that a member set again moves to the
                // end.
                if (at != model.end()) {
                    model.erase(at);
                }
                model.emplace_back(key, step);
            } else if (action < 8) {
                EXPECT_EQ(dic.Remove(key), at != model.end());
                if (at != model.end()) {
                    model.erase(at);
                }
            } else if (action == 8) {
                // Stored values are step numbers from 0 up, so -1 can only mean absent.
                EXPECT_EQ(GetIntFromDictionary(key, &dic), at != model.end() ? at->second : -1);
            } else {
                // The dictionary is replaced by a copy or a deep clone of itself; later steps then
                // show whether lookups still work on the new one.
                dic = bits() % 2 ? Dictionary(dic) : std::move(*dic.Clone());
            }
        }
        std::vector<std::pair<std::string, int>> stored;
        for (const auto& [key, value] : dic) {
            stored.emplace_back(key, value.IntView());
        }
        EXPECT_EQ(stored, model) << "round " << round;
        for (const auto& [key, value] : model) {
            EXPECT_EQ(GetIntFromDictionary(key, &dic), value) << key;
        }
    }
}

// From a,b,c the copy becomes b,c,a and then c,a. The original must keep its three entries, and
// adding "d" to the assigned one must not reach the copy.
TEST(Dictionary, ACopyKeepsTheOrderAndChangesApart) {
    Dictionary original;
    for (const char* key : {"a", "b", "c"}) {
        SetIntForDictionary(key, 1, &original);
    }
    Dictionary copy(original);
    SetIntForDictionary("a", 2, &copy);  // moves to the end of the copy only
    copy.Remove("b");
    Dictionary assigned;
    assigned = copy;
    SetIntForDictionary("d", 4, &assigned);
    EXPECT_EQ(JsonConverter::getInstance()->strFrom(&original), R"({"a":1,"b":1,"c":1})");
    EXPECT_EQ(JsonConverter::getInstance()->strFrom(&copy), R"({"c":1,"a":2})");
    EXPECT_EQ(JsonConverter::getInstance()->strFrom(&assigned), R"({"c":1,"a":2,"d":4})");
    EXPECT_EQ(GetIntFromDictionary("a", &assigned), 2);
    EXPECT_FALSE(assigned.Has("b"));
}

// The changes go into the nested list and dictionary of the original, through the pointers the
// getters return. A clone that shared either of them would print the added 2 or the 9.
TEST(Dictionary, CloneIsDeep) {
    auto dic = JsonConverter::getInstance()->dictionaryFrom(R"({"ar":[1],"o":{"k":1}})");
    auto copy = dic->Clone();
    GetArrayFromDictionary("ar", dic.get())->Add(Value::Int(2));
    SetIntForDictionary("k", 9, GetDicFromDictionary("o", dic.get()).get());
    EXPECT_EQ(JsonConverter::getInstance()->strFrom(copy), R"({"ar":[1],"o":{"k":1}})");
}

}  // namespace
