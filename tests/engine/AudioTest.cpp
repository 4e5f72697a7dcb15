/*
 * Drives HeadlessAudio through its playback calls and reads back what it recorded. One test
 * installs a recorder as the current audio and puts the previous one back at its end; the other
 * uses a local recorder to show that the list of calls is bounded while the counters are not.
 */
#include "engine/Audio.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

TEST(HeadlessAudio, RecordsCallsAndTracksPauseState) {
    auto* audio = new engine::HeadlessAudio;
    // The unique_ptr takes ownership, so the raw pointer is good only until the previous audio is
    // put back; every check through it comes before that.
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
    // Index 4 is the second effect: music play, pause and resume take 0 to 2 and the first effect
    // 3. Queries such as IsMusicPlaying add no entry.
    const auto& call = audio->Calls()[4];
    EXPECT_EQ(call.op, "PlayEffect");
    EXPECT_EQ(call.pitch, 1.5f);
    EXPECT_EQ(call.pan, -0.5f);
    EXPECT_EQ(call.gain, 0.25f);
    EXPECT_EQ(call.id, second);

    engine::SetCurrentAudio(std::move(previous));
}

}  // namespace

namespace {

// A long headless run plays a sound at every hit: the record keeps the recent calls and counts
// the rest, so its memory does not grow with game time.
TEST(HeadlessAudio, KeepsTheLastCallsAndCountsEveryOne) {
    engine::HeadlessAudio audio;
    const std::size_t kept = engine::HeadlessAudio::kKeptCalls;
    const struct {
        std::size_t effects;
        // PlayMusic takes one entry itself, so kept - 1 effects just fill the record and one more
        // pushes the music out.
        std::size_t expectKept;
    } cases[] = {{0, 1}, {1, 2}, {kept - 1, kept}, {kept, kept}, {3 * kept + 7, kept}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effects);
        // One recorder serves all cases, so Clear must reset the counters along with the list.
        audio.Clear();
        audio.PlayMusic("BGM.mp3", true);
        for (std::size_t i = 0; i < c.effects; ++i) {
            audio.PlayEffect(i % 2 ? "hit.mp3" : "BtnTouch.mp3", false, 1, 0, 1);
        }
        EXPECT_EQ(audio.Calls().size(), c.expectKept);
        EXPECT_EQ(audio.CallCount("PlayMusic"), 1u);
        EXPECT_EQ(audio.CallCount("PlayEffect"), c.effects);
        // Odd rounds play hit.mp3, so its share rounds down: 7 effects give 3 hits and 4 touches.
        EXPECT_EQ(audio.EffectCount("hit.mp3"), c.effects / 2);
        EXPECT_EQ(audio.EffectCount("BtnTouch.mp3"), c.effects - c.effects / 2);
        EXPECT_EQ(audio.EffectCount("popup.mp3"), 0u);
        // The newest call is always there; the oldest go first.
        if (c.effects > 0) {
            EXPECT_EQ(audio.Calls().back().op, "PlayEffect");
            EXPECT_EQ(audio.EffectsPlayed().size(), std::min(c.effects, kept));
        }
        EXPECT_EQ(audio.Calls().front().op == "PlayMusic", c.effects < kept);
    }
}

}  // namespace
