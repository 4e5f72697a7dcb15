#pragma once

#include <cstdint>
#include <string>

namespace engine::sdl {

// What a missing image stands for, guessed from its name, so that the generated placeholder looks
// like the thing it replaces: a full-screen background, a cover (a frame that text scrolls under:
// opaque at the top and bottom, open in the middle), an enemy of a race, a button (pressable,
// darker when it is the pressed image), an icon, a board or panel, a gauge, an effect, or a
// transparent holder.
enum class ArtKind {
    Holder,
    Dimmer,
    Background,
    Cover,
    Enemy,
    Button,
    Icon,
    Board,
    Gauge,
    Effect,
    Other
};

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct PlaceholderStyle {
    ArtKind kind = ArtKind::Other;
    Rgba fill;
    Rgba border;
    bool pressed = false;  // the pressed image of a button ("..._t.png")
    bool showName = true;  // the name written small in the middle
};

PlaceholderStyle StyleOfArt(const std::string& name);
const char* ArtKindName(ArtKind kind);

}  // namespace engine::sdl
