#pragma once

// Small pieces every deck screen draws the same way: a currency's icon, a price as the counters
// write it, and the icon-and-price tag beside or under a button.

#include <string>

#include "engine/Label.h"
#include "engine/Node.h"

namespace DeckWidgets {

// "silver.png", "gold.png" or "gem.png" by MONEY_TYPE (any other type: gems).
const char* MoneyIcon(int moneyType);
// A price as the counters show it: gems as a whole number, orbs in the decimal form, silver in
// notation.
std::string PriceText(int moneyType, double price);
// `icon` with `price` beside it, centred on its position.
engine::Ref<engine::Node> PriceTag(const std::string& icon, const std::string& price,
                                   float size = 12);
// The price label of a tag made by PriceTag (to rewrite it), or null.
engine::Label* PriceTagLabel(engine::Node* tag);
// A list row or bar of `size`, anchored at its centre, with `image` filling it behind its
// children: the children are placed in the row's own points whatever the picture's size.
engine::Ref<engine::Node> Block(const std::string& image, engine::Size size);

}  // namespace DeckWidgets
