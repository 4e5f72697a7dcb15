#include "app/SaveTool.h"

#include <ctime>
#include <filesystem>
#include <memory>

#include "app/DesktopHostSetup.h"
#include "app/GameApplication.h"
#include "store/Dictionary.h"
#include "store/GameData.h"

namespace {

using Store = engine::KeyValueStore;

// The reason a store did not open, for the person who ran the tool.
std::string RefusalOf(const Store& store) {
    const std::string& file = store.Path();
    switch (store.OpenStatus()) {
        case Store::Status::kDamaged:
            return "the store file " + file + " is damaged (not a complete store file)";
        case Store::Status::kUnreadable:
            return "cannot read the store file " + file;
        case Store::Status::kInUse:
            return store.StatusText() + " (the game or another realmtap-cli): close it first";
        case Store::Status::kNoLock:
        case Store::Status::kOpen:
            break;
    }
    return store.StatusText();
}

// What a stored game is, in a few words: who plays it, how far, when it was last left.
std::string DescribeStoredGame() {
    GameData* data = GameData::getInstance();
    std::string text;
    auto settings = data->LoadData("H_D");
    const std::string name = GetStringFromDictionary("strUserName", settings.get());
    text = GetBoolFromDictionary("nNameDone", settings.get()) && !name.empty()
               ? "player \"" + name + "\""
               : "a player who has not chosen a name yet";
    if (auto logic = data->LoadData("G_D")) {
        text += ", stage " + std::to_string(GetIntFromDictionary("nNowStage", logic.get()));
    }
    if (auto clock = data->LoadData("C_D")) {
        const std::time_t left = GetIntFromDictionary("nLastPrevTime", clock.get());
        std::tm utc{};
        char when[32];
        if (left > 0 && ::gmtime_r(&left, &utc) != nullptr &&
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", &utc) > 0) {
            text += ", last left " + std::string(when);
        }
    }
    return text;
}

}  // namespace

SaveTool::SaveTool(std::string dir) : dir_(std::move(dir)) {}

// The folder's store goes when the tool does: its lock is not held a moment longer.
SaveTool::~SaveTool() {
    Store::OpenShared("");
}

bool SaveTool::Open(bool create, Store::Access access, std::string* error) {
    std::error_code code;
    if (dir_.empty()) {
        *error = "no store folder given (--store DIR)";
        return false;
    }
    if (create) {
        std::filesystem::create_directories(dir_, code);
        if (code) {
            *error = "cannot create store folder " + dir_ + ": " + code.message();
            return false;
        }
    } else if (!std::filesystem::is_regular_file(StoreFile(dir_), code)) {
        *error = "no store in " + dir_ + " (run \"save init --store " + dir_ + "\" first)";
        return false;
    }
    InstallDesktopHost();
    if (!Store::OpenShared(StoreFile(dir_), access, Store::Damaged::kRefuse)) {
        *error = RefusalOf(Store::Shared()) + "; nothing changed";
        Store::OpenShared("");
        return false;
    }
    return true;
}

bool SaveTool::Flush(std::string* error) {
    if (!Store::Shared().Flush()) {
        *error = "cannot write the store file " + StoreFile(dir_) + " (" +
                 Store::Shared().LastWriteError() + ")";
        return false;
    }
    return true;
}

bool SaveTool::Init(bool force, std::string* keptAs, std::string* error) {
    if (!Open(true, Store::Access::kWriter, error)) {
        return false;
    }
    keptAs->clear();
    Store& store = Store::Shared();
    bool holdsGame = false;
    for (const auto& key : GameApplication::RecordKeys()) {
        holdsGame = holdsGame || store.Has(key);
    }
    if (holdsGame && !force) {
        *error = dir_ + " already holds a game (" + DescribeStoredGame() +
                 "); nothing changed. --force starts a new game there and keeps the old store "
                 "file beside it";
        return false;
    }
    if (holdsGame) {
        // Copied while the lock is held, before the store is rewritten: the old game is kept
        // whole even if the new one's first save fails.
        std::string aside = StoreFile(dir_) + ".replaced-" + std::to_string(std::time(nullptr));
        for (int n = 1; std::filesystem::exists(aside); ++n) {
            aside = StoreFile(dir_) + ".replaced-" + std::to_string(std::time(nullptr)) + "-" +
                    std::to_string(n);
        }
        std::error_code code;
        if (!std::filesystem::copy_file(StoreFile(dir_), aside, code)) {
            *error = "cannot keep the old store as " + aside + " (" + code.message() +
                     "); nothing changed";
            return false;
        }
        std::vector<std::string> keys;
        for (const auto& [key, value] : store.Values()) {
            keys.push_back(key);
        }
        for (const auto& key : keys) {
            store.Remove(key);
        }
        *keptAs = aside;
    }
    GameApplication app;
    app.InitSetting();
    // InitSetting stores only the records that were missing; this tells whether the folder takes
    // writes at all.
    return Flush(error);
}

bool SaveTool::Show(const std::string& key, std::string* out, std::string* error) {
    if (!Open(false, Store::Access::kSnapshot, error)) {
        return false;
    }
    GameData* data = GameData::getInstance();
    const auto& keys = GameApplication::RecordKeys();
    out->clear();
    if (!key.empty()) {
        bool known = false;
        std::string names;
        for (const auto& name : keys) {
            known = known || name == key;
            names += (names.empty() ? "" : " ") + name;
        }
        if (!known) {
            *error = "unknown record \"" + key + "\" (records: " + names + ")";
            return false;
        }
        if (!data->IsInitData(key)) {
            *error = "record \"" + key + "\" is not stored in " + dir_;
            return false;
        }
        *out = data->GetDataStr(key) + "\n";
        return true;
    }
    for (const auto& name : keys) {
        if (data->IsInitData(name)) {
            *out += name + " " + data->GetDataStr(name) + "\n";
        }
    }
    return true;
}

bool SaveTool::Export(std::string* out, std::string* error) {
    // The game saves before it makes the payload; on a snapshot that save stays in memory.
    if (!Open(false, Store::Access::kSnapshot, error)) {
        return false;
    }
    GameApplication app;
    app.InitSetting();
    *out = app.DataForClude() + "\n";
    return true;
}

bool SaveTool::Import(const std::string& payload, std::string* error) {
    if (!Open(false, Store::Access::kWriter, error)) {
        return false;
    }
    GameApplication app;
    std::string why;
    if (!app.LoadDataByCloud(payload, &why)) {
        *error = "cannot restore: " + why;
        return false;
    }
    // The restored game is in the store, whole. InitSetting only rebuilds the managers from it
    // (a repair it stores again at every launch if this write failed).
    app.InitSetting();
    return true;
}

bool SaveTool::Away(int seconds, AwayResult* result, std::string* error) {
    if (!Open(false, Store::Access::kWriter, error)) {
        return false;
    }
    GameApplication app;
    app.InitSetting();
    *result = ReturnAfterAway(seconds, [&app] { app.SaveDataAll(); });
    if (!result->committed) {
        *error = "cannot write the store file " + StoreFile(dir_) + " (" +
                 Store::Shared().LastWriteError() +
                 "); the return was not kept: the store holds the game as it was before it";
        return false;
    }
    return true;
}
