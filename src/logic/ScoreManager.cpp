/*
 * Keeps the score record behind a single shared instance; GetData returns null until ReplaceData
 * has handed one over.
 */
#include "logic/ScoreManager.h"

#include "store/records/ScoreData.h"

ScoreManager* ScoreManager::getInstance() {
    static ScoreManager* instance = new ScoreManager();
    return instance;
}

ScoreManager::ScoreManager() = default;
ScoreManager::~ScoreManager() = default;

ScoreData* ScoreManager::GetData() {
    return record_.get();
}

// Frees the earlier record, invalidating pointers to it.
void ScoreManager::ReplaceData(std::unique_ptr<ScoreData> record) {
    record_ = std::move(record);
}

void ScoreManager::ResetTransient() {}
