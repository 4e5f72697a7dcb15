#pragma once

#include <map>
#include <string>

#include "engine/KeyValueStore.h"

namespace engine {

// Saves that belong together, written as one. While a StoreCommit is open, every Flush() of its
// store only notes that the store changed; the outermost commit's Commit() then writes the file
// once, with the store's one atomic file commit (temporary file, fsync, rename, folder fsync). A
// crash at any moment therefore leaves the whole state from before the commit or the whole state
// after it, never a mix.
//
//     engine::StoreCommit commit;                   // on KeyValueStore::Shared()
//     ... record saves (each one's Flush joins) ...
//     if (!commit.Commit()) { ... nothing of it reached the file; the store is as before ... }
//
// Commits nest. An inner commit (SaveDataAll inside a restore or a return after time away) joins
// the outer one: its Commit() returns true and the outer one writes. All or nothing holds in
// memory too: a commit left without Commit() (an early return, an exception) puts the store's
// values back as they were when it began, and so does an outermost Commit() whose write fails, so
// that no later save writes half of it. Code that saves a single record on its own needs no
// commit: its Flush() is its own durable commit.
//
// The store must outlive the commit. Main thread only.
class StoreCommit {
public:
    explicit StoreCommit(KeyValueStore& store = KeyValueStore::Shared());
    ~StoreCommit();
    StoreCommit(const StoreCommit&) = delete;
    StoreCommit& operator=(const StoreCommit&) = delete;

    // Ends the commit. Outermost: writes the file when anything asked for a flush meanwhile and
    // returns whether it was written (on false the values are rolled back and
    // store.LastWriteError() says why). Inner: returns true; the outer commit decides.
    bool Commit();
    // Ends the commit without writing: the store's values go back to how they were at its start.
    void Rollback();

    bool IsOutermost() const { return outermost_; }

private:
    KeyValueStore& store_;
    std::map<std::string, std::string> before_;
    bool pendingBefore_ = false;
    bool outermost_ = false;
    bool open_ = true;
};

}  // namespace engine
