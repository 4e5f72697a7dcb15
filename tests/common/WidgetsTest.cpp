/*
 * Checks the helper's label fitting, sprite and label creation, font scaling and screen capture
 * against the headless engine, whose text metric is simple enough to work out the expected sizes
 * by hand. Most tests call static functions on a fresh label; the font and capture tests go
 * through the singleton and the director. Capture finishes only when the director ticks, so its
 * test must tick before it reads the result.
 */
#include <gtest/gtest.h>

#include "common/QuillCommon.h"
#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/ScreenCapture.h"
#include "helpers/TempStore.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class WidgetsTest : public ::testing::Test {
protected:
    // These settings are process-wide. The log sink and the screen writer in particular must not
    // outlast the test that installed them, since the sink points at a vector local to that test.
    void TearDown() override {
        engine::Director::getInstance()->Reset();
        engine::ImageCatalog::Reset();
        engine::SetScreenWriter(nullptr);
        engine::SetWritablePath("");
        engine::SetLogSink(nullptr, nullptr);
    }
};

TEST_F(WidgetsTest, AutoChangeSizeShrinksOnePointAtATimeUntilItFits) {
    // The headless metric: every character is half the font size wide, so 30 characters at size
    // 20 are 300 points.
    const std::string text(30, 'x');
    struct Case {
        float width;
        float expected;
    } cases[] = {{200, 13}, {300, 20}, {1000, 20}, {0.5f, 1}};
    // At size s the text is 15 * s wide. For width 200, size 14 gives 210 and is too wide, while
    // 13 gives 195 and fits. For width 0.5 no size fits, and the shrinking stops at 1.
    for (const auto& c : cases) {
        auto label = engine::Label::Create(text, "Thonburi", 20);
        ASSERT_EQ(label->TextSize().width, 300);
        QuillCommon::AutoChangeSizeForLabel(label.get(), c.width);
        EXPECT_EQ(label->FontSize(), c.expected) << c.width;
    }
    QuillCommon::AutoChangeSizeForLabel(nullptr, 10);  // nothing to shrink
}

TEST_F(WidgetsTest, FitInBoxWrapsAtSpacesAndShrinksUntilNoWordIsCut) {
    // The headless metric: a Latin character is half the font size wide, a CJK one the full
    // size; a line is the font size high. A boost button's text room: 30 x 19 points.
    struct Case {
        const char* text;
        float expected;
        std::vector<std::string> lines;
    } cases[] = {
        {"Auto", 10, {"Auto"}},
        {"Speed 2x", 9, {"Speed", "2x"}},  // two lines of 10 are too high
        {"\xe3\x82\xb9\xe3\x83\x94\xe3\x83\xbc\xe3\x83\x89 2\xe5\x80\x8d",
         7,
         {"\xe3\x82\xb9\xe3\x83\x94\xe3\x83\xbc\xe3\x83\x89", "2\xe5\x80\x8d"}},
        // One long word is never cut: it shrinks until it fits on one line.
        {"\xe3\x82\xb9\xe3\x83\x94\xe3\x83\xbc\xe3\x83\x89"
         "2\xe5\x80\x8d",
         5,
         {"\xe3\x82\xb9\xe3\x83\x94\xe3\x83\xbc\xe3\x83\x89"
          "2\xe5\x80\x8d"}},
    };
    // "Speed 2x" is 40 wide on one line at size 10, so it has to wrap in a box 30 wide. Two lines
    // of 10 are 20 high, over the limit of 19; at size 9 they take 18 and "Speed" is 22.5 wide, so
    // 9 is the result.
    for (const auto& c : cases) {
        auto label = engine::Label::Create(c.text, "Thonburi", 10);
        QuillCommon::FitLabelInBox(label.get(), {30, 19});
        EXPECT_EQ(label->FontSize(), c.expected) << c.text;
        EXPECT_EQ(label->Lines(), c.lines) << c.text;
        // Measures the finished label as well, so a right font size with a wrap that overflows the
        // box would still fail.
        EXPECT_LE(label->TextSize().width, 30) << c.text;
        EXPECT_LE(label->TextSize().height, 19) << c.text;
    }
    QuillCommon::FitLabelInBox(nullptr, {30, 19});  // nothing to fit
}

TEST_F(WidgetsTest, AWrapKeepsTheWordsWhenItCutsNone) {
    struct Case {
        std::vector<std::string> lines;
        const char* text;
        bool same;
    } cases[] = {
        {{"Speed", "2x"}, "Speed 2x", true},
        {{"Speed 2x"}, "Speed 2x", true},
        {{" Speed\t", "", "2x  "}, "\nSpeed \v\f 2x\r", true},  // any white space between
        {{}, "", true},
        {{"", " "}, " \t", true},
        {{"Spe", "ed 2x"}, "Speed 2x", false},  // a cut word
        {{"Speed"}, "Speed 2x", false},         // a word short
        {{"Speed", "2x", "!"}, "Speed 2x", false},
        {{"Speed", "2y"}, "Speed 2x", false},
        {{"Speed2x"}, "Speed 2x", false},
        {{}, "a", false},
        {{"a"}, "", false},
    };
    // Both sides are compared as sequences of words, and blank lines add none. "Spe" and "ed 2x"
    // give three words against the two of "Speed 2x", so a cut shows up; "Speed2x" gives one, so a
    // lost space does too.
    for (const auto& c : cases) {
        EXPECT_EQ(QuillCommon::SameWords(c.lines, c.text), c.same) << c.text;
    }
}

TEST_F(WidgetsTest, MissingImagesGiveTheBlankSprite) {
    // Only registered names count as present. An unregistered one still yields a sprite, so
    // callers get an object and not null.
    engine::ImageCatalog::Register("popup.png", {300, 200});
    auto present = QuillCommon::GetSprite("popup.png");
    auto missing = QuillCommon::GetSprite("no_such.png");
    ASSERT_TRUE(present);
    ASSERT_TRUE(missing);
    EXPECT_EQ(present->ImageName(), "popup.png");
    EXPECT_EQ(missing->ImageName(), "blank.png");

    auto label =
        QuillCommon::LabelSystemOrTTF("Stage 3", "fonts/x.ttf", 18, {100, 20},
                                      engine::TextHAlign::Center, engine::TextVAlign::Center);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->String(), "Stage 3");
    EXPECT_EQ(label->FontSize(), 18);
}

TEST_F(WidgetsTest, FontSizeFollowsTheVisibleHeight) {
    EXPECT_EQ(QuillCommon::getInstance()->GetFontSize(20), 20.0f);
    // The lower design height doubles the result, from 20 to 40. The Reset in TearDown undoes the
    // change for later tests.
    engine::Director::getInstance()->SetDesignResolution({394, 350},
                                                         engine::ResolutionPolicy::ExactFit);
    EXPECT_EQ(QuillCommon::getInstance()->GetFontSize(20), 40.0f);
}

TEST_F(WidgetsTest, CaptureKeepsThePathOrLogsTheFailure) {
    TempDir folder("realmtap-capture");
    const std::string dir = folder.Path();
    // Must be set before the capture, since the picture is written into this folder.
    engine::SetWritablePath(dir);
    std::vector<std::string> lines;
    engine::SetLogSink(
        [](const std::string& line, void* sink) {
            static_cast<std::vector<std::string>*>(sink)->push_back(line);
        },
        &lines);
    QuillCommon* common = QuillCommon::getInstance();
    // A known starting value, so the checks can tell an unchanged path from one set by the
    // capture.
    common->SetScreenShotImgPath("cp_screenshot_1.jpg");

    common->ScreenCapture();
    EXPECT_EQ(common->GetScreenShotImgPath(), "cp_screenshot_1.jpg");  // done at the next tick
    engine::Director::getInstance()->Tick(1.0 / 60);
    EXPECT_EQ(common->GetScreenShotImgPath(), dir + "/screenshot.png");
    EXPECT_TRUE(std::filesystem::exists(dir + "/screenshot.png"));

    // A writer that returns false plays a failed save: the path of the last good capture stays,
    // and one line goes to the log.
    engine::SetScreenWriter([](const std::string&) { return false; });
    common->ScreenCapture();
    engine::Director::getInstance()->Tick(1.0 / 60);
    EXPECT_EQ(common->GetScreenShotImgPath(), dir + "/screenshot.png");  // kept
    EXPECT_EQ(lines.back(), "Capture screen failed.\n");
}

}  // namespace
