#include "logic/ShopManager.h"

#include <limits>

#include "store/records/ShopData.h"

ShopManager* ShopManager::getInstance() {
    static ShopManager* instance = new ShopManager();
    return instance;
}

ShopManager::ShopManager() = default;
ShopManager::~ShopManager() = default;

ShopData* ShopManager::GetData() {
    return record_.get();
}

void ShopManager::ReplaceData(std::unique_ptr<ShopData> record) {
    record_ = std::move(record);
}

void ShopManager::ResetTransient() {}

void ShopManager::InsertRewardList(GIFT_TYPE type, MONEY_TYPE money, double amount,
                                   const std::string& text) {
    if (!record_) {
        return;
    }
    auto entry = std::make_shared<GameRewardItem>();
    entry->nType = type;
    entry->nRewardType = money;
    entry->nReward = amount;
    entry->msg = text;
    entry->bDone = false;

    const bool gift = type == GIFT_GIFT;
    int& nextId = gift ? record_->GiftRewardId : record_->NotGameRewardId;
    auto& list = gift ? record_->arGiftRewardList : record_->arNotGameRewardList;
    // The oldest entry goes first, collected or not; the id counter keeps counting so that a
    // collect button can never reach a newer entry by an old id.
    if (static_cast<int>(list.size()) >= kRewardListLimit) {
        list.erase(list.begin());
    }
    // A counter read at the end of its range (a damaged or edited save) cannot count on: the
    // entries are numbered afresh from 1, which keeps every id in the list distinct.
    if (nextId < 0 || nextId == std::numeric_limits<int>::max()) {
        nextId = 1;
        for (auto& kept : list) {
            kept->nID = nextId++;
        }
    }
    entry->nID = nextId;
    nextId += 1;
    list.push_back(std::move(entry));
}
