#pragma once

#include <string>

#include "common/Enums.h"

// The currency counters of the play scene (top bar and deck panel), redrawn after a payment
// through the play scene's port; nothing happens while the play scene is not up.
namespace GameCounters {
// Redraws the counter of one currency: 1 silver, 2 gold, anything else gems.
void UpdateBalance(int moneyType);
}  // namespace GameCounters

// The player's balances ("nSilver", "nGold", "nGem" of the player record) by MONEY_TYPE: 1 silver,
// 2 gold, any other type gems, the way every price in the game is read.
namespace Purse {
double Balance(int moneyType);
void Add(int moneyType, double amount);
void Subtract(int moneyType, double amount);
// "need_silver", "need_gold" or "need_gem".
const char* ShortageKey(int moneyType);
}  // namespace Purse

// The notices of the companion and treasure rules, shown on the play scene (the sound plays even
// without one; the notice needs it).
namespace RuleNotice {
// A refusal: "popup.mp3" and a notice with the localized text of `key` (fallback "error").
void Refuse(const std::string& key);
// "popup.mp3" and a notice with `text` as given.
void Show(const std::string& text);
}  // namespace RuleNotice
