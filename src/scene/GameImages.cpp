// The stat boxes of the info area.

#include <algorithm>
#include <string>

#include "scene/Game.h"
#include "scene/GameSupport.h"

using namespace game_scene;

// Builds the box at its natural size and scales it as a whole at the end, so positions inside are
// in unscaled points.
engine::Ref<engine::Node> Game::MakeStatBox(const std::string& title, int level, double attack,
                                            engine::Color3 colour, float scale) {
    constexpr float kSmallestOnScreen = 10.0f;
    // Enlarges small type so that it is still at least 10 points high after scaling: at scale 0.5,
    // 12 becomes 20, while at scale 1 it stays 12. The scale must be above zero, since it is
    // divided by.
    const auto small = [scale](float points) {
        return std::max(points, kSmallestOnScreen / scale);
    };
    engine::Ref<engine::Sprite> box = QuillCommon::GetSprite("mystat_uibox.png");
    const engine::Size size = box->ContentSize();
    // If the picture reports no size, a box of 150 by 60 keeps the labels laid out.
    const float w = size.width > 0 ? size.width : 150;
    const float h = size.height > 0 ? size.height : 60;

    engine::Ref<engine::Label> heading = TextLabel(title, 16);
    heading->SetTextColor(colour);
    heading->SetPosition(w / 2, h - 12);
    box->AddChild(heading);

    engine::Ref<engine::Label> lv = TextLabel("LV " + std::to_string(level), small(12));
    lv->SetAnchorPoint({0, 0.5f});
    lv->SetPosition(8, h / 2);
    box->AddChild(lv);

    engine::Ref<engine::Label> attackTitle = TextLabel(Text("attack", "Attack"), small(11));
    attackTitle->SetAnchorPoint({0, 0.5f});
    attackTitle->SetPosition(8, 12);
    box->AddChild(attackTitle);
    engine::Ref<engine::Label> attackValue = NumberLabel(Notation(attack), small(11));
    attackValue->SetAnchorPoint({1, 0.5f});
    attackValue->SetPosition(w - 8, 12);
    box->AddChild(attackValue);
    box->SetScale(scale);
    return box;
}
