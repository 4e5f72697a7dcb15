/*
 * Ties settings, identity and flags to the names they carry in the saved dictionary. One table,
 * built on the first call of Fields and shared by all records of this type, drives the three
 * overrides: SetDefaults resets through it, ReadFields fills the members from a dictionary and
 * WriteFields puts them back into one. A member missing from the table would be neither loaded nor
 * saved here.
 */
#include "store/records/GameHelperData.h"

#include "store/RecordFields.h"

namespace {

using H = GameHelperData;

const FieldTable<H>& Fields() {
    static const FieldTable<H> table{
        {"nGameCount", &H::nGameCount},
        {"nDay", &H::nDay},
        {"nDayCount", &H::nDayCount},
        {"bReviewOK", &H::bReviewOK},
        {"bSound", &H::bSound},
        {"bEffect", &H::bEffect},
        {"bPush", &H::bPush},
        {"strUserId", &H::strUserId},
        {"strTempUserId", &H::strTempUserId},
        // Kept in the saved form for older readers of it; the game never reads it back.
        {"nTutorial", FieldTable<H>::WriteOnlyInt{0}},
        {"bCouponPRGet", &H::bCouponPRGet},
        {"bCheckClientCoupon", &H::bCheckClientCoupon},
        {"nTip", &H::nTip},
        {"bGameClear", &H::bGameClear},
        {"bCoinTouch", &H::bCoinTouch},
        {"nNameDone", &H::nNameDone},
        {"nCateDone", &H::nCateDone},
        {"strUserName", &H::strUserName},
        {"strSupportName", &H::strSupportName},
        {"nChrType", &H::nChrType},
        {"bIdFix", &H::bIdFix},
        {"bAFG", &H::bAFG},
        {"language", &H::language},
        {"prev_lan", &H::prev_lan},
        {"bRG", &H::bRG},
        {"bBG", &H::bBG},
        {"bGG", &H::bGG},
        {"bSR", &H::bSR},
        {"bBR", &H::bBR},
        {"bAF", &H::bAF},
        {"bFF", &H::bFF},
        {"bFT", &H::bFT},
        {"bB", &H::bB},
        {"bBR1", &H::bBR1},
        {"bDG", &H::bDG},
        {"bJR", &H::bJR},
        {"bGDPR_P", &H::bGDPR_P},
        {"bData_Ok", &H::bData_Ok},
    };
    return table;
}

}  // namespace

void GameHelperData::SetDefaults() {
    // A newly constructed record supplies the defaults, so the header's initialisers are the place
    // to change them.
    Fields().Reset(*this, GameHelperData(GetKey()));
    // The table holds a constant 0 under this name instead of a pointer to the member, so Reset
    // cannot reach it.
    nTutorial = 0;
}

void GameHelperData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void GameHelperData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}
