#pragma once

#include <memory>
#include <string>

#include "store/ItemList.h"
#include "store/StoredRecord.h"

// A companion (owned, or offered for recruiting while bBuy is false).
class FriendItem {
public:
    double nItemId = 0;  // unique companion id
    int nRaceId = 0;     // evolution stage (image)
    int nRaceType = 0;   // RACE_TYPE
    int nChrLevel = 0;
    int nGrade = 0;
    int nStep = 0;
    int nReborn = 0;
    std::string nName;
    double nAttack = 0;
    bool bBuy = false;         // owned
    bool bAttackMode = false;  // in the battle deck
    int nPriceType = 0;        // MONEY_TYPE of the price
    double nPrice = 0;
    double nCooltime = 0;  // seconds between its attacks

    // Run-time only (friend battle), never stored.
    double battleHPMax = 0;
    double battleHP = 0;
    int teamIndex = 0;
};

// Companions (store key "I_D", owned by SkillManager).
class SkillData : public StoredRecord {
public:
    static constexpr const char* KEY = "I_D";
    explicit SkillData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    ItemList<FriendItem> arFriendList;
    bool bFirstFriend = false;
    bool bPatch = false;
    double nFrGenId = 0;  // next companion id to hand out

    static std::shared_ptr<ValueArray> ArrayToDicForFriendItem(const ItemList<FriendItem>& list);
    static ItemList<FriendItem> DicToArrayForFriendItem(const ValueArray* array);

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
};
