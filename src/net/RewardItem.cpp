/*
 * Splits a reward text at its first two underscores into a money type and an amount.
 */
#include "net/RewardItem.h"

#include <cmath>

#include "common/QuillCommon.h"

RewardItem RewardItem::Parse(const std::string& text) {
    RewardItem item;
    const auto underscore = text.find('_');
    // Without an underscore this is substr(0, npos), the whole text.
    const std::string word = text.substr(0, underscore);
    if (word == "Gem") {
        item.type = MONEY_GEM;
    } else if (word == "Orb") {
        item.type = MONEY_GOLD;
    }
    if (underscore != std::string::npos) {
        std::string amount = text.substr(underscore + 1);
        // For "Gem_100_7" this cuts "100_7" down to "100".
        amount = amount.substr(0, amount.find('_'));
        item.amount = QuillCommon::StringToDouble(amount);
        // "Gem_1e999" would read as an infinite balance that no later save could hold.
        if (!std::isfinite(item.amount)) {
            item.amount = 0;
        }
    }
    return item;
}
