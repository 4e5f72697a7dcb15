#pragma once

// Input scripts and input recording.
//
// An input script is a plain text file, one line per entry, that says what a player did and when:
//
//     # comments start with '#'
//     seed 7                     the random seed of the run (at most once, before any event)
//     clock 1767225600           the wall clock at the start, in seconds since the epoch
//     start launch               where the run starts: "launch" (intro, title) or "play"
//     store 3f5a...              the fingerprint of the store the recording started from
//     at 2.5 tap 197 480         a touch begun and ended at a design point
//     at 3 touch-begin 100 200   the parts of a touch, for drags
//     at 3.1 touch-move 120 200
//     at 3.2 touch-end 120 200
//     at 3.3 touch-cancel        the touch was taken away (the window lost focus mid-press)
//     at 4 back                  the platform back key (pressed and released)
//     at 5 background            the application goes to the background ...
//     at 9 foreground            ... and comes back
//     at 6 type "Player"         text typed into the edit box being edited
//     at 6.1 delete              the keyboard's backspace
//     at 6.2 return              the keyboard's return key (ends the editing)
//     at 6.3 dismiss             the keyboard closed without return
//     at 7 dump                  print the running scene's node tree with the time
//     at 8 save                  save every record, as the game does at a moment of progress
//
// Times are game seconds from the start of the run (every tick counts, also while a popup
// pauses the game) and never decrease from one line to the next. Points are design points
// (394 x 700, origin bottom left) inside the design area, edges included. A text is in double
// quotes with \" and \\ as its only escapes. A line is at most kMaxScriptLineBytes long, so a
// script of any size is read in memory bounded by its events.
//
// The recorder writes the same format, so a recorded session is a script: the desktop program
// and the headless player route every input event through an InputRecorder, which delivers it to
// the engine and, when recording, notes it with the time it arrived.

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

constexpr std::size_t kMaxScriptLineBytes = 4096;
// A script longer than this in events is not one a person or a recorder makes (the automatic
// player tapping five times a second records it in about two days of game time); the bound keeps
// the parsed script's memory bounded too.
constexpr std::size_t kMaxScriptEvents = 1'000'000;
// The design area, which holds every point a script may name.
constexpr float kScriptAreaWidth = 394;
constexpr float kScriptAreaHeight = 700;

struct InputEvent {
    enum class Kind {
        Tap,
        TouchBegin,
        TouchMove,
        TouchEnd,
        TouchCancel,
        Back,
        Background,
        Foreground,
        Type,
        Delete,
        Return,
        Dismiss,
        Dump,
        Save,
    };
    double at = 0;  // game seconds from the start of the run
    Kind kind = Kind::Tap;
    Vec2 point;        // the touch kinds
    std::string text;  // Type

    // Dump and Save are commands of a script run, not something a player does.
    bool IsPlayerInput() const { return kind != Kind::Dump && kind != Kind::Save; }
    bool operator==(const InputEvent&) const = default;
};

struct InputScript {
    std::optional<std::uint32_t> seed;
    std::optional<std::time_t> clock;
    std::optional<std::string> start;  // "launch" or "play"
    std::optional<std::string> store;  // the store's fingerprint (64 hex digits); older: none
    std::vector<InputEvent> events;
    bool operator==(const InputScript&) const = default;
};

// The event's word in a script ("tap", "touch-begin" ...).
const char* InputEventWord(InputEvent::Kind kind);

// Parses a whole script. On the first line that does not parse, returns false with
// "line N: what is wrong" in `error` and leaves `script` unspecified.
bool ParseInputScript(const std::string& text, InputScript& script, std::string& error);
// The same, read line by line from `in`: the text itself is never held whole.
bool ParseInputScript(std::istream& in, InputScript& script, std::string& error);

// The script as text, in the format ParseInputScript reads back to an equal script: every number
// is written in the fewest digits that read back to the same value (six decimals at most for
// the times a recorder notes).
std::string FormatInputScript(const InputScript& script);
std::string FormatInputEvent(const InputEvent& event);

// The first tick (counted from 0, at fixed steps of `tickSeconds`) before which an event at
// `at` seconds is delivered: the first tick that starts at or after it. Tolerates the rounding of
// written times.
std::uint64_t TickForTime(double at, double tickSeconds);

// Hands one player event to the engine as the platform layer would: touches to the Director,
// the back key as a press and a release, text to the edit box being edited (none: dropped),
// background and foreground to the live application object. Dump and Save do nothing here.
void DeliverInputEvent(const InputEvent& event);

// Seeds every random draw of a run from `seed`: the process-wide generator and, one seed of a
// sequence each, the fresh generators of the rules. A recorded run and its replay share it.
void SeedRunRandom(std::uint32_t seed);

// Routes input to the engine and, while recording, keeps every event with the game time it
// arrived at. The platform loop calls Advance after every tick so that the recorder knows the
// time; the seed, clock and start entries are the run's, given by the program that records.
class InputRecorder {
public:
    void StartRecording(std::optional<std::uint32_t> seed, std::optional<std::time_t> clock,
                        std::optional<std::string> start,
                        std::optional<std::string> store = std::nullopt);
    bool IsRecording() const { return recording_; }
    // Game seconds since the recorder was made.
    void Advance(double dt) { now_ += dt; }
    double Now() const { return now_; }

    void TouchBegan(Vec2 point) { Send({now_, InputEvent::Kind::TouchBegin, point, {}}); }
    void TouchMoved(Vec2 point) { Send({now_, InputEvent::Kind::TouchMove, point, {}}); }
    void TouchEnded(Vec2 point) { Send({now_, InputEvent::Kind::TouchEnd, point, {}}); }
    void TouchCancelled() { Send({now_, InputEvent::Kind::TouchCancel, {}, {}}); }
    void Tap(Vec2 point) { Send({now_, InputEvent::Kind::Tap, point, {}}); }
    void Back() { Send({now_, InputEvent::Kind::Back, {}, {}}); }
    // A platform whose back key goes down and up separately: the press is delivered at once and
    // the release is recorded as "back" (the game acts on the release; a replay presses and
    // releases then).
    void BackPressed();
    void BackReleased();
    void Background() { Send({now_, InputEvent::Kind::Background, {}, {}}); }
    void Foreground() { Send({now_, InputEvent::Kind::Foreground, {}, {}}); }
    void Type(const std::string& text) { Send({now_, InputEvent::Kind::Type, {}, text}); }
    void DeleteBackward() { Send({now_, InputEvent::Kind::Delete, {}, {}}); }
    void Return() { Send({now_, InputEvent::Kind::Return, {}, {}}); }
    void Dismiss() { Send({now_, InputEvent::Kind::Dismiss, {}, {}}); }
    // Delivers (player input) and records any event; a script run sends its lines through here
    // so that a replay recorded again gives the same script.
    void Send(const InputEvent& event);

    const InputScript& Recorded() const { return script_; }
    // Writes the recorded script to `path` (temporary file, then rename). False with the reason.
    bool WriteTo(const std::string& path, std::string& error) const;

    // Whether a recording may be written to `path`, asked before the run it records: not inside
    // `storeDir` (the store file itself or its neighbours), not something other than a regular
    // file (a link, a folder, a device), not a file that is not a recording unless `force`, and
    // in a folder that takes the file. False with the reason; nothing is left behind.
    static bool CheckTarget(const std::string& path, const std::string& storeDir, bool force,
                            std::string& error);
    // The first line of every recording.
    static const char* const kHeading;

private:
    bool recording_ = false;
    double now_ = 0;
    InputScript script_;
};

}  // namespace engine
