#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <optional>
#include <string>

#include "common/Enums.h"
#include "engine/InputRecording.h"

// The headless player: the real game (launch, intro, title, the play scene `Game`) on the
// headless engine, in virtual time at the desktop's 60 ticks a second, on a store folder made by
// `save init` or by earlier play. Input comes from a script, from the automatic player (taps on
// the enemy zone at a steady rate, and a new player's way in through the title: name "Player",
// the race asked for), or both; every input goes through an InputRecorder, so the run can be
// written as a script and replayed to the same store.
//
// Determinism: the wall clock starts at the script's clock, else at the moment the store's game
// was last left ("nLastPrevTime"), else at kDefaultClock, and moves with game time; every random
// draw comes from the seed. The same store, seed and options give the same store, byte for byte.
// With a game server or platform service configured, a request's reply is delivered on the tick
// after it was sent (the run waits for it), so a reply takes no game time. The run ends as a
// player closing the game does: the application goes to the background, which saves every record.
struct HeadlessPlayOptions {
    static constexpr std::time_t kDefaultClock = 1767225600;  // 2026-01-01 00:00 UTC
    static constexpr double kTickSeconds = 1.0 / 60.0;
    // The enemy zone of the play scene: above the main deck, below the top bar.
    static constexpr float kTapX = 197;
    static constexpr float kTapY = 450;

    std::string storeDir;
    // Game seconds the run lasts; with a script and no length, until its last event.
    std::optional<double> seconds;
    double tapsPerSecond = 5;
    std::uint32_t seed = 1;
    int race = RACE_HUMAN;  // for a new player's way in
    std::optional<engine::InputScript> script;
    // "launch" (intro, title) or "play" (straight into the play scene); empty: a script's own
    // start, else launch with a script or for a new player, else play.
    std::string start;
    // A new player's way in is taken by the automatic player (off with a script or a replay:
    // they hold the way in themselves). Taps at a rate of 0 are none.
    bool autoWayIn = true;
    // Where the run's input is written as a script (empty: not recorded). Checked before the
    // run starts (engine::InputRecorder::CheckTarget): a path the recording may not take is
    // refused with nothing run.
    std::string recordPath;
    // A replay: a script that names the store it was recorded from runs only on that store.
    bool checkStore = false;
    // Replaces a file at recordPath that is not a recording, and replays on another store.
    bool force = false;
};

struct HeadlessPlayReport {
    bool newPlayer = false;  // the store held a player who had not started yet
    bool tookWayIn = false;  // the way in through the title reached the play scene
    std::string start;
    int stageBefore = 0, stepBefore = 0;
    int stageAfter = 0, stepAfter = 0;
    double silver = 0, gems = 0;
    int kills = 0, deaths = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    std::uint64_t ticks = 0;
    // Something the person who ran it should know that did not stop the run.
    std::string warning;
};

// Runs the game as the options say. `dumps` receives the node-tree dumps a script asks for.
// False with the reason in `error` when the store cannot be opened or written; nothing is
// changed in a store that did not open.
bool RunHeadlessPlay(const HeadlessPlayOptions& options, HeadlessPlayReport& report,
                     std::ostream& dumps, std::string& error);

// The report as the command prints it.
std::string DescribeHeadlessPlay(const HeadlessPlayReport& report);
