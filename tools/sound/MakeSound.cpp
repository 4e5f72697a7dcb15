// make-sound: synthesizes every sound effect and music track of the game into WAV files.
//
//   make-sound OUT_DIR [NAME...]
//
// Each sound is a few notes of simple voices (sine, triangle, square, saw, noise) under an
// envelope, mixed and scaled to its level: effects peak at about -8 dBFS, voices lower, music at
// about -12 dBFS so that effects stay on top of it. The game asks for "name.mp3"; the file written
// is "name.wav" (the window's mixer takes a WAV under the asked name's stem). Adding a sound is one
// entry of the table in Sounds().

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

enum class Wave { Sine, Triangle, Square, Saw, Noise };

struct Track {
    std::vector<float> samples;
    explicit Track(double seconds) : samples(static_cast<size_t>(seconds * kRate), 0.0f) {}
};

std::uint32_t noiseState = 22222;
float NoiseSample() {
    noiseState = noiseState * 1664525u + 1013904223u;
    return static_cast<float>((noiseState >> 9) & 0x7FFF) / 16384.0f - 1.0f;
}

float Oscillator(Wave wave, double phase) {
    const double p = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine:
            return static_cast<float>(std::sin(2 * M_PI * p));
        case Wave::Triangle:
            return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
        case Wave::Square:
            return p < 0.5 ? 0.6f : -0.6f;
        case Wave::Saw:
            return static_cast<float>(2 * p - 1) * 0.7f;
        case Wave::Noise:
            return NoiseSample();
    }
    return 0;
}

double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// One note: a voice from `start` for `length` seconds, its pitch gliding from `from` to `to` Hz,
// with an attack and an exponential decay, an optional vibrato and a one-pole low-pass.
struct Note {
    double start = 0, length = 0.1;
    double from = 440, to = 440;
    Wave wave = Wave::Sine;
    double gain = 1.0;
    double attack = 0.005;
    double decay = 8.0;  // per second, exponential
    double vibrato = 0;  // depth in semitones, at 5.5 Hz
    double lowpass = 0;  // cutoff in Hz; 0 = none
};

void Play(Track& track, const Note& n) {
    const size_t first = static_cast<size_t>(n.start * kRate);
    const size_t count = static_cast<size_t>(n.length * kRate);
    double phase = 0;
    float low = 0;
    const float alpha =
        n.lowpass > 0 ? static_cast<float>(1 - std::exp(-2 * M_PI * n.lowpass / kRate)) : 1.0f;
    for (size_t i = 0; i < count && first + i < track.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = n.from * std::pow(n.to / n.from, t / n.length) *
                         std::pow(2.0, n.vibrato * std::sin(2 * M_PI * 5.5 * t) / 12);
        phase += f / kRate;
        double env = t < n.attack ? t / n.attack : std::exp(-n.decay * (t - n.attack));
        // A short release so no note ends in a click.
        const double left = n.length - t;
        if (left < 0.01) {
            env *= left / 0.01;
        }
        low += alpha * (Oscillator(n.wave, phase) - low);
        track.samples[first + i] += static_cast<float>(low * env * n.gain);
    }
}

// Scales the track so its loudest sample is `peak` (of full scale).
void Level(Track& track, double peak) {
    float most = 0;
    for (float s : track.samples) {
        most = std::max(most, std::fabs(s));
    }
    if (most > 0) {
        for (float& s : track.samples) {
            s = static_cast<float>(s / most * peak);
        }
    }
}

bool WriteWav(const std::string& path, const Track& track) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    auto u32 = [f](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const std::uint32_t bytes = static_cast<std::uint32_t>(track.samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (float s : track.samples) {
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
        std::fwrite(&v, 2, 1, f);
    }
    return std::fclose(f) == 0;
}

// ----------------------------------------------------------------------------- the sounds

constexpr double kEffectPeak = 0.4;  // about -8 dBFS
constexpr double kVoicePeak = 0.18;  // an enemy cries at every hit: softer
constexpr double kMusicPeak = 0.25;  // about -12 dBFS

Track Hit(bool heavy) {
    Track t(heavy ? 0.3 : 0.14);
    Play(t, {0, heavy ? 0.25 : 0.1, heavy ? 150.0 : 180.0, 50, Wave::Sine, 1.0, 0.002,
             heavy ? 14.0 : 28});
    Play(t, {0, heavy ? 0.12 : 0.06, 1, 1, Wave::Noise, 0.7, 0.001, 40, 0, heavy ? 2500.0 : 3500});
    if (heavy) {
        Play(t, {0.01, 0.28, Midi(88), Midi(86), Wave::Triangle, 0.25, 0.002, 12});
    }
    Level(t, kEffectPeak);
    return t;
}

Track Click() {
    Track t(0.07);
    Play(t, {0, 0.06, 1300, 900, Wave::Triangle, 1.0, 0.001, 60});
    Level(t, kEffectPeak * 0.7);
    return t;
}

// Notes one after another, `step` seconds apart.
Track Melody(const std::vector<int>& notes, double step, double length, Wave wave, double decay,
             double peak, double tail = 0.2) {
    Track t(step * (notes.size() - 1) + length + tail);
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i] > 0) {
            Play(t, {i * step, length, Midi(notes[i]), Midi(notes[i]), wave, 1.0, 0.004, decay});
            Play(t, {i * step, length, Midi(notes[i] + 12), Midi(notes[i] + 12), Wave::Sine, 0.2,
                     0.004, decay * 1.5});
        }
    }
    Level(t, peak);
    return t;
}

Track Whoosh(double seconds, double from, double to) {
    Track t(seconds);
    const int pieces = 12;
    for (int i = 0; i < pieces; ++i) {
        const double cut = from * std::pow(to / from, static_cast<double>(i) / pieces);
        Play(t, {seconds * i / pieces, seconds / pieces * 1.6, 1, 1, Wave::Noise,
                 std::sin(M_PI * (i + 0.5) / pieces), 0.01, 2, 0, cut});
    }
    Level(t, kEffectPeak * 0.6);
    return t;
}

Track Step() {
    Track t(0.14);
    Play(t, {0, 0.12, 90, 60, Wave::Sine, 1.0, 0.002, 30});
    Play(t, {0, 0.05, 1, 1, Wave::Noise, 0.3, 0.001, 60, 0, 900});
    Level(t, kEffectPeak * 0.6);
    return t;
}

// An enemy's cry: a buzzing voice through a soft filter, its pitch falling.
Track Cry(double pitch, double fall, double seconds) {
    Track t(seconds + 0.05);
    Play(t, {0, seconds, pitch, pitch * fall, Wave::Saw, 1.0, 0.02, 6, 0.3, pitch * 5});
    Play(t, {0, seconds, pitch * 2, pitch * 2 * fall, Wave::Triangle, 0.3, 0.02, 6, 0.3});
    Level(t, kVoicePeak);
    return t;
}

Track Greeting(int race) {
    if (race == 1) {
        // A horn call.
        return Melody({67, 72, 76, 79}, 0.13, 0.35, Wave::Saw, 3.0, kEffectPeak);
    }
    if (race == 2) {
        Track t(1.2);
        const int notes[] = {79, 81, 84, 88, 86};
        for (int i = 0; i < 5; ++i) {
            Play(t,
                 {i * 0.16, 0.4, Midi(notes[i]), Midi(notes[i]), Wave::Sine, 1.0, 0.03, 3.5, 0.25});
        }
        Level(t, kEffectPeak);
        return t;
    }
    Track t(1.1);
    Play(t, {0, 1.0, 55, 41, Wave::Saw, 1.0, 0.05, 2.5, 0.2, 600});
    const int notes[] = {50, 53, 49};
    for (int i = 0; i < 3; ++i) {
        Play(t, {0.1 + i * 0.22, 0.4, Midi(notes[i]), Midi(notes[i]), Wave::Square, 0.5, 0.01, 4, 0,
                 1500});
    }
    Level(t, kEffectPeak);
    return t;
}

// A looped tune: a plucked melody over a bass and pad, bars of four beats; the loop point falls
// on a bar line so it repeats without a seam.
Track Tune(const std::vector<int>& melody, const std::vector<int>& roots, double beat, Wave lead) {
    const double bar = beat * 4;
    Track t(bar * roots.size());
    for (size_t b = 0; b < roots.size(); ++b) {
        const int root = roots[b];
        const double at = b * bar;
        for (int k = 0; k < 4; ++k) {
            Play(t, {at + k * beat, beat * 0.9, Midi(root - 12), Midi(root - 12), Wave::Triangle,
                     0.55, 0.01, 4});
        }
        for (int interval : {0, 4, 7}) {
            const int third = root % 12 == 9 || root % 12 == 2 || root % 12 == 4 ? 3 : 4;
            const int note = root + (interval == 4 ? third : interval);
            Play(t, {at, bar * 0.98, Midi(note), Midi(note), Wave::Sine, 0.12, 0.3, 0.6, 0.1});
        }
    }
    const double step = beat / 2;
    for (size_t i = 0; i < melody.size() && i * step < t.samples.size() / double(kRate); ++i) {
        if (melody[i] > 0) {
            Play(t, {i * step, step * 1.8, Midi(melody[i]), Midi(melody[i]), lead, 0.45, 0.005, 5});
        }
    }
    Level(t, kMusicPeak);
    return t;
}

struct Sound {
    const char* name;  // as the game asks for it
    std::function<Track()> make;
};

const std::vector<Sound>& Sounds() {
    static const std::vector<Sound> sounds = {
        {"Atk0.mp3", [] { return Hit(false); }},
        {"Atk1_1.mp3", [] { return Hit(true); }},
        {"BtnTouch.mp3", Click},
        {"popup.mp3",
         [] {
             return Melody({76, 83}, 0.07, 0.2, Wave::Triangle, 10, kEffectPeak * 0.7);
         }},
        {"getCoin.mp3",
         [] {
             return Melody({83, 88}, 0.06, 0.16, Wave::Square, 14, kEffectPeak * 0.6);
         }},
        {"gotchar.wav",
         [] {
             return Melody({72, 76, 79, 84, 88}, 0.07, 0.3, Wave::Triangle, 6, kEffectPeak);
         }},
        {"battle_Win.mp3",
         [] {
             return Melody({72, 76, 79, 84, 0, 84}, 0.11, 0.4, Wave::Square, 4, kEffectPeak);
         }},
        {"battle_Lose.mp3",
         [] {
             return Melody({67, 63, 60, 55}, 0.2, 0.45, Wave::Triangle, 3, kEffectPeak);
         }},
        {"battle_start.mp3",
         [] {
             Track t(0.8);
             for (int i = 0; i < 6; ++i) {
                 Play(t, {i * 0.06, 0.08, 1, 1, Wave::Noise, 0.5 + i * 0.08, 0.001, 40, 0, 1800});
             }
             Play(t, {0.36, 0.4, Midi(60), Midi(60), Wave::Saw, 0.8, 0.01, 5, 0, 2500});
             Play(t, {0.36, 0.4, Midi(67), Midi(67), Wave::Saw, 0.6, 0.01, 5, 0, 2500});
             Level(t, kEffectPeak);
             return t;
         }},
        {"humanfirst.mp3", [] { return Greeting(1); }},
        {"elffirst.mp3", [] { return Greeting(2); }},
        {"demonfirst.mp3", [] { return Greeting(3); }},
        {"floor.mp3", [] { return Whoosh(0.7, 300, 3000); }},
        {"move_walk01.mp3", Step},
        {"suffer_man01.mp3", [] { return Cry(120, 0.7, 0.22); }},
        {"suffer_man02.mp3", [] { return Cry(105, 0.6, 0.28); }},
        {"suffer_man03.mp3", [] { return Cry(135, 0.75, 0.18); }},
        {"suffer_woman01.mp3", [] { return Cry(260, 0.7, 0.22); }},
        {"suffer_woman02.mp3", [] { return Cry(230, 0.6, 0.26); }},
        {"suffer_woman03.mp3", [] { return Cry(290, 0.8, 0.18); }},
        // The title and play music: a calm tune in C, eight bars.
        {"BGM.mp3",
         [] {
             return Tune({72, 0,  76, 79, 77, 76, 74, 0,  72, 74, 76, 0,  74, 72, 71, 0,
                          69, 0,  72, 76, 74, 72, 71, 0,  72, 71, 69, 67, 69, 0,  0,  0,
                          72, 0,  76, 79, 81, 79, 77, 76, 74, 0,  77, 76, 74, 72, 71, 0,
                          69, 72, 71, 69, 67, 0,  71, 74, 72, 0,  0,  0,  67, 0,  0,  0},
                         {60, 57, 53, 55, 60, 57, 53, 55}, 0.42, Wave::Triangle);
         }},
        // The battle modes' music: quicker, in A minor.
        {"battle.mp3",
         [] {
             return Tune({69, 72, 76, 72, 69, 72, 76, 79, 77, 76, 74, 72, 71, 72, 74, 76,
                          69, 72, 76, 81, 79, 77, 76, 74, 72, 71, 69, 68, 69, 0,  69, 0},
                         {57, 53, 55, 52, 57, 53, 52, 57}, 0.3, Wave::Square);
         }},
    };
    return sounds;
}

std::string WavName(const std::string& name) {
    return name.substr(0, name.rfind('.')) + ".wav";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-sound OUT_DIR [NAME...]\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::set<std::string> only(argv + 2, argv + argc);
    int written = 0;
    for (const Sound& sound : Sounds()) {
        if (!only.empty() && !only.count(sound.name)) {
            continue;
        }
        noiseState = 22222;  // the same noise on every run
        const std::string path = out + "/" + WavName(sound.name);
        if (!WriteWav(path, sound.make())) {
            std::fprintf(stderr, "make-sound: cannot write %s\n", path.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("make-sound: %d sounds written\n", written);
    return 0;
}
