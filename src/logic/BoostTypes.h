#pragma once

#include <cstdint>
#include <string>

// The timed boosts, in the order of the right-edge button column.
enum BOOST_TYPE {
    BOOST_SPEED = 0,       // everything twice as fast
    BOOST_AUTO = 1,        // strikes and silver level ups by themselves
    BOOST_ATTACK = 2,      // every player strike x 1.5
    BOOST_DUNGEON_HP = 3,  // heals 10% of the player's HP in a dungeon
};
constexpr int kBoostCount = 4;

// A boost button's text and its colour.
struct BoostLabel {
    std::string text;
    std::uint8_t r = 255, g = 255, b = 255;
};
