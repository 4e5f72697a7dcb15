/*
 * Saves, loads and resets the ad record through one member table, whose order is the stored order.
 */
#include "store/records/AdData.h"

#include "store/RecordFields.h"

namespace {

const FieldTable<AdData>& Fields() {
    static const FieldTable<AdData> table{
        {"nAdcnt", &AdData::nAdcnt},
        {"Ad_Show_Ok", &AdData::Ad_Show_Ok},
        {"ShowOfferWall", &AdData::ShowOfferWall},
        {"nBuffCnt", &AdData::nBuffCnt},
    };
    return table;
}

}  // namespace

void AdData::SetDefaults() {
    // A newly constructed record supplies the defaults; Reset copies only the table's members from
    // it.
    Fields().Reset(*this, AdData(GetKey()));
}

void AdData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void AdData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}
