#pragma once

#include <string>

#include "common/Enums.h"

// A reward item text of a coupon or a mail: a type word and an amount joined by an underscore
// ("Gem_100", "Orb_5"). "Gem" pays gems, "Orb" gold (shown as orbs), any other word silver; the
// amount is read as a decimal number, and fields after the second are ignored. A text without an
// amount pays 0, which grants nothing.
struct RewardItem {
    MONEY_TYPE type = MONEY_SILVER;
    double amount = 0;

    static RewardItem Parse(const std::string& text);
};
