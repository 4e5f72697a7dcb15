#pragma once

#include <string>

#include "store/StoredRecord.h"

// Settings, identity, one-time flags and guides (store key "H_D", owned by GameHelper).
class GameHelperData : public StoredRecord {
public:
    static constexpr const char* KEY = "H_D";
    explicit GameHelperData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    int nGameCount = 0;  // play-scene starts
    int nDay = 0;        // last day seen, month * 100 + day
    int nDayCount = 0;   // distinct days seen
    bool bReviewOK = false;
    bool bSound = true;   // music on
    bool bEffect = true;  // sound effects on
    bool bPush = false;   // true: no local notification is scheduled
    std::string strUserId = "1";
    std::string strTempUserId = "1";
    int nTutorial = 0;                // always saved as 0 and never read back
    bool bCouponPRGet = false;        // stored only
    bool bCheckClientCoupon = false;  // stored only
    int nTip = 0;
    bool bGameClear = false;  // stored only
    bool bCoinTouch = false;  // stored only
    bool nNameDone = false;   // a name was chosen
    bool nCateDone = false;   // a race was chosen
    std::string strUserName;
    std::string strSupportName;
    int nChrType = 1;  // RACE_TYPE
    bool bIdFix = false;
    bool bAFG = false;
    std::string language;
    std::string prev_lan;
    bool bRG = false;
    bool bBG = false;
    bool bGG = false;
    bool bSR = false;
    bool bBR = false;
    bool bAF = false;
    bool bFF = false;
    bool bFT = false;
    bool bB = false;   // banned by the platform service
    bool bBR1 = true;  // true on new saves: only older saves lacking it get the balance gift
    bool bDG = true;
    bool bJR = false;
    bool bGDPR_P = false;
    bool bData_Ok = false;

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
};
