#pragma once

#include <memory>
#include <string>

#include "store/Dictionary.h"

// The only code that touches the engine's key/value store. Each record is one text value: its
// JSON passed through the host's "Encode_data"; reading reverses both steps. Stateless.
//
// A host without "Encode_data" / "Decode_data" stores and reads the plain JSON text: the encoding
// is the host's business, and a host that lacks it must not make saves empty.
class GameData {
public:
    static GameData* getInstance();

    // True when the record has stored data (a stored value whose decoded text is not "NODATA").
    bool IsInitData(const std::string& key);
    // Stores the dictionary and flushes the store to disk.
    void SaveData(const std::string& key, const Dictionary* dic);
    void SaveData(const std::string& key, const std::shared_ptr<Dictionary>& dic) {
        SaveData(key, dic.get());
    }
    // Marks the record as having no data ("NODATA") and flushes.
    void ClearData(const std::string& key);
    // The stored JSON text (empty for a missing key).
    std::string GetDataStr(const std::string& key);
    // The stored record parsed, or null when the stored text is not a JSON object.
    std::shared_ptr<Dictionary> LoadData(const std::string& key);

    // Copies the stored value of `key`, exactly as stored, to a free side key
    // "<key>.unreadable.<n>" (n = 1, 2, ...), flushes, logs it and returns the side key. Used
    // before a record whose stored text cannot be read is replaced by its defaults, so that the
    // player's data is never destroyed by a load.
    std::string KeepUnreadable(const std::string& key) { return KeepAside(key, "unreadable"); }
    // The same under "<key>.<why>.<n>", for a stored value that loads only after a repair.
    std::string KeepAside(const std::string& key, const std::string& why);

    // The host encoding; the plain text when the host has no such method.
    static std::string Encode(std::string text);
    static std::string Decode(const std::string& text);
};
