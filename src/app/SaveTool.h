#pragma once

#include <string>

#include "app/DesktopHostSetup.h"  // InstallDesktopHost, used with the save tools
#include "engine/KeyValueStore.h"
#include "logic/AwayReturn.h"

// The save tools of realmtap-cli, on a store folder DIR holding the device store "store.kv": the
// same store, record formats and host encoding as the game, so a folder made here is a game save.
// Each operation opens the folder's store as the application's store and installs the desktop
// host (see DesktopHostSetup.h).
//
// A tool run by hand never changes a store it was not asked to change: a damaged store file is
// refused and left exactly as it is (the game would move it aside and start afresh), and a store
// that another process writes (the game, another tool) is refused by the operations that write.
// Show and Export only read: they see the last committed state and never wait for or disturb a
// writer.
class SaveTool {
public:
    explicit SaveTool(std::string dir);
    ~SaveTool();

    static std::string StoreFile(const std::string& dir) { return dir + "/store.kv"; }

    // InitSetting on the folder's store, creating the folder and the store when missing. A store
    // that already holds a game is refused with what it holds in `error`, unless `force`: then
    // the old store file is copied to `*keptAs` (store.kv.replaced-TIME) and a new game starts.
    bool Init(bool force, std::string* keptAs, std::string* error);
    // The decoded stored JSON of one record; with an empty key, every record as "KEY JSON" lines
    // in record order (records not stored are skipped). Changes nothing.
    bool Show(const std::string& key, std::string* out, std::string* error);
    // The backup payload the game would send now (DataForClude), made without writing the store.
    bool Export(std::string* out, std::string* error);
    // LoadDataByCloud then InitSetting. All or nothing: a payload that is refused, or a store that
    // cannot be written, leaves the store as it was.
    bool Import(const std::string& payload, std::string* error);
    // A return to the game after `seconds` away (ReturnAfterAway), kept in one commit of the
    // store. False when it could not be kept: the store then holds the game from before.
    bool Away(int seconds, AwayResult* result, std::string* error);

private:
    bool Open(bool create, engine::KeyValueStore::Access access, std::string* error);
    bool Flush(std::string* error);

    std::string dir_;
};
