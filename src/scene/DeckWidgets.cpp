/*
 * Small drawing helpers for prices and panel backgrounds. A money type chooses both icon and
 * number format, and a price tag marks its label with a tag number so that PriceTagLabel can find
 * it later and the caller can rewrite the text.
 */
#include "scene/DeckWidgets.h"

#include <cmath>

#include "common/Enums.h"
#include "scene/GameSupport.h"

using namespace game_scene;

namespace {

constexpr int kTagPriceLabel = 2;

}  // namespace

namespace DeckWidgets {

const char* MoneyIcon(int moneyType) {
    return moneyType == MONEY_SILVER ? "silver.png"
           : moneyType == MONEY_GOLD ? "gold.png"
                                     : "gem.png";
}

std::string PriceText(int moneyType, double price) {
    if (moneyType == MONEY_SILVER) {
        return Notation(price);
    }
    if (moneyType == MONEY_GOLD) {
        return QuillCommon::DoubleToString(price);
    }
    // Whole gems; a damaged price beyond what a counter holds is written in notation.
    if (!(std::fabs(price) < 9e15)) {
        // The negated test sends NaN here too, so the cast below stays within long long.
        return Notation(price);
    }
    return std::to_string(static_cast<long long>(price));
}

engine::Ref<engine::Node> PriceTag(const std::string& icon, const std::string& price, float size) {
    engine::Ref<engine::Node> tag = engine::Node::Create();
    engine::Ref<engine::Sprite> image = QuillCommon::GetSprite(icon);
    const float iconWidth = image->ContentSize().width > 0 ? image->ContentSize().width : 20;
    // Puts the icon's right edge 2 left of the origin, where the text starts: a width of 24 gives
    // a centre of -14.
    image->SetPosition(-iconWidth / 2 - 2, 0);
    tag->AddChild(image);
    engine::Ref<engine::Label> text = NumberLabel(price, size);
    text->SetAnchorPoint({0, 0.5f});
    text->SetPosition(0, 0);
    tag->AddChild(text, 0, kTagPriceLabel);
    return tag;
}

engine::Label* PriceTagLabel(engine::Node* tag) {
    return tag != nullptr ? dynamic_cast<engine::Label*>(tag->GetChildByTag(kTagPriceLabel))
                          : nullptr;
}

engine::Ref<engine::Node> Block(const std::string& image, engine::Size size) {
    engine::Ref<engine::Node> block = engine::Node::Create();
    block->SetContentSize(size);
    block->SetAnchorPoint({0.5f, 0.5f});
    engine::Ref<engine::Sprite> picture = QuillCommon::GetSprite(image);
    picture->SetPosition(size.width / 2, size.height / 2);
    // Drawn behind whatever the caller adds at order 0.
    block->AddChild(picture, -1);
    return block;
}

}  // namespace DeckWidgets
