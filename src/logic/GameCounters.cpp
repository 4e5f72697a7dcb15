/*
 * Maps a money type to its balance field, its counter on the play scene and its shortage text,
 * with the same split in each: silver, gold, anything else gems. Changing a balance draws nothing;
 * redrawing the counter is a separate step for the caller.
 */
#include "logic/GameCounters.h"

#include "common/QuillCommon.h"
#include "logic/GameHelper.h"
#include "logic/RuleText.h"
#include "logic/ScreenPorts.h"
#include "logic/StatManager.h"
#include "store/records/StatData.h"

namespace {

// Points into the live player record, so writing through it changes the balance itself. It is null
// without a record, which the Purse functions read as a balance of 0 and a change that does
// nothing.
double* BalanceField(int moneyType) {
    StatData* stat = StatManager::getInstance()->GetData();
    if (!stat) {
        return nullptr;
    }
    switch (moneyType) {
        case MONEY_SILVER:
            return &stat->nSilver;
        case MONEY_GOLD:
            return &stat->nGold;
        default:
            return &stat->nGem;
    }
}

}  // namespace

void GameCounters::UpdateBalance(int moneyType) {
    PlayScreen& play = Ports::Play().Get();
    switch (moneyType) {
        case MONEY_SILVER:
            play.UpdateGold();
            break;
        case MONEY_GOLD:
            // The port's names differ from the money types: UpdateGold redraws silver and
            // UpdateOrb redraws gold.
            play.UpdateOrb();
            break;
        default:
            play.UpdateGem();
            break;
    }
}

namespace Purse {

double Balance(int moneyType) {
    const double* field = BalanceField(moneyType);
    return field ? *field : 0;
}

void Add(int moneyType, double amount) {
    if (double* field = BalanceField(moneyType)) {
        *field += amount;
    }
}

// There is no floor: taking 50 from 30 leaves -20, so the price has to be checked beforehand.
void Subtract(int moneyType, double amount) {
    if (double* field = BalanceField(moneyType)) {
        *field -= amount;
    }
}

const char* ShortageKey(int moneyType) {
    switch (moneyType) {
        case MONEY_SILVER:
            return "need_silver";
        case MONEY_GOLD:
            return "need_gold";
        default:
            return "need_gem";
    }
}

}  // namespace Purse

namespace RuleNotice {

void Refuse(const std::string& key) {
    Show(RuleText::Local(key, "error"));
}

void Show(const std::string& text) {
    GameHelper* helper = GameHelper::getInstance();
    QuillCommon::getInstance()->PlayEffect("popup.mp3");
    // NotifyPopup shows nothing without a play scene to show it on.
    helper->NotifyPopup(Ports::PlayLayer(), text, true);
}

}  // namespace RuleNotice
