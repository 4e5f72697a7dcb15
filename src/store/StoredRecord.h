#pragma once

#include <memory>
#include <string>
#include <utility>

#include "store/DataInterface.h"
#include "store/Dictionary.h"

// The standard behaviour shared by the eleven records: the record keeps its store key and its
// dictionary (null until LoadData); each record class supplies its typed fields, their defaults
// and the two field conversions.
class StoredRecord : public DataInterface {
public:
    explicit StoredRecord(std::string key);

    void LoadData() final;
    void SaveData() final;
    bool SetData(const std::string& json, bool force) final;
    void ClearData() final;
    std::string DataToString() final;
    void DicToData() final;
    void DataToDic() final;

    const std::string& GetKey() const { return strKey; }
    // Null until LoadData.
    Dictionary* GetDic() const { return dic.get(); }
    bool IsLoaded() const { return dic != nullptr; }

protected:
    // Typed fields to their defaults (lists empty; built-in lists are merged by AfterLoad).
    virtual void SetDefaults() = 0;
    virtual void ReadFields(const Dictionary& from) = 0;
    virtual void WriteFields(Dictionary& to) = 0;
    // The extra step some records run at the end of LoadData (merging built-in lists, repairing
    // members of older saves).
    virtual void AfterLoad() {}

private:
    std::string strKey;
    std::shared_ptr<Dictionary> dic;
};
