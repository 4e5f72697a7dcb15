/*
 * Gives the companion record its stored form by pairing each stored key with a member in two
 * tables, one for a companion and one for the record. Resetting, reading and writing all go
 * through the record table. The static converters use the companion table directly, so a list
 * converted on its own has the same keys as the one inside the record.
 */
#include "store/records/SkillData.h"

#include "store/RecordFields.h"

namespace {

// The battle fields battleHPMax, battleHP and teamIndex are left out on purpose: a field without
// an entry here does not reach the store.
const FieldTable<FriendItem>& ItemFields() {
    static const FieldTable<FriendItem> table{
        {"nItemId", &FriendItem::nItemId},         {"nRaceId", &FriendItem::nRaceId},
        {"nRaceType", &FriendItem::nRaceType},     {"nChrLevel", &FriendItem::nChrLevel},
        {"nGrade", &FriendItem::nGrade},           {"nStep", &FriendItem::nStep},
        {"nReborn", &FriendItem::nReborn},         {"nName", &FriendItem::nName},
        {"nAttack", &FriendItem::nAttack},         {"bBuy", &FriendItem::bBuy},
        {"bAttackMode", &FriendItem::bAttackMode}, {"nPriceType", &FriendItem::nPriceType},
        {"nPrice", &FriendItem::nPrice},           {"nCooltime", &FriendItem::nCooltime},
    };
    return table;
}

const FieldTable<SkillData>& Fields() {
    static const FieldTable<SkillData> table{
        {"arFriendList", ListOf(&SkillData::arFriendList, &ItemFields)},
        {"bFirstFriend", &SkillData::bFirstFriend},
        {"bPatch", &SkillData::bPatch},
        {"nFrGenId", &SkillData::nFrGenId},
    };
    return table;
}

}  // namespace

std::shared_ptr<ValueArray> SkillData::ArrayToDicForFriendItem(const ItemList<FriendItem>& list) {
    return ItemsToArray(list, ItemFields());
}

ItemList<FriendItem> SkillData::DicToArrayForFriendItem(const ValueArray* array) {
    return ArrayToItems(array, ItemFields());
}

void SkillData::SetDefaults() {
    // Defaults come from a fresh record with the same key, so the member initialisers in the
    // header are their one source.
    Fields().Reset(*this, SkillData(GetKey()));
}

void SkillData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void SkillData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}
