#pragma once

// The "popup_2.png" board of the play scene's list popups (the achievements, the reward inbox and
// the two dictionaries): its size, its rows, its three tabs, its scrolling list and its exit and
// OK buttons, placed the same way on each. Internal to src/scene.

#include <functional>
#include <string>

#include "engine/Geometry.h"
#include "engine/Menu.h"
#include "engine/Node.h"

class Game;
class ScrollLayer;

namespace PopupBoard {

// The board's size (also what a board whose picture is missing counts as) and a list row's.
constexpr engine::Size kSize{300, 330};
constexpr engine::Size kRow{268, 50};

// The centre of a tabbed board on the screen, and a point of that board in the screen's points.
engine::Vec2 Centre();
engine::Vec2 OnScreen(engine::Vec2 onBoard);
// Where the tab buttons (1..3) sit on the board.
engine::Vec2 TabOnBoard(int tab);

// The title, dark, at the top of a board `boardWidth` wide.
void AddTitle(engine::Node& board, float boardWidth, const std::string& text);
// The exit button at the board's top right and an OK button at (board centre, `okY`), both
// calling `close`, added to `menu`. The OK button, to move it.
engine::Ref<engine::MenuItemImage> AddCloseButtons(Game& game, engine::Menu& menu, float boardWidth,
                                                   float okY, std::function<void()> close);
// The three tab buttons of a tabbed board (`current` drawn on), added to `menu` tagged 1..3.
void AddTabs(Game& game, engine::Menu& menu, const std::string (&captions)[3], int current,
             std::function<void(int tab)> show);
// A vertical list of `container` (`height` tall) in a `window` with its bottom left at `origin`
// on `board`, shown from its top. It takes drags before the popup's backdrop does.
engine::Ref<ScrollLayer> AddList(engine::Node& board, engine::Vec2 origin, engine::Size window,
                                 engine::Ref<engine::Node> container, float height, int z = 0);

}  // namespace PopupBoard
