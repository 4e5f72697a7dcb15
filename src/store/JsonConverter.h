#pragma once

#include <memory>
#include <string>

#include "store/Dictionary.h"

// JSON text to dictionary and back, on cJSON. Numbers are printed by our own code in the classic
// fixed form that every saved record has always used:
//   zero                                              "0"
//   equal to its integer view (inside 32 bits)       "%d"          120, -5
//   other values without a fraction, below 1e60     "%.0f"        1234567890123
//   magnitude below 1e-6 or above 1e9               "%e"          1.500000e+70, 1.000000e-07
//   anything else                                    "%f"          0.500000
// A value of 1e60 and above therefore keeps seven significant digits once saved, and a fraction
// keeps six decimals. Infinities, which plain JSON cannot spell, are written "1e999" / "-1e999"
// (they read back as infinities, so a huge balance is never zeroed); NaN is written null.
class JsonConverter {
public:
    static JsonConverter* getInstance();

    // Unformatted JSON (no spaces, no line breaks); "null" for a null dictionary.
    std::string strFrom(const Dictionary* dic);
    std::string strFrom(const std::shared_ptr<Dictionary>& dic) { return strFrom(dic.get()); }
    std::string strFrom(const ValueArray* array);
    std::string strFrom(const std::shared_ptr<ValueArray>& array) { return strFrom(array.get()); }
    std::string strFrom(const Value& value);

    // A new dictionary, or null when `text` is not valid JSON (trailing text included) or its top
    // value is not an object.
    std::shared_ptr<Dictionary> dictionaryFrom(const std::string& text);
    // A new list, or null when `text` is not valid JSON or its top value is not an array.
    std::shared_ptr<ValueArray> arrayFrom(const std::string& text);

    // The text of one number in the form above.
    static std::string NumberText(double value);
    // NumberText(value) appended to `out`.
    static void AppendNumberText(std::string& out, double value);
};
