#pragma once

// A fresh, empty key/value store in a unique temporary folder, installed as the application's
// shared store for the life of the object. Header-only; tests in parallel processes never share a
// folder.
//
//     TempStore store;                  // KeyValueStore::Shared() is now empty, backed by a file
//     ... save records ...
//     store.Reopen();                   // what a restart sees: the shared store re-read from disk
//     store.Store().Get("G_D");         // the raw stored value
//
// The destructor puts an in-memory shared store back and removes the folder.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/KeyValueStore.h"

class TempStore {
public:
    TempStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "realmtap-store-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("TempStore: mkdtemp failed");
        }
        dir_ = pattern;
        engine::KeyValueStore::OpenShared(Path());
    }
    ~TempStore() {
        engine::KeyValueStore::OpenShared("");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    // The unique folder (other files of a test may go here too).
    const std::string& Dir() const { return dir_; }
    // The store file inside it.
    std::string Path() const { return dir_ + "/store.kv"; }
    engine::KeyValueStore& Store() const { return engine::KeyValueStore::Shared(); }
    // Drops the in-memory state and reads the file again, as a new launch would.
    void Reopen() const { engine::KeyValueStore::OpenShared(Path()); }

private:
    std::string dir_;
};
