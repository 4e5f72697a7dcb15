#pragma once

#include <memory>

class MoneyData;

// Owns the coin and cash record "M_D". No rule reads or changes it: it is loaded, saved and
// carried in the backup payload so that older saves keep their values.
class MoneyManager {
public:
    static MoneyManager* getInstance();

    MoneyData* GetData();
    void ReplaceData(std::unique_ptr<MoneyData> record);
    // The manager keeps nothing besides the record.
    void ResetTransient();

private:
    MoneyManager();
    ~MoneyManager();
    MoneyManager(const MoneyManager&) = delete;
    MoneyManager& operator=(const MoneyManager&) = delete;

    std::unique_ptr<MoneyData> record_;
};
