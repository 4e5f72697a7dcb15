/*
 * Keeps a record of cool-times, converting it to and from its dictionary through two tables, one
 * for the record and one for each list item. Writing also stamps every item with the current time
 * and its present counter, so a save changes the live items as well as the stored ones. After a
 * load, built-in cool-times that the stored list lacks are added, while stored ones keep their
 * state.
 */
#include "store/records/CoolTimeData.h"

#include "engine/Clock.h"
#include "store/RecordFields.h"

namespace {

int NowSeconds() {
    return static_cast<int>(engine::WallClock::Now());
}

const FieldTable<CoolTimeItem>& ItemFields() {
    // The table lives for the whole run, so its mark stays the same and ItemsToArray can recognise
    // item dictionaries written by an earlier save.
    static const FieldTable<CoolTimeItem> table{
        {"CoolTime_id", &CoolTimeItem::CoolTime_id},
        {"bEnableCoolTime", &CoolTimeItem::bEnableCoolTime},
        {"nCoolTime", &CoolTimeItem::nCoolTime},
        {"nNowCoolTimeSec", &CoolTimeItem::nNowCoolTimeSec},
        {"nLastPrevCoolTime", &CoolTimeItem::nLastPrevCoolTime},
        {"nLastPrevCoolTimeSec", &CoolTimeItem::nLastPrevCoolTimeSec},
        {"bAdjustCoolTime", &CoolTimeItem::bAdjustCoolTime},
        {"nAdjustDelayCoolTime", &CoolTimeItem::nAdjustDelayCoolTime},
        {"bCoolTimeDone", &CoolTimeItem::bCoolTimeDone},
    };
    return table;
}

const FieldTable<CoolTimeData>& Fields() {
    using C = CoolTimeData;
    // The list goes through the record's own two conversions, not ListOf, which would write the
    // items without stamping them first.
    static const FieldTable<C> table{
        {"arCoolTimeList", FieldTable<C>::List{[](C& record, std::shared_ptr<ValueArray> previous) {
                                                   return C::ArrayToDicForCoolTimeItem(
                                                       record.arCoolTimeList, std::move(previous));
                                               },
                                               [](C& record, const ValueArray* array) {
                                                   record.arCoolTimeList =
                                                       C::DicToArrayForCoolTimeItem(array);
                                               },
                                               [](C& record) { record.arCoolTimeList.clear(); }}},
        {"nLastPrevTime", &C::nLastPrevTime},
        {"nInGameTime", &C::nInGameTime},
        {"nOutGameTime", &C::nOutGameTime},
        {"nPlayTime", &C::nPlayTime},
        {"nOutGameTimeR", &C::nOutGameTimeR},
    };
    return table;
}

}  // namespace

ItemList<CoolTimeItem> CoolTimeData::MakeCoolTimeList() {
    struct BuiltIn {
        const char* id;
        int seconds;
    };
    static const BuiltIn kCoolTimes[] = {
        {"FreeGem", 1200}, {"FreeCoin", 1200}, {"CoolTimeFriend", 21600},
        {"CT_H", 60},      {"CT_D", 60},       {"CT_E", 60},
    };
    const int now = NowSeconds();
    ItemList<CoolTimeItem> list;
    for (const BuiltIn& coolTime : kCoolTimes) {
        // A cool-time that was never started counts as run out.
        list.push_back(std::make_shared<CoolTimeItem>(CoolTimeItem{.CoolTime_id = coolTime.id,
                                                                   .bEnableCoolTime = false,
                                                                   .nCoolTime = coolTime.seconds,
                                                                   .nNowCoolTimeSec = 0,
                                                                   .nLastPrevCoolTime = now,
                                                                   .nLastPrevCoolTimeSec = 0,
                                                                   .bAdjustCoolTime = false,
                                                                   .nAdjustDelayCoolTime = 0,
                                                                   .bCoolTimeDone = true}));
    }
    return list;
}

std::shared_ptr<ValueArray> CoolTimeData::ArrayToDicForCoolTimeItem(
    ItemList<CoolTimeItem>& list, std::shared_ptr<ValueArray> previous) {
    const int now = NowSeconds();
    // The stamps must be set before ItemsToArray copies the fields out. An item whose
    // nNowCoolTimeSec is 45 is stored with nLastPrevCoolTimeSec 45 too, and all items of one save
    // share the same time. Null items are passed over here and left out of the stored list.
    for (const auto& item : list) {
        if (item) {
            item->nLastPrevCoolTime = now;
            item->nLastPrevCoolTimeSec = item->nNowCoolTimeSec;
        }
    }
    return ItemsToArray(list, ItemFields(), std::move(previous));
}

ItemList<CoolTimeItem> CoolTimeData::DicToArrayForCoolTimeItem(const ValueArray* array) {
    return ArrayToItems(array, ItemFields());
}

void CoolTimeData::SetDefaults() {
    Fields().Reset(*this, CoolTimeData(GetKey()));
    // Set after Reset, which would otherwise overwrite it with the fresh record's value. Reset
    // also empties the list, so on a first load the built-in items come from AfterLoad.
    nLastPrevTime = NowSeconds();
}

void CoolTimeData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void CoolTimeData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}

void CoolTimeData::AfterLoad() {
    for (auto& builtIn : MakeCoolTimeList()) {
        bool found = false;
        // The items can be used without a null check, because LoadData has just refilled the list
        // through ArrayToItems, which makes an object for each entry it keeps.
        for (const auto& item : arCoolTimeList) {
            if (item->CoolTime_id == builtIn->CoolTime_id) {
                found = true;
                break;
            }
        }
        if (!found) {
            // Missing items go to the end, so stored ones keep their places. They are added in
            // memory only and reach the dictionary with the next write; after a first load, the
            // saved list is still empty while this one holds all six.
            arCoolTimeList.push_back(builtIn);
        }
    }
}
