#pragma once

#include <string>

#include "store/StoredRecord.h"

// Coin and cash (store key "M_D", owned by MoneyManager). Both are stored only.
class MoneyData : public StoredRecord {
public:
    static constexpr const char* KEY = "M_D";
    explicit MoneyData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    double nCoin = 0;
    int nCash = 0;

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
};
