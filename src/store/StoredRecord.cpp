#include "store/StoredRecord.h"

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "store/GameData.h"
#include "store/JsonConverter.h"

namespace {

constexpr const char* kTimeFlag = "TIME_FLAG";

// The longest list the rules build is a few dozen entries (the treasures and their picks, ten
// companions and an offer of three, twenty inbox entries); a stored list far longer can only be
// damage, and loading it whole would make every later save rewrite it.
constexpr std::size_t kMaxListEntries = 256;

// Cuts every list of `dic` longer than kMaxListEntries to its first entries; true when one was.
bool TrimOversizedLists(const Dictionary& dic) {
    bool trimmed = false;
    for (const auto& [name, value] : dic) {
        if (value.IsArray() && value.ArrayView() && value.ArrayView()->size() > kMaxListEntries) {
            engine::LogWarning("stored list %s holds %zu entries; kept the first %zu", name.c_str(),
                               value.ArrayView()->size(), kMaxListEntries);
            value.ArrayView()->Truncate(kMaxListEntries);
            trimmed = true;
        }
    }
    return trimmed;
}

// A record used out of order is a programming error: it goes to the platform's message box.
void ShowError(const std::string& text) {
    engine::MessageBox(text, "Error");
}

}  // namespace

StoredRecord::StoredRecord(std::string key) : strKey(std::move(key)) {}

void StoredRecord::LoadData() {
    GameData* store = GameData::getInstance();
    std::shared_ptr<Dictionary> loaded;
    if (store->IsInitData(strKey)) {
        loaded = store->LoadData(strKey);
        if (!loaded) {
            // Present but unreadable: the record must still come up (with its defaults), and the
            // text is set aside first so that storing the defaults destroys nothing.
            store->KeepUnreadable(strKey);
        } else if (TrimOversizedLists(*loaded)) {
            // Repaired like any other damaged value: the text as stored is kept aside, and the
            // store holds the repaired record from now on.
            store->KeepAside(strKey, "oversized");
            store->SaveData(strKey, loaded.get());
        }
    }
    if (!loaded) {
        SetDefaults();
        loaded = std::make_shared<Dictionary>();
        WriteFields(*loaded);
        SetIntForDictionary(kTimeFlag, 0, loaded.get());
        store->SaveData(strKey, loaded.get());
    }
    dic = std::move(loaded);
    DicToData();
    AfterLoad();
}

void StoredRecord::SaveData() {
    if (!dic) {
        // Storing without a dictionary would overwrite the saved record with nothing.
        DataToDic();
        return;
    }
    // The time stamp is the last member after every save. Taken out first, the record's own
    // members are the last ones again, where the record's table writes them in place
    // (FieldTable::Write); set again, the stamp goes back to the end, as it always did.
    dic->Remove(kTimeFlag);
    DataToDic();
    SetIntForDictionary(kTimeFlag, static_cast<int>(engine::WallClock::Now()), dic.get());
    GameData::getInstance()->SaveData(strKey, dic.get());
}

bool StoredRecord::SetData(const std::string& json, bool force) {
    if (!dic) {
        ShowError("Call LoadData before call SetData");
        return false;
    }
    std::shared_ptr<Dictionary> parsed = JsonConverter::getInstance()->dictionaryFrom(json);
    if (!parsed) {
        // Taking nothing in place of the record would unload it; the record stays as it is.
        engine::LogWarning("SetData %s: the text is not a JSON object; record kept",
                           strKey.c_str());
        return false;
    }
    const int current = GetIntFromDictionary(kTimeFlag, dic.get());
    const int offered = GetIntFromDictionary(kTimeFlag, parsed.get());
    if (!force && current >= offered) {
        return false;
    }
    // A restored backup is outside input like the store: the same bound holds.
    TrimOversizedLists(*parsed);
    dic = std::move(parsed);
    DicToData();
    return true;
}

void StoredRecord::ClearData() {
    GameData::getInstance()->ClearData(strKey);
}

std::string StoredRecord::DataToString() {
    return GameData::getInstance()->GetDataStr(strKey);
}

void StoredRecord::DicToData() {
    if (!dic) {
        ShowError("Call LoadData before call DicToData");
        return;
    }
    ReadFields(*dic);
}

void StoredRecord::DataToDic() {
    if (!dic) {
        ShowError("Call LoadData before call DataToDic");
        return;
    }
    WriteFields(*dic);
}
