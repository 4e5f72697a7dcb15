#pragma once

// The popups of the battle modes: a dimmed backdrop and a board on the play scene, with a menu for
// their buttons.

#include <functional>
#include <string>

#include "engine/Geometry.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

class Game;

namespace battle {

struct BattlePanel {
    engine::Ref<engine::Sprite> board;
    engine::Ref<engine::Menu> menu;  // on the board, board coordinates
    float width = 0, height = 0;
};

// The backdrop "Black_blank.png" (tag `backdropTag`, z-order 9000) and `boardImage` (tag 6) with
// `title` at its top and the close button "exit.png" running `close`; sets the popup flags. The
// caller pauses the engine where the popup must.
BattlePanel OpenBattlePanel(Game& game, const std::string& boardImage, const std::string& title,
                            std::function<void()> close,
                            int backdropTag = 19 /* POPUP_TAG_BATTLE */);
// Removes tags 19, 6 and 10, resumes the engine and clears the popup flags.
void CloseBattlePanel(Game& game);

// A button with a centred caption at `at` on its menu; `tag` tags it when not -1.
engine::Ref<engine::MenuItemImage> MakeBattleButton(const std::string& normal,
                                                    const std::string& pressed,
                                                    const std::string& caption, float captionSize,
                                                    engine::Vec2 at, std::function<void()> action,
                                                    int tag = -1);

}  // namespace battle
