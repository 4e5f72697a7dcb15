#pragma once

#include <string>

// The common interface of the eleven saved records. The operations keep this order.
class DataInterface {
public:
    // Records are owned through this base by the managers, so the destructor is virtual.
    virtual ~DataInterface() = default;

    // Loads the stored record, or stores the defaults at once when there is none.
    virtual void LoadData() = 0;
    // Writes the typed fields into the dictionary, stamps "TIME_FLAG" and stores it.
    virtual void SaveData() = 0;
    // Takes `json` in place of the current dictionary when `force` is set or its "TIME_FLAG" is
    // newer, then reads the typed fields from it. Stores nothing. Returns true when it was taken.
    virtual bool SetData(const std::string& json, bool force) = 0;
    // Marks the stored record as absent; the in-memory record is untouched.
    virtual void ClearData() = 0;
    // The last stored JSON text (not the in-memory state).
    virtual std::string DataToString() = 0;
    // Dictionary -> typed fields.
    virtual void DicToData() = 0;
    // Typed fields -> dictionary.
    virtual void DataToDic() = 0;
};
