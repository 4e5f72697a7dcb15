/*
 * Gives the player's character and balances their stored form: one table pairs each stored key
 * with a member, and resetting, reading and writing all go through it.
 */
#include "store/records/StatData.h"

#include "store/RecordFields.h"

namespace {

// Every data member of the class has an entry. A new member needs one too, or it is neither saved,
// loaded nor reset.
const FieldTable<StatData>& Fields() {
    static const FieldTable<StatData> table{
        {"nImgId", &StatData::nImgId},
        {"nClass", &StatData::nClass},
        {"nStep", &StatData::nStep},
        {"nGrade", &StatData::nGrade},
        {"nHPMax", &StatData::nHPMax},
        {"nHPNow", &StatData::nHPNow},
        {"nLevel", &StatData::nLevel},
        {"nNeedExp", &StatData::nNeedExp},
        {"nExp", &StatData::nExp},
        {"nAcExp", &StatData::nAcExp},
        {"nSilver", &StatData::nSilver},
        {"nGold", &StatData::nGold},
        {"nGem", &StatData::nGem},
        {"nTempGold", &StatData::nTempGold},
        {"nChrLevel", &StatData::nChrLevel},
        {"nAttack", &StatData::nAttack},
        {"nNextAttack", &StatData::nNextAttack},
        {"nDefence", &StatData::nDefence},
        {"nAvoid", &StatData::nAvoid},
        {"nReborn", &StatData::nReborn},
    };
    return table;
}

}  // namespace

void StatData::SetDefaults() {
    // A reset is not all zeros: the fresh record supplies the header's initial values, for example
    // 300 gold, 300 gems and 120 hit points.
    Fields().Reset(*this, StatData(GetKey()));
}

void StatData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void StatData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}
