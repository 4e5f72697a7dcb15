#pragma once

#include <string>

#include "store/StoredRecord.h"

// Ad counters (store key "A_D", owned by AdManager).
class AdData : public StoredRecord {
public:
    static constexpr const char* KEY = "A_D";
    explicit AdData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    int nAdcnt = 0;
    bool Ad_Show_Ok = true;     // false once an ad-removing package was granted
    bool ShowOfferWall = true;  // stored only
    int nBuffCnt = 0;

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
};
