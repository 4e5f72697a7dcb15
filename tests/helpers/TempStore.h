#pragma once

// Temporary folders for tests (TempDir, helpers/TempDir.h) and a store in one. Header-only;
// tests in parallel processes never share a folder.
//
//     TempDir dir;                      // a new empty folder under the system's temporary folder
//     dir / "config"                    // a path inside it
//
//     TempStore store;                  // KeyValueStore::Shared() is now empty, backed by a file
//     ... save records ...
//     store.Reopen();                   // what a restart sees: the shared store re-read from disk
//     store.Store().Get("G_D");         // the raw stored value
//
// A folder that cannot be made throws (the test fails at once, never on some other folder), and
// only the folder this object made is ever removed.

#include <string>

#include "engine/KeyValueStore.h"
#include "helpers/TempDir.h"

// A fresh, empty key/value store in a unique temporary folder, installed as the application's
// shared store for the life of the object. The destructor puts an in-memory shared store back and
// removes the folder.
class TempStore {
public:
    TempStore() : dir_("realmtap-store") { engine::KeyValueStore::OpenShared(Path()); }
    ~TempStore() { engine::KeyValueStore::OpenShared(""); }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    // The unique folder (other files of a test may go here too).
    const std::string& Dir() const { return dir_.Path(); }
    // The store file inside it.
    std::string Path() const { return dir_ / "store.kv"; }
    engine::KeyValueStore& Store() const { return engine::KeyValueStore::Shared(); }
    // Drops the in-memory state and reads the file again, as a new launch would.
    void Reopen() const { engine::KeyValueStore::OpenShared(Path()); }

private:
    TempDir dir_;
};
