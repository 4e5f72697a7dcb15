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

}  // namespace
