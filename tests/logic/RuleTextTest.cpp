#include <gtest/gtest.h>

#include "common/Enums.h"
#include "logic/RuleText.h"

namespace {

// The grade text the rules' notices print and the screens' grade labels show.
TEST(RuleTextGrade, LetterThenStepOverEleven) {
    struct Case {
        int grade;
        int step;
        const char* text;
    };
    const Case cases[] = {
        {GRADE_S, 22, "S2"}, {GRADE_F, 10, "F"}, {GRADE_D, 11, "D1"},   {GRADE_A, 0, "A"},
        {0, 0, ""},          {8, 33, "3"},       {GRADE_E, 120, "E10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleText::Grade(c.grade, c.step), c.text) << c.grade << " " << c.step;
    }
}

// Image names and text keys name a race by its word; an unknown race counts as the elves.
TEST(RuleTextRaceWord, OneWordPerRace) {
    EXPECT_STREQ(RuleText::RaceWord(RACE_HUMAN), "human");
    EXPECT_STREQ(RuleText::RaceWord(RACE_DEMON), "demon");
    EXPECT_STREQ(RuleText::RaceWord(RACE_ELF), "elf");
    EXPECT_STREQ(RuleText::RaceWord(0), "elf");
}

}  // namespace
