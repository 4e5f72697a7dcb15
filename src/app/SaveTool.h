#pragma once

#include <string>

#include "app/DesktopHostSetup.h"  // InstallDesktopHost, used with the save tools

// The save tools of realmtap-cli, on a store folder DIR holding the device store "store.kv": the
// same store, record formats and host encoding as the game, so a folder made here is a game save.
// Each operation opens the folder's store as the application's store and installs the desktop
// host (see DesktopHostSetup.h).
class SaveTool {
public:
    explicit SaveTool(std::string dir);

    static std::string StoreFile(const std::string& dir) { return dir + "/store.kv"; }

    // InitSetting on the folder's store, creating the folder and the store when missing.
    bool Init(std::string* error);
    // The decoded stored JSON of one record; with an empty key, every record as "KEY JSON" lines
    // in record order (records not stored are skipped). Changes nothing.
    bool Show(const std::string& key, std::string* out, std::string* error);
    // The backup payload (DataForClude, which saves every record first).
    bool Export(std::string* out, std::string* error);
    // LoadDataByCloud then InitSetting. A payload that is refused leaves the store as it was.
    bool Import(const std::string& payload, std::string* error);

private:
    bool Open(bool create, std::string* error);
    bool Flush(std::string* error);

    std::string dir_;
};
