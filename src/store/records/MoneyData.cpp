/*
 * Binds the coin and cash amounts to their saved names, so one table serves reset, load and save;
 * reset values come from a newly built record.
 */
#include "store/records/MoneyData.h"

#include "store/RecordFields.h"

namespace {

const FieldTable<MoneyData>& Fields() {
    static const FieldTable<MoneyData> table{
        {"nCoin", &MoneyData::nCoin},
        {"nCash", &MoneyData::nCash},
    };
    return table;
}

}  // namespace

void MoneyData::SetDefaults() {
    Fields().Reset(*this, MoneyData(GetKey()));
}

void MoneyData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void MoneyData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}
