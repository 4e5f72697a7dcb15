/*
 * Keeps one record behind a lazily created instance; GetData lends it and returns null until
 * ReplaceData supplies one.
 */
#include "logic/MoneyManager.h"

#include "store/records/MoneyData.h"

MoneyManager* MoneyManager::getInstance() {
    static MoneyManager* instance = new MoneyManager();
    return instance;
}

MoneyManager::MoneyManager() = default;
MoneyManager::~MoneyManager() = default;

MoneyData* MoneyManager::GetData() {
    return record_.get();
}

// Destroys the previous record, so pointers from GetData go stale.
void MoneyManager::ReplaceData(std::unique_ptr<MoneyData> record) {
    record_ = std::move(record);
}

void MoneyManager::ResetTransient() {}
