#include "engine/Audio.h"

#include <gtest/gtest.h>

namespace {

TEST(HeadlessAudio, RecordsCallsAndTracksPauseState) {
    auto* audio = new engine::HeadlessAudio;
    auto previous = engine::SetCurrentAudio(std::unique_ptr<engine::Audio>(audio));
    engine::Audio& current = engine::CurrentAudio();
    EXPECT_EQ(&current, audio);

    current.PlayMusic("BGM.mp3", true);
    current.PauseMusic();
    EXPECT_FALSE(current.IsMusicPlaying());
    current.ResumeMusic();
    EXPECT_TRUE(current.IsMusicPlaying());
    int first = current.PlayEffect("BtnTouch.mp3");
    int second = current.PlayEffect("popup.mp3", false, 1.5f, -0.5f, 0.25f);
    EXPECT_NE(first, second);
    current.PauseAllEffects();
    EXPECT_TRUE(audio->EffectsPaused());
    current.SetEffectsVolume(0.0f);
    EXPECT_EQ(current.EffectsVolume(), 0.0f);

    EXPECT_EQ(audio->EffectsPlayed(), (std::vector<std::string>{"BtnTouch.mp3", "popup.mp3"}));
    EXPECT_EQ(audio->CurrentMusic(), "BGM.mp3");
    const auto& call = audio->Calls()[4];
    EXPECT_EQ(call.op, "PlayEffect");
    EXPECT_EQ(call.pitch, 1.5f);
    EXPECT_EQ(call.pan, -0.5f);
    EXPECT_EQ(call.gain, 0.25f);
    EXPECT_EQ(call.id, second);

    engine::SetCurrentAudio(std::move(previous));
}

}  // namespace
