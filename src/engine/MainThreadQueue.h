#pragma once

#include <functional>

namespace engine {

// Work handed to the main thread from other threads (the HTTP worker's completions). Posting is
// thread-safe; the Director drains the queue once per tick, also while the game is paused, so a
// paused popup still receives its server replies. Nothing posted here ever runs on the poster's
// thread.
void PostToMainThread(std::function<void()> task);

// Runs every task posted so far, in posting order; tasks posted while draining wait for the next
// call. Called by Director::Tick; tests without a Director may call it directly.
void DrainMainThreadQueue();

}  // namespace engine
