#pragma once

#include <memory>

class ScoreData;

// Owns the named score list "S_D" (created with the single entry "BasicScore"). No rule reads or
// changes it: it is loaded, saved and carried in the backup payload.
class ScoreManager {
public:
    static ScoreManager* getInstance();

    ScoreData* GetData();
    void ReplaceData(std::unique_ptr<ScoreData> record);
    // The manager keeps nothing besides the record.
    void ResetTransient();

private:
    ScoreManager();
    ~ScoreManager();
    ScoreManager(const ScoreManager&) = delete;
    ScoreManager& operator=(const ScoreManager&) = delete;

    std::unique_ptr<ScoreData> record_;
};
