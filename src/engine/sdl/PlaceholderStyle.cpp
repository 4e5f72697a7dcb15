/*
 * Chooses the look of a piece of art from its file name alone: a kind, a fill, a border and
 * whether the name is shown. StyleOfArt lower-cases the name, notes the pressed suffix and the
 * race, then walks a chain of tests in which the first match decides; a pressed name finally gets
 * a darker fill. Most tests look for a piece of text anywhere in the name, so their order matters:
 * moving a branch or adding a short word can change the style of names that matched further down.
 */
#include "engine/sdl/PlaceholderStyle.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace engine::sdl {
namespace {

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 0x7F would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasAny(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        if (text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool StartsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

// The race a name belongs to: 1 human, 2 elf, 3 demon, 0 none.
int RaceOf(const std::string& lower) {
    // Plain substring tests, first hit wins: "race_12.png" counts as race 1 and "shelf.png" as
    // elf.
    if (HasAny(lower, {"human", "race_1"})) {
        return 1;
    }
    if (HasAny(lower, {"elf", "race_2"})) {
        return 2;
    }
    if (HasAny(lower, {"demon", "race_3"})) {
        return 3;
    }
    return 0;
}

Rgba RaceColour(int race) {
    switch (race) {
        case 1:
            return {70, 110, 200, 255};
        case 2:
            return {60, 160, 80, 255};
        case 3:
            return {170, 50, 60, 255};
        default:
            return {140, 120, 100, 255};
    }
}

// Scales the colour and keeps alpha. The product is computed as int, so it does not overflow a
// byte; fractions are cut off. {220, 40, 40} at 60 percent gives {132, 24, 24}.
Rgba Darker(Rgba c, int percent) {
    auto f = [percent](std::uint8_t v) { return static_cast<std::uint8_t>(v * percent / 100); };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

}  // namespace

const char* ArtKindName(ArtKind kind) {
    switch (kind) {
        case ArtKind::Holder:
            return "holder";
        case ArtKind::Dimmer:
            return "dimmer";
        case ArtKind::Background:
            return "background";
        case ArtKind::Cover:
            return "cover";
        case ArtKind::Enemy:
            return "enemy";
        case ArtKind::Button:
            return "button";
        case ArtKind::Icon:
            return "icon";
        case ArtKind::Board:
            return "board";
        case ArtKind::Gauge:
            return "gauge";
        case ArtKind::Effect:
            return "effect";
        case ArtKind::Other:
            return "other";
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn when a new kind lacks a name.
    return "other";
}

PlaceholderStyle StyleOfArt(const std::string& name) {
    const std::string lower = Lower(name);
    PlaceholderStyle style;
    // The length must exceed 6, so a file called just "_t.png" is not a pressed state.
    style.pressed = lower.size() > 6 && lower.compare(lower.size() - 6, 6, "_t.png") == 0;
    const int race = RaceOf(lower);

    if (lower == "blank.png" || StartsWith(lower, "blank_mid") || StartsWith(lower, "blank_chr")) {
        // Fully transparent, so the art takes up its place without being seen.
        style.kind = ArtKind::Holder;
        style.fill = {0, 0, 0, 0};
        style.border = {0, 0, 0, 0};
        style.showName = false;
    } else if (lower == "black_blank.png") {
        style.kind = ArtKind::Dimmer;
        style.fill = {0, 0, 0, 160};
        style.border = {0, 0, 0, 0};
        style.showName = false;
    } else if (lower == "white_bg.png") {
        style.kind = ArtKind::Background;
        style.fill = {250, 250, 250, 255};
        style.border = {250, 250, 250, 255};
        style.showName = false;
    } else if (lower == "black_bg.png") {
        style.kind = ArtKind::Background;
        style.fill = {18, 18, 24, 255};
        style.border = {18, 18, 24, 255};
        style.showName = false;
    } else if (HasAny(lower, {"cover"})) {
        style.kind = ArtKind::Cover;
        style.fill = {40, 48, 70, 255};
        style.border = {28, 34, 50, 255};
        style.showName = false;
    } else if (lower.rfind("video ", 0) == 0) {
        style.kind = ArtKind::Background;  // the stand-in of a video that cannot play
        style.fill = {0, 0, 0, 255};
        style.border = {0, 0, 0, 255};
    } else if (HasAny(lower, {"_mask"})) {
        // Tested ahead of the gauges, so "hp_gage_mask.png" stays plain white instead of turning
        // red.
        style.kind = ArtKind::Gauge;
        style.fill = {255, 255, 255, 255};
        style.border = {255, 255, 255, 255};
        style.showName = false;
    } else if (HasAny(lower, {"gage", "green.png"})) {
        style.kind = ArtKind::Gauge;
        style.fill = HasAny(lower, {"hp"})  ? Rgba{220, 40, 40, 255}
                     : lower == "green.png" ? Rgba{40, 200, 60, 255}
                                            : Rgba{240, 200, 40, 255};
        style.border = Darker(style.fill, 60);
        style.showName = false;
    } else if (HasAny(lower, {"bg", "_map", "story"}) &&
               !HasAny(lower, {"warning", "tip_", "middle"})) {
        // The excluded words send names such as "warning_bg.png" on to the board branch.
        style.kind = ArtKind::Background;
        // For "human_bg.png" the human blue {70, 110, 200} at 45 percent gives {31, 49, 90}, and
        // the border at 70 percent of that gives {21, 34, 63}.
        style.fill = race != 0 ? Darker(RaceColour(race), 45) : Rgba{40, 48, 70, 255};
        style.border = Darker(style.fill, 70);
    } else if (HasAny(lower, {"-"}) && race != 0 && lower.find("race_") == std::string::npos) {
        // Needs a hyphen and a race word; names that carry the race as "race_N" are left to the
        // later branches.
        style.kind = ArtKind::Enemy;  // "demon-4.png"
        style.fill = RaceColour(race);
        style.border = Darker(style.fill, 55);
    } else if (StartsWith(lower, "ef_") || lower == "shadow.png" || lower == "critical.png") {
        style.kind = ArtKind::Effect;
        style.fill = lower == "shadow.png" ? Rgba{0, 0, 0, 110} : Rgba{255, 230, 120, 170};
        style.border = {0, 0, 0, 0};
        style.showName = lower != "shadow.png";
    } else if (HasAny(lower, {"button", "btn", "_on", "_off", "exit", "videoads", "bottom_tap_",
                              "war_icon.png", "war_icon_t", "level_hot", "option", "google",
                              "achievements.png", "catsle_blank", "help_"})) {
        // "bottom_tap_" with the trailing underscore is a button, while "bottom_tap.png" falls
        // through to the board branch. "_on" also matches inside "_one", so "gem_one.png" lands
        // here.
        style.kind = ArtKind::Button;
        // The off state is tested first, so "exit_off.png" is grey and not red.
        style.fill = HasAny(lower, {"_off", "inactive"}) ? Rgba{120, 120, 130, 255}
                     : HasAny(lower, {"exit"})           ? Rgba{200, 60, 50, 255}
                                                         : Rgba{230, 160, 40, 255};
        style.border = Darker(style.fill, 55);
    } else if (HasAny(lower, {"popup", "board", "slot", "listblock", "tip_", "top_tap",
                              "bottom_tap", "middle_tap", "_ui", "warning", "uibox", "tab", "block",
                              "deck", "rayer", "lock", "win.png", "lose.png"})) {
        style.kind = ArtKind::Board;
        style.fill = HasAny(lower, {"popup", "board", "warning"}) ? Rgba{235, 225, 200, 255}
                                                                  : Rgba{90, 80, 110, 235};
        style.border = Darker(style.fill, 55);
    } else {
        // Everything unmatched is an icon. The colour tests are ordered too: "human_title.png"
        // takes the title colour, and "elf_gem.png" takes the elf green before the gem colour is
        // considered.
        style.kind = ArtKind::Icon;
        style.fill = HasAny(lower, {"title", "logo"}) ? Rgba{215, 165, 60, 255}
                     : race != 0                      ? RaceColour(race)
                     : HasAny(lower, {"gem"})         ? Rgba{80, 200, 230, 255}
                     : HasAny(lower, {"gold"})        ? Rgba{240, 190, 30, 255}
                     : HasAny(lower, {"silver"})      ? Rgba{190, 195, 205, 255}
                                                      : Rgba{160, 110, 190, 255};
        style.border = Darker(style.fill, 55);
    }
    // The border was derived from the unpressed fill and keeps its colour: a pressed button goes
    // from {230, 160, 40} to {161, 112, 28} inside the same {126, 88, 22} border. Transparent
    // holders are skipped, having no colour to darken.
    if (style.pressed && style.fill.a != 0) {
        style.fill = Darker(style.fill, 70);
    }
    return style;
}

}  // namespace engine::sdl
