#pragma once

#include <cstdint>
#include <string>

#include "engine/InputRecording.h"

// A new player's way in, taken by the headless player as a person would: agree to the privacy
// notice when it is asked, read the story to its OK, tap the name box, type "Player" and confirm,
// close a notice the title shows (a name the game server says is taken: then try "PlayerB",
// "PlayerC" ...), pick the race asked for and confirm it. It only touches the
// screen through the input recorder (taps, typing, the back key), one action at a time with a
// person's moment of reaction between, so a recording of the run replays it.
class HeadlessWayIn {
public:
    static constexpr const char* kName = "Player";
    // The name of the `attempt`th try (0: "Player", 1: "PlayerB" ... up to "PlayerZ").
    static std::string NameForAttempt(int attempt);

    explicit HeadlessWayIn(int race) : race_(race) {}

    // Looks at the screen before tick `tick` and acts when something asks for it.
    void Step(std::uint64_t tick, engine::InputRecorder& input);

private:
    int race_;
    bool typed_ = false;
    int attempt_ = 0;
    std::uint64_t nextAction_ = 0;
};
