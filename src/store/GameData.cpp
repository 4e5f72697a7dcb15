#include "store/GameData.h"

#include <utility>
#include <vector>

#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "host/Host.h"
#include "store/JsonConverter.h"

namespace {

constexpr const char* kNoData = "NODATA";

void FlushStore() {
    // KeyValueStore::Flush logs its own failure; the values stay in memory and the next save
    // tries again, so there is nothing more to do here.
    engine::KeyValueStore::Shared().Flush();
}

}  // namespace

GameData* GameData::getInstance() {
    static GameData* instance = new GameData();
    return instance;
}

std::string GameData::Encode(std::string text) {
    // The fallback is the text itself: without a host encoding the record is stored as plain
    // JSON instead of as an empty value. The text is handed to the host, not copied: a save
    // encodes every record.
    std::vector<std::string> args;
    args.push_back(std::move(text));
    return HostCall("Encode_data", args, args.front());
}

std::string GameData::Decode(const std::string& text) {
    return HostCall("Decode_data", {text}, text);
}

bool GameData::IsInitData(const std::string& key) {
    const std::string stored = engine::KeyValueStore::Shared().GetString(key, Encode(kNoData));
    return Decode(stored) != kNoData;
}

void GameData::SaveData(const std::string& key, const Dictionary* dic) {
    engine::KeyValueStore::Shared().SetString(key,
                                              Encode(JsonConverter::getInstance()->strFrom(dic)));
    FlushStore();
}

void GameData::ClearData(const std::string& key) {
    engine::KeyValueStore::Shared().SetString(key, Encode(kNoData));
    FlushStore();
}

std::string GameData::GetDataStr(const std::string& key) {
    std::optional<std::string> stored = engine::KeyValueStore::Shared().Get(key);
    return stored ? Decode(*stored) : std::string();
}

std::shared_ptr<Dictionary> GameData::LoadData(const std::string& key) {
    return JsonConverter::getInstance()->dictionaryFrom(GetDataStr(key));
}

std::string GameData::KeepAside(const std::string& key, const std::string& why) {
    engine::KeyValueStore& store = engine::KeyValueStore::Shared();
    std::string side;
    for (int n = 1;; ++n) {
        side = key + "." + why + "." + std::to_string(n);
        if (!store.Has(side)) {
            break;
        }
    }
    store.SetString(side, store.GetString(key));
    FlushStore();
    engine::LogWarning("GameData: stored record %s is %s; its text is kept under %s", key.c_str(),
                       why.c_str(), side.c_str());
    return side;
}
