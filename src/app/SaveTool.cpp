#include "app/SaveTool.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/DesktopHostSetup.h"
#include "app/GameApplication.h"
#include "engine/KeyValueStore.h"
#include "store/GameData.h"

SaveTool::SaveTool(std::string dir) : dir_(std::move(dir)) {}

bool SaveTool::Open(bool create, std::string* error) {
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
    // The engine moves a store file it cannot parse aside and starts empty, which suits the game
    // on a phone; a tool run by hand must not do that behind the user's back, so a damaged file
    // is refused here and left exactly as it is.
    if (std::filesystem::exists(StoreFile(dir_), code)) {
        std::ifstream in(StoreFile(dir_), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            *error = "cannot read the store file " + StoreFile(dir_) + "; nothing changed";
            return false;
        }
        if (!engine::KeyValueStore::Decode(text.str())) {
            *error = "the store file " + StoreFile(dir_) +
                     " is damaged (not a complete store file); nothing changed";
            return false;
        }
    }
    InstallDesktopHost();
    engine::KeyValueStore::OpenShared(StoreFile(dir_));
    return true;
}

bool SaveTool::Flush(std::string* error) {
    // Every record save already flushed; a final flush tells whether the folder took the writes.
    if (!engine::KeyValueStore::Shared().Flush()) {
        *error = "cannot write the store file " + StoreFile(dir_);
        return false;
    }
    return true;
}

bool SaveTool::Init(std::string* error) {
    if (!Open(true, error)) {
        return false;
    }
    GameApplication app;
    app.InitSetting();
    return Flush(error);
}

bool SaveTool::Show(const std::string& key, std::string* out, std::string* error) {
    if (!Open(false, error)) {
        return false;
    }
    GameData* data = GameData::getInstance();
    out->clear();
    if (!key.empty()) {
        bool known = false;
        for (const auto& name : GameApplication::RecordKeys()) {
            known = known || name == key;
        }
        if (!known) {
            *error = "unknown record \"" + key +
                     "\" (records: H_D C_D M_D A_D S_D Q_D T_D R_D "
                     "I_D SH_D G_D)";
            return false;
        }
        if (!data->IsInitData(key)) {
            *error = "record \"" + key + "\" is not stored in " + dir_;
            return false;
        }
        *out = data->GetDataStr(key) + "\n";
        return true;
    }
    for (const auto& name : GameApplication::RecordKeys()) {
        if (data->IsInitData(name)) {
            *out += name + " " + data->GetDataStr(name) + "\n";
        }
    }
    return true;
}

bool SaveTool::Export(std::string* out, std::string* error) {
    if (!Open(false, error)) {
        return false;
    }
    GameApplication app;
    app.InitSetting();
    *out = app.DataForClude() + "\n";
    return Flush(error);
}

bool SaveTool::Import(const std::string& payload, std::string* error) {
    if (!Open(false, error)) {
        return false;
    }
    GameApplication app;
    std::string why;
    if (!app.LoadDataByCloud(payload, &why)) {
        *error = "cannot restore: " + why;
        return false;
    }
    app.InitSetting();
    return Flush(error);
}
