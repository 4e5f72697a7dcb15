// The mixer sound player on SDL's dummy sound device.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/sdl/MixerAudio.h"

namespace {

// Half a second of a 440 Hz tone as 16-bit mono PCM WAV.
void WriteTone(const std::string& path) {
    // 22050 / 2 gives 11025 samples, half a second at one sample per tick.
    const int rate = 22050, samples = rate / 2;
    std::vector<std::int16_t> pcm(samples);
    for (int i = 0; i < samples; ++i) {
        // A square wave: the integer division counts the half periods gone by, and its parity
        // picks the sign. Samples 0 to 25 give 0 and so -8000; sample 26 gives 26 * 880 / 22050 =
        // 1 and so 8000.
        pcm[i] = static_cast<std::int16_t>((i * 440 * 2 / rate) % 2 ? 8000 : -8000);
    }
    // Copies the value's bytes as they lie in memory, which is the order WAV wants on a
    // little-endian machine.
    auto le32 = [](std::ofstream& out, std::uint32_t v) {
        out.write(reinterpret_cast<char*>(&v), 4);
    };
    auto le16 = [](std::ofstream& out, std::uint16_t v) {
        out.write(reinterpret_cast<char*>(&v), 2);
    };
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t bytes = samples * 2;
    out << "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus 22050 bytes of samples here.
    le32(out, 36 + bytes);
    out << "WAVEfmt ";
    le32(out, 16);
    le16(out, 1);
    le16(out, 1);
    le32(out, rate);
    // Bytes per second, 22050 * 2 = 44100, then bytes per frame and bits per sample. These must
    // agree with the mono 16-bit data below.
    le32(out, rate * 2);
    le16(out, 2);
    le16(out, 16);
    out << "data";
    le32(out, bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

// Collects log lines for as long as it lives. The sink holds a pointer to this very object, so it
// must stay where it was built, and the destructor unhooks it before the vector goes away.
struct LogLines {
    std::vector<std::string> lines;
    LogLines() {
        engine::SetLogSink([](const std::string& line,
                              void* self) { static_cast<LogLines*>(self)->lines.push_back(line); },
                           this);
    }
    ~LogLines() { engine::SetLogSink(nullptr, nullptr); }
    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& line : lines) {
            // Adds one for a line that contains the text, however often it occurs there, so the
            // result counts lines.
            n += line.find(part) != std::string::npos;
        }
        return n;
    }
};

}  // namespace

TEST(MixerAudioTest, AMissingFileIsSilentLoggedOnceAndTheNextSoundStillPlays) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/realmtap-audio-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::filesystem::create_directories(std::string(dir) + "/hd");
    WriteTone(std::string(dir) + "/hd/BtnTouch.wav");
    engine::ImageCatalog::SetRoot(dir);
    {
        // Declared before the player and so destroyed after it: anything logged while the player
        // shuts down still finds a live sink.
        LogLines log;
        engine::sdl::MixerAudio audio;
        ASSERT_TRUE(audio.HasDevice());
        int missing = audio.PlayEffect("popup.mp3", false, 1, 0, 1);
        int again = audio.PlayEffect("popup.mp3", false, 1, 0, 1);
        EXPECT_GT(again, missing) << "ids keep increasing";
        EXPECT_FALSE(audio.IsEffectPlaying(missing));
        EXPECT_EQ(log.Count("popup.mp3"), 1) << "logged once";

        // The game asks for "name.mp3"; the generated sound is "name.wav".
        const int asked = audio.PlayEffect("BtnTouch.mp3", false, 1, 0, 1);
        EXPECT_TRUE(audio.IsEffectPlaying(asked));
        audio.StopEffect(asked);
        int tone = audio.PlayEffect("BtnTouch.wav", false, 1, 0, 1);
        EXPECT_TRUE(audio.IsEffectPlaying(tone));
        audio.StopEffect(tone);
        EXPECT_FALSE(audio.IsEffectPlaying(tone));

        audio.PlayMusic("BGM.mp3", true);  // missing music is silent too
        EXPECT_FALSE(audio.IsMusicPlaying());
        audio.PlayMusic("BtnTouch.wav", true);
        EXPECT_TRUE(audio.IsMusicPlaying());
        audio.PauseMusic();
        // A paused track counts as not playing, and resuming makes it count again.
        EXPECT_FALSE(audio.IsMusicPlaying());
        audio.ResumeMusic();
        EXPECT_TRUE(audio.IsMusicPlaying());
        audio.SetEffectsVolume(2);
        // The volume tops out at 1, so asking for 2 reads back as 1.
        EXPECT_EQ(audio.EffectsVolume(), 1.0f);
    }
    // The root is shared by the whole process, so it is put back for later tests. The player is
    // already gone by now, ahead of the removal of its sound files.
    engine::ImageCatalog::Reset();
    std::filesystem::remove_all(dir);
}
