#pragma once

#include <memory>
#include <string>

#include "store/ItemList.h"
#include "store/StoredRecord.h"

// One named waiting period.
class CoolTimeItem {
public:
    std::string CoolTime_id;
    bool bEnableCoolTime = false;
    int nCoolTime = 0;        // seconds
    int nNowCoolTimeSec = 0;  // seconds elapsed
    int nLastPrevCoolTime = 0;
    int nLastPrevCoolTimeSec = 0;
    bool bAdjustCoolTime = false;
    int nAdjustDelayCoolTime = 0;
    bool bCoolTimeDone = false;
};

// Cool-times and clock bookkeeping (store key "C_D", owned by CoolTimeManager).
class CoolTimeData : public StoredRecord {
public:
    static constexpr const char* KEY = "C_D";
    explicit CoolTimeData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    ItemList<CoolTimeItem> arCoolTimeList;
    int nLastPrevTime = 0;  // defaults to the current time
    int nOutGameTimeR = 0;
    int nOutGameTime = 0;
    int nInGameTime = 0;
    int nPlayTime = 0;

    // "FreeGem", "FreeCoin", "CoolTimeFriend", "CT_H", "CT_D", "CT_E", all run out.
    static ItemList<CoolTimeItem> MakeCoolTimeList();
    // Stamps every item first (nLastPrevCoolTime = now, nLastPrevCoolTimeSec = nNowCoolTimeSec,
    // in memory as well), so the saved stamp marks when the elapsed seconds were last right.
    // Written over `previous` where it can be (ItemsToArray).
    static std::shared_ptr<ValueArray> ArrayToDicForCoolTimeItem(
        ItemList<CoolTimeItem>& list, std::shared_ptr<ValueArray> previous = nullptr);
    static ItemList<CoolTimeItem> DicToArrayForCoolTimeItem(const ValueArray* array);

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
    // Appends each built-in cool-time whose "CoolTime_id" is not in the loaded list.
    void AfterLoad() override;
};
