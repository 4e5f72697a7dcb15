/*
 * Applies the treasure rules: random picks, paid level ups, bonus lookup and the hourly gifts. The
 * record holds two lists joined by nTreasure_id: definitions, which carry type, value, price and
 * level, and owned entries, which mark what the player has. A pick runs from PickTreasure, which
 * opens the popup, to TreasureBuyGem, which charges, and on to PickTreasureReal, which rolls,
 * records and saves. Other rules read the result by type through GetTreasureVal. Drawing goes
 * through the screen ports, and a flag on GameHelper keeps a second popup or a level up from
 * starting while the pick popup is open.
 */
#include "logic/TreasureManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/BattleTexts.h"
#include "common/QuillCommon.h"
#include "common/Saturating.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "logic/GameCounters.h"
#include "logic/GameHelper.h"
#include "logic/RuleText.h"
#include "logic/ScreenPorts.h"
#include "logic/ShopManager.h"
#include "store/records/TreasureData.h"

namespace {

// The first picks are free; every later one costs this many gems.
constexpr int kFreePicks = 3;
constexpr int kPickPrice = 50;

// Consecutive roll ranges of a pick: [first roll, last roll] -> treasure id. The ranges' lengths
// are the treasures' weights in thousandths.
struct PickRange {
    int first;
    int last;
    int id;
};
// The ranges must stay without gaps or overlaps over 0..999, or some rolls would yield no
// treasure. Example: roll 205 lies in 200..209, so it gives id 15, whose ten rolls are a 1%
// chance.
constexpr PickRange kPickRanges[] = {
    {0, 99, 1},     {100, 169, 6},  {170, 199, 14}, {200, 209, 15}, {210, 309, 2},  {310, 379, 7},
    {380, 409, 12}, {410, 419, 16}, {420, 519, 3},  {520, 589, 8},  {590, 619, 13}, {620, 629, 17},
    {630, 729, 4},  {730, 799, 9},  {800, 829, 11}, {830, 929, 5},  {930, 999, 10},
};

// A pick roll 0..999 from a freshly seeded generator: 32-bit draws below 4294967000 divided by
// 4294967, so that every roll is equally likely.
int DrawPickRoll() {
    std::unique_ptr<engine::RandomBits> bits = engine::FreshRandom();
    std::uint32_t value;
    // 4294967 x 1000 is 4294967000, so the highest accepted draw, 4294966999, gives 999. The 296
    // draws above that would give a roll of 1000 and are drawn again.
    do {
        value = bits->Next();
    } while (value >= 4294967000u);
    return static_cast<int>(value / 4294967u);
}

// Whether a definition's type name is `type`. The names are short and most names of one length
// differ in their first letter, so comparing here, letter by letter, spares the library call that
// std::string's comparison makes for every definition of the right length (a strike asks for a
// few types, each compared with every definition).
bool IsType(const std::string& name, std::string_view type) {
    // Equal lengths also keep name[i] in range in the loop below.
    if (name.size() != type.size()) {
        return false;
    }
    for (std::size_t i = 0; i < type.size(); ++i) {
        if (name[i] != type[i]) {
            return false;
        }
    }
    return true;
}

// PickTreasure sets this flag; ClosePickPopup and TreasureBuyGem clear it.
bool PopupOpen() {
    return GameHelper::getInstance()->bPopupOpen;
}

}  // namespace

TreasureManager* TreasureManager::getInstance() {
    static TreasureManager* instance = new TreasureManager();
    return instance;
}

TreasureManager::TreasureManager() = default;
TreasureManager::~TreasureManager() = default;

TreasureData* TreasureManager::GetData() {
    return record_.get();
}

// The previous record is destroyed here, so a pointer taken from GetData earlier must not be used
// afterwards.
void TreasureManager::ReplaceData(std::unique_ptr<TreasureData> record) {
    record_ = std::move(record);
}

void TreasureManager::ResetTransient() {}

TreasureItem* TreasureManager::treasure_data_find(TreasureData* record, int id) {
    if (!record) {
        return nullptr;
    }
    // With a duplicate id the first definition wins, and GetTreasureVal relies on that same order.
    for (const auto& item : record->arTreasureList) {
        if (item && item->nTreasure_id == id) {
            return item.get();
        }
    }
    return nullptr;
}

double TreasureManager::GetTreasureVal(std::string_view type) {
    if (!record_) {
        return 0;
    }
    const auto& owned = record_->arTreasureBuyList;
    // Every strike asks for a few of these. An owned treasure counts when the first definition
    // of its id has the type; when a single definition has the type at all, that is the one
    // owned treasure to look for, without finding each owned one's definition.
    const TreasureItem* only = nullptr;
    int ofType = 0;
    for (const auto& item : record_->arTreasureList) {
        if (item && IsType(item->strTreasure_type, type)) {
            only = item.get();
            ++ofType;
        }
    }
    if (ofType == 0) {
        return 0;
    }
    // The shortcut holds only if this definition is the first with its id. If an earlier one
    // shares the id, that one decides the type, so the general search below has to run.
    if (ofType == 1 && treasure_data_find(record_.get(), only->nTreasure_id) == only) {
        for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
            if (*it && (*it)->nTreasure_id == only->nTreasure_id) {
                return only->nVal;
            }
        }
        return 0;
    }
    // Owned entries are appended when obtained, so walking backwards meets the latest one first.
    // Values of several owned treasures of one type are not added up.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        if (!*it) {
            continue;
        }
        TreasureItem* item = treasure_data_find(record_.get(), (*it)->nTreasure_id);
        if (item && IsType(item->strTreasure_type, type)) {
            return item->nVal;
        }
    }
    return 0;
}

// Works on the definition, where level, price and value live. A price of 300 becomes 400, and
// GetTreasureVal returns the raised nVal at once.
void TreasureManager::LevelStep(TreasureItem& item) {
    item.nNowLevel = SaturatingAdd(item.nNowLevel, 1);
    item.nPrice += 100;
    item.nVal += item.nPlusVal;
}

bool TreasureManager::DoPickTreasure(int id) {
    if (!record_) {
        return false;
    }
    for (const auto& owned : record_->arTreasureBuyList) {
        if (owned && owned->nTreasure_id == id) {
            if (TreasureItem* item = treasure_data_find(record_.get(), id)) {
                LevelStep(*item);
            }
            return true;
        }
    }
    // A first pick only adds the ownership mark. The definition keeps its level, and its present
    // nVal starts to count because the id is now in the owned list.
    auto owned = std::make_shared<TreasureBuyItem>();
    owned->nTreasure_id = id;
    owned->bPickDone = true;
    record_->arTreasureBuyList.push_back(std::move(owned));
    return false;
}

int TreasureManager::TreasureIdForRoll(int roll) {
    for (const PickRange& range : kPickRanges) {
        if (roll >= range.first && roll <= range.last) {
            return range.id;
        }
    }
    // Reached only by a roll outside 0..999.
    return 0;
}

int TreasureManager::GetPickPrice() {
    // The conditional covers the whole "&&" test, so without a record the price is 50. With
    // nFreeCnt at 2 a pick is free, at 3 it costs 50.
    return record_ && record_->nFreeCnt < kFreePicks ? 0 : kPickPrice;
}

int TreasureManager::PickTreasureReal() {
    const int roll = DrawPickRoll();
    const int id = TreasureIdForRoll(roll);
    engine::Log("PICK %d", roll + 1);
    if (!record_) {
        return id;
    }
    const bool levelled = DoPickTreasure(id);
    // Paid picks count too. Saturating matters: a counter that wrapped to a negative number would
    // make picks free again.
    record_->nFreeCnt = SaturatingAdd(record_->nFreeCnt, 1);
    record_->SaveData();
    Ports::Treasures().Get().RedrawList();
    if (Ports::Play().IsInstalled()) {
        const std::string name = RuleText::Local("treasure" + std::to_string(id), "-");
        std::string text = QuillCommon::FormatOne(RuleText::Local("get_treasure", "%s"), name);
        if (levelled) {
            text += '\n';
            text += RuleText::Local("has_levelup", "has_levelup");
        }
        RuleNotice::Show(text);
    }
    return id;
}

void TreasureManager::PickTreasure() {
    // The popup is the tab's: with no tab on screen nothing opens, and no popup mark is left that
    // would refuse every later tap.
    if (!Ports::Treasures().IsInstalled() || Ports::Play().Get().IsDeckSliding() || PopupOpen()) {
        return;
    }
    QuillCommon::getInstance()->PlayEffect("popup.mp3");
    GameHelper::getInstance()->bPopupOpen = true;
    Ports::Treasures().Get().ShowPickPopup(GetPickPrice());
}

void TreasureManager::ClosePickPopup() {
    QuillCommon::getInstance()->PlayEffect("BtnTouch.mp3");
    Ports::Treasures().Get().RemovePickPopup();
    GameHelper::getInstance()->bPopupOpen = false;
}

void TreasureManager::TreasureBuyGem() {
    Ports::Treasures().Get().RemovePickPopup();
    GameHelper::getInstance()->bPopupOpen = false;
    // The price must be read before PickTreasureReal raises nFreeCnt; read afterwards, the third
    // free pick would cost 50.
    const int price = GetPickPrice();
    if (Purse::Balance(MONEY_GEM) >= price) {
        QuillCommon::getInstance()->PlayEffect("BtnTouch.mp3");
        Purse::Subtract(MONEY_GEM, price);
        PickTreasureReal();
        Ports::Play().Get().UpdateGem();
    } else {
        RuleNotice::Refuse("need_gem");
    }
}

void TreasureManager::TreasureLevelUp(int id) {
    if (PopupOpen() || !record_) {
        return;
    }
    // A definition exists for treasures the player lacks as well, so finding one does not prove
    // ownership.
    bool owned = false;
    for (const auto& entry : record_->arTreasureBuyList) {
        owned = owned || (entry && entry->nTreasure_id == id);
    }
    TreasureItem* item = owned ? treasure_data_find(record_.get(), id) : nullptr;
    if (!item) {
        return;
    }
    if (GameHelper::getInstance()->IsBuyEnable(static_cast<MONEY_TYPE>(item->strPrice_type),
                                               item->nPrice)) {
        QuillCommon::getInstance()->PlayEffect("BtnTouch.mp3");
        // Payment comes before LevelStep, which adds 100 to nPrice; the other order would charge
        // the next level's price.
        Purse::Subtract(item->strPrice_type, item->nPrice);
        GameCounters::UpdateBalance(item->strPrice_type);
        LevelStep(*item);
        Ports::Treasures().Get().RedrawRow(id);
    } else {
        RuleNotice::Refuse(Purse::ShortageKey(item->strPrice_type));
    }
}

std::string TreasureManager::MakeBuffStrForBattle() {
    // The values are matched by position, so their order matters. Battle-only attack is added here
    // whatever mode is running.
    return battle_texts::WriteOpponentBonus({
        GetTreasureVal("MY_ATK") + GetTreasureVal("MY_BAT_ATK"),
        GetTreasureVal("MY_CRITICAL"),
        GetTreasureVal("MY_AVOID"),
        GetTreasureVal("FR_ATK") + GetTreasureVal("FR_BAT_ATK"),
        GetTreasureVal("FR_TA_ATK"),
        GetTreasureVal("FR_CRITICAL"),
    });
}

void TreasureManager::DicTreasure() {
    if (PopupOpen() || Ports::Play().Get().IsDeckSliding()) {
        return;
    }
    QuillCommon::getInstance()->PlayEffect("popup.mp3");
    Ports::Treasures().Get().ShowDictionary();
}

void TreasureManager::CloseDicTreasure() {
    QuillCommon::getInstance()->PlayEffect("BtnTouch.mp3");
    Ports::Treasures().Get().RemoveDictionary();
}

void TreasureManager::CheckBtnEnable() {
    if (!Ports::Treasures().IsInstalled() || !record_) {
        return;
    }
    for (const auto& owned : record_->arTreasureBuyList) {
        TreasureItem* item =
            owned ? treasure_data_find(record_.get(), owned->nTreasure_id) : nullptr;
        if (!item) {
            continue;
        }
        // Any currency other than gold is compared with the gem balance.
        const double balance =
            Purse::Balance(item->strPrice_type == MONEY_GOLD ? MONEY_GOLD : MONEY_GEM);
        const bool affordable = item->nPrice <= balance;
        // bAffordable keeps the last result, so a row is redrawn only when its state flips, not on
        // every call.
        if (affordable != item->bAffordable) {
            item->bAffordable = affordable;
            Ports::Treasures().Get().RedrawRow(item->nTreasure_id);
        }
    }
}

void TreasureManager::GiveHourlyPlayReward() {
    const double gold = GetTreasureVal("IN_GAME_GOLD");
    // GetTreasureVal gives 0 for a treasure not owned, so no empty gift is posted.
    if (gold > 0) {
        ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GOLD, gold,
                                                     RuleText::Local("treasure13", "treasure13"));
    }
    const double gem = GetTreasureVal("IN_GAME_GEM");
    if (gem > 0) {
        ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GEM, gem,
                                                     RuleText::Local("treasure14", "treasure14"));
    }
}
