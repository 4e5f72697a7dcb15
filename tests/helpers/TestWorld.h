#pragma once

// Everything outside the game that a test controls, installed for the life of one object and put
// back when it goes:
// - the wall clock, standing at kNow until the test moves it;
// - a FakeHost that records every call; its save encoding is the plain text (Encode_data and
//   Decode_data echo), every other method is missing until the test answers it;
// - the recording headless audio;
// - both random sources on loud scripts (Rolls: every freshly seeded generator; Draws: the
//   process-wide generator of QuillCommon::GetRandom);
// - an empty key/value store in a temporary folder (TempStore), as the shared store;
// - the director and its pause put back at the end.
// Header-only, engine and host only, so every test folder can use it. Fixtures keep one as a
// member (see helpers/GameFixture.h for a fresh game on top of it).

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Random.h"
#include "helpers/RollScript.h"
#include "helpers/TempStore.h"
#include "host/FakeHost.h"
#include "host/Host.h"

class TestWorld {
public:
    // 14 November 2023, 22:13:20 UTC.
    static constexpr std::time_t kNow = 1700000000;

    TestWorld() {
        engine::WallClock::Set(kNow);
        auto host = std::make_unique<FakeHost>();
        host_ = host.get();
        host_->Echo("Encode_data");
        host_->Echo("Decode_data");
        SetCurrentHost(std::move(host));
        auto audio = std::make_unique<engine::HeadlessAudio>();
        audio_ = audio.get();
        previousAudio_ = engine::SetCurrentAudio(std::move(audio));
        engine::SetFreshRandomFactory([script = rolls_] {
            return std::unique_ptr<engine::RandomBits>(new ScriptBits(script));
        });
        engine::SetProcessRandom(std::make_unique<ScriptBits>(draws_));
    }
    ~TestWorld() {
        engine::Director::getInstance()->Resume();  // a notice pauses the engine
        engine::SetFreshRandomFactory({});
        engine::SetProcessRandom(nullptr);
        engine::WallClock::Reset();
        engine::SetCurrentAudio(std::move(previousAudio_));
        SetCurrentHost(nullptr);
    }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    FakeHost& Host() { return *host_; }
    // Replaces the fake host (a DesktopHost for texts from the real string files, say).
    void InstallHost(std::unique_ptr<::Host> host) {
        host_ = dynamic_cast<FakeHost*>(host.get());
        SetCurrentHost(std::move(host));
    }
    engine::HeadlessAudio& Audio() { return *audio_; }
    std::vector<std::string> Effects() const { return audio_->EffectsPlayed(); }
    RollScript& Rolls() { return *rolls_; }
    RollScript& Draws() { return *draws_; }
    TempStore& Store() { return store_; }

private:
    FakeHost* host_ = nullptr;  // null while another kind of host is installed
    engine::HeadlessAudio* audio_ = nullptr;
    std::unique_ptr<engine::Audio> previousAudio_;
    std::shared_ptr<RollScript> rolls_ = std::make_shared<RollScript>();
    std::shared_ptr<RollScript> draws_ = std::make_shared<RollScript>();
    TempStore store_;
};
