/*
 * Checks the text form of recorded input sessions and the recorder that produces it. A script has
 * optional header lines followed by timed events; the parser turns it into an InputScript or
 * reports the line it refuses, and the formatter writes it back. The tests parse, format and parse
 * again, comparing the parsed values and not the text. The recorder test sends input through a
 * live scene and compares the recorded script with the expected lines.
 */
#include "engine/InputRecording.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/Director.h"
#include "engine/Scene.h"

namespace {

using engine::InputEvent;
using engine::InputScript;
using Kind = engine::InputEvent::Kind;

// The input also holds a comment, an empty line, an indented line, a CRLF ending and two events at
// the same time, all of which the parser must accept.
TEST(InputScript, ReadsEveryEntryAndWritesItBackTheSame) {
    const std::string text =
        "# a session\n"
        "seed 7\n"
        "clock 1767225600\n"
        "start launch\n"
        "\n"
        "at 0 dump\n"
        "at 2.5 tap 197 480\n"
        "  at 3 touch-begin 100.5 200\r\n"
        "at 3.1 touch-move 120 200\n"
        "at 3.2 touch-end 120 200\n"
        "at 3.3 touch-cancel\n"
        "at 4 back\n"
        "at 5 background\n"
        "at 5 foreground\n"
        "at 6 type \"Al \\\"Bo\\\\\"\n"
        "at 6.1 delete\n"
        "at 6.2 return\n"
        "at 6.3 dismiss\n"
        "at 7 save\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(engine::ParseInputScript(text, script, error)) << error;
    EXPECT_EQ(script.seed, 7u);
    EXPECT_EQ(script.clock, 1767225600);
    EXPECT_EQ(script.start, "launch");
    // Headers, comments and blank lines make no events, so "dump" is event 0 and "save" is event
    // 13.
    ASSERT_EQ(script.events.size(), 14u);
    EXPECT_EQ(script.events[1], (InputEvent{2.5, Kind::Tap, {197, 480}, {}}));
    EXPECT_EQ(script.events[2], (InputEvent{3, Kind::TouchBegin, {100.5f, 200}, {}}));
    EXPECT_EQ(script.events[5].kind, Kind::TouchCancel);
    // In the script the text reads "Al \"Bo\\" with its escapes. Parsed, it keeps one quote before
    // Bo and one backslash after it.
    EXPECT_EQ(script.events[9].text, "Al \"Bo\\");
    EXPECT_EQ(script.events[12].kind, Kind::Dismiss);
    EXPECT_EQ(script.events[13].kind, Kind::Save);
    EXPECT_FALSE(script.events[13].IsPlayerInput());

    InputScript again;
    ASSERT_TRUE(engine::ParseInputScript(engine::FormatInputScript(script), again, error)) << error;
    EXPECT_EQ(again, script);
    // Numbers are written in short form, with no trailing zeros: 197 and not 197.000000.
    EXPECT_EQ(engine::FormatInputEvent(script.events[1]), "at 2.5 tap 197 480");
}

TEST(InputScript, RefusesABadLineWithItsNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"at 1 tap 1 2\njump\n", "line 2: expected"},
        {"at 1 fly\n", "line 1: unknown event \"fly\""},
        {"at x tap 1 2\n", "line 1: \"at\" takes a time"},
        {"at -1 back\n", "line 1: \"at\" takes a time"},
        {"at inf back\n", "line 1: \"at\" takes a time"},
        {"at 1 back\nat 0.5 back\n", "line 2: the time 0.5 is before"},
        {"at 1 tap 1\n", "line 1: \"tap\" takes a point"},
        {"at 1 tap 1 nan\n", "line 1: \"tap\" takes a point"},
        {"at 1 back now\n", "line 1: \"back\" takes nothing"},
        {"at 1 type Player\n", "line 1: \"type\" takes one text"},
        {"at 1 type \"Play\n", "line 1: the text has no closing"},
        {"at 1 type \"a\\nb\"\n", "line 1: a text may escape"},
        {"seed -3\n", "line 1: the seed is a whole number"},
        {"seed 1\nseed 2\n", "line 2: a second \"seed\""},
        {"at 1 back\nclock 5\n", "line 2: \"clock\" must come before"},
        {"start title\n", "line 1: start is"},
        {"#ok\n\n\nat 2 tap 1 2 3\n", "line 4: \"tap\" takes a point"},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(engine::ParseInputScript(c.text, script, error)) << c.text;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
}

TEST(InputScript, TimesLandOnTheTickThatStartsAtOrAfterThem) {
    const double tick = 1.0 / 60.0;
    EXPECT_EQ(engine::TickForTime(0, tick), 0u);
    EXPECT_EQ(engine::TickForTime(2.5, tick), 150u);
    // 0.01 s is 0.6 of a tick, so the event waits for tick 1; 2.5 s above is exactly 150 ticks.
    EXPECT_EQ(engine::TickForTime(0.01, tick), 1u);
    // Beyond the count's range the tick is its last one, not a wrapped or undefined number.
    EXPECT_EQ(engine::TickForTime(1e300, tick), std::numeric_limits<std::uint64_t>::max());
    // A recorded time, written with six decimals, comes back to its own tick.
    for (std::uint64_t ticks : {1ull, 59ull, 61ull, 12345ull, 216000ull}) {
        InputEvent event{static_cast<double>(ticks) * tick, Kind::Back, {}, {}};
        InputScript script;
        std::string error;
        ASSERT_TRUE(engine::ParseInputScript(engine::FormatInputEvent(event), script, error));
        // A written time may lie slightly past the start of its tick. Tick 61 starts at 1.01666...
        // s, which at six decimals is 1.016667, or 61.00002 ticks. Plain rounding up would give
        // 62, so the conversion has to tolerate this.
        EXPECT_EQ(engine::TickForTime(script.events[0].at, tick), ticks);
    }
}

TEST(InputRecorder, DeliversEveryEventAndNotesItsTime) {
    engine::Director* director = engine::Director::getInstance();
    director->Reset();
    engine::Ref<engine::Scene> scene = engine::Scene::Create();
    int taps = 0, backs = 0;
    auto touch = engine::Make<engine::TouchListener>();
    touch->onBegan = [](const engine::Touch&) { return true; };
    touch->onEnded = [&taps](const engine::Touch&) { ++taps; };
    scene->AddTouchListener(touch);
    auto keys = engine::Make<engine::KeyListener>();
    // The comparison adds one for the Back key and nothing for any other key.
    keys->onReleased = [&backs](engine::KeyCode key) { backs += key == engine::KeyCode::Back; };
    scene->AddKeyListener(keys);
    director->RunWithScene(scene);

    engine::InputRecorder recorder;
    recorder.Tap({10, 10});  // not recording yet: delivered only
    // The recorder's clock starts from zero here, so the steps of 0.5, 0.25 and 0.1 below put
    // events at 0.5, 0.75 and 0.85.
    recorder.StartRecording(3u, 1767225600, std::string("play"));
    recorder.Advance(0.5);
    recorder.Tap({197, 480});
    recorder.Advance(0.25);
    recorder.Back();
    recorder.BackPressed();  // a desktop key: down, then up a moment later
    recorder.Advance(0.1);
    recorder.BackReleased();
    recorder.Type("ignored without an edit box");
    // Both taps reached the scene, though the one made before recording began is missing from the
    // script.
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(backs, 2);
    // The separate key press leaves no line of its own; its "back" is noted at the release, at
    // 0.85. The typed text is noted even though no edit box took it.
    EXPECT_EQ(engine::FormatInputScript(recorder.Recorded()),
              "seed 3\nclock 1767225600\nstart play\n"
              "at 0.5 tap 197 480\n"
              "at 0.75 back\n"
              "at 0.85 back\n"
              "at 0.85 type \"ignored without an edit box\"\n");
    // The Director is shared by the whole process, so this scene is ended here and not left
    // running for the next test.
    director->End();
    director->Reset();
}

// Whatever number the parser takes, the writer writes so that it reads back equal: huge times
// were cut to 64 bytes, tiny points written as 0.
TEST(InputScript, EveryNumberItTakesIsWrittenBackEqual) {
    // The times reach up to the largest finite double, and the points go down to about the
    // smallest normal float.
    const char* lines[] = {
        "at 0 tap 0 0",
        "at 1e300 back",
        "at 1.7976931348623157e308 back",
        "at 0.016666666666666666 tap 197.3 450.25",
        "at 1e-300 tap 1e-7 3.4e-38",
        "at 123456789.123456789 tap 393.99999 699.9999999",
        "at 2592000 tap 394 700",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        InputScript script;
        std::string error;
        ASSERT_TRUE(engine::ParseInputScript(std::string(line) + "\n", script, error)) << error;
        const std::string written = engine::FormatInputScript(script);
        // Written out in plain digits, 1e300 alone would take 301 characters, so the bound demands
        // a compact form.
        EXPECT_LT(written.size(), 80u) << written;
        InputScript again;
        ASSERT_TRUE(engine::ParseInputScript(written, again, error)) << error << ": " << written;
        EXPECT_EQ(again, script) << written;
    }
    // What the recorder notes keeps the short form recordings have always had.
    InputEvent event{150.00000000003, Kind::Tap, {197, 450}, {}};
    engine::InputRecorder recorder;
    recorder.StartRecording(1u, 1767225600, std::string("play"), std::string(64, 'a'));
    // The recorder notes this time as "at 150": the tiny excess is dropped, unlike in the exact
    // round trips above.
    recorder.Advance(event.at);
    recorder.Send(event);
    EXPECT_EQ(engine::FormatInputScript(recorder.Recorded()),
              "seed 1\nclock 1767225600\nstart play\nstore " + std::string(64, 'a') +
                  "\nat 150 tap 197 450\n");
}

TEST(InputScript, LinesAndWordsAreBoundedAndPointsLieInTheDesignArea) {
    struct Case {
        std::string text;
        const char* error;  // empty: parses
    };
    // The length limit holds for comments too, as the line of 73,400,320 "#" characters shows.
    // Long unknown words are cut in the message, with a multi-byte character at the front kept
    // intact. The design area includes its edges: 394 700 and 0 0 parse, while 394.001 and -0.5
    // are refused.
    const Case cases[] = {
        {"at 1 type \"" + std::string(4000, 'a') + "\"\r\n", ""},
        {"at 1 back\nat 1 type \"" + std::string(5000, 'a') + "\"\n",
         "line 2: longer than 4096 bytes"},
        {std::string(70u << 20, '#'), "line 1: longer than 4096 bytes"},
        {"at 1 " + std::string(4000, 'y') + "\n",
         "line 1: unknown event \"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...\""},
        {"at 1 \xea\xb0\x80" + std::string(40, 'z') + "\n",
         "line 1: unknown event \"\xea\xb0\x80zzzzzzzzzzzzzzzzzzzzzzzzzzzzz...\""},
        {"at 1 tap 1e39 450\n", "line 1: \"tap\" takes a point inside the design area"},
        {"at 1 touch-move 394.001 0\n", "takes a point inside"},
        {"at 1 touch-end 0 -0.5\n", "takes a point inside"},
        {"at 1 tap 394 700\nat 2 tap 0 0\n", ""},
        {"store 12ab\n", "line 1: the store's fingerprint is 64 hexadecimal digits"},
        {"store " + std::string(64, 'f') + "\nstore " + std::string(64, 'f') + "\n",
         "line 2: a second \"store\""},
        {"at 1 back\nstore " + std::string(64, '0') + "\n", "line 2: \"store\" must come before"},
    };
    for (const Case& c : cases) {
        // Shows just the start of the text, since one case is 70 MiB long.
        SCOPED_TRACE(c.text.substr(0, 60));
        InputScript script;
        std::string error;
        const bool parsed = engine::ParseInputScript(c.text, script, error);
        EXPECT_EQ(parsed, std::string(c.error).empty()) << error;
        if (!parsed) {
            // Some cases leave out the line number, so the expected text may stand anywhere in the
            // message.
            EXPECT_NE(error.find(c.error), std::string::npos) << error.substr(0, 200);
            // However long the refused line is, the message must stay short.
            EXPECT_LT(error.size(), 300u);
        }
    }
}

}  // namespace
