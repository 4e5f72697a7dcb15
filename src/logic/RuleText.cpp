/*
 * Builds display strings and image names from rule values, leaving localization and format
 * substitution to QuillCommon.
 */
#include "logic/RuleText.h"

#include "common/Enums.h"
#include "common/QuillCommon.h"

namespace RuleText {

std::string Local(const std::string& key, const std::string& fallback) {
    return QuillCommon::getInstance()->GetTextOrFallback(key, fallback);
}

std::string FormatInt(const std::string& format, int value) {
    return QuillCommon::FormatOne(format, std::to_string(value));
}

std::string Grade(int grade, int step) {
    static const char* const kLetters[] = {"F", "E", "D", "C", "B", "A", "S"};
    // Indexing by offset needs the grade constants to be consecutive and in the order of kLetters.
    std::string text = grade >= GRADE_F && grade <= GRADE_S ? kLetters[grade - GRADE_F] : "";
    // Integer division drops the remainder: step 10 adds nothing, 11 adds "1" and 25 adds "2".
    if (step / 11 > 0) {
        text += std::to_string(step / 11);
    }
    return text;
}

const char* RaceWord(int race) {
    return race == RACE_HUMAN ? "human" : race == RACE_DEMON ? "demon" : "elf";
}

std::string EnemyImageName(int race, int id) {
    return std::string(RaceWord(race)) + "-" + std::to_string(id) + ".png";
}

}  // namespace RuleText
