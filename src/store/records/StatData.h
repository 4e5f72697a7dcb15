#pragma once

#include <string>

#include "store/StoredRecord.h"

// The player's character and balances (store key "T_D", owned by StatManager).
class StatData : public StoredRecord {
public:
    static constexpr const char* KEY = "T_D";
    explicit StatData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    int nImgId = 0;  // evolution stage 0-10, selects the character image
    int nClass = 0;
    int nStep = 0;   // evolutions made
    int nGrade = 1;  // 1-7
    double nHPMax = 120;
    double nHPNow = 120;
    int nLevel = 1;
    int nNeedExp = 10;
    int nExp = 0;
    int nAcExp = 0;
    double nSilver = 0;  // MONEY_SILVER
    double nGold = 300;  // MONEY_GOLD, shown as orbs
    double nGem = 300;   // MONEY_GEM
    double nTempGold = 0;
    int nChrLevel = 1;  // level within the grade, 1-10
    double nAttack = 1.5;
    double nNextAttack = 13.65;
    double nDefence = 1;  // stored only
    double nAvoid = 1;    // stored only
    int nReborn = 0;

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
};
