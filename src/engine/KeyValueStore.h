#pragma once

#include <map>
#include <optional>
#include <string>

namespace engine {

// The device's key/value store: text values by key, kept in memory and written to one file by
// Flush(). The game calls Flush() after every record save, so a save is durable once it returns;
// saves that belong together join one StoreCommit (StoreCommit.h) and reach the file as one.
//
// File format (binary-safe, so any encoded record text survives byte for byte):
//     "realmtap-kv 1\n"
//     per entry:  "<key length> <value length>\n" <key bytes> <value bytes> "\n"
//     "end <entry count>\n"
// The trailer makes a truncated file detectable. Writing goes to a temporary file in the same
// folder that is fsynced, renamed over the store file, and then the folder is fsynced: a crash at
// any moment leaves either the previous file or the new one, never a torn mix.
//
// One writer at a time. A writer holds an advisory lock (flock) on "<file>.lock" beside the store
// from before it reads the file until it is destroyed; the lock file is removed again when the
// last writer of this process lets go (one left behind by a killed process is simply taken over).
// A second process that opens the same store as a writer is refused: it reads the file as it was
// last committed, never moves or removes anything, and every Flush() fails. Within one process
// all writers of one path share the lock. Only the lock holder removes the temporary files of an
// interrupted save: a temporary file may belong to a save that another process is making.
//
// A snapshot (Access::kSnapshot) is a reader beside a possible writer: it reads the last
// committed file without the lock, never moves or removes a file, and its changes stay in its own
// memory (Flush() succeeds and writes nothing).
//
// A store file that exists but does not parse is moved aside by a writer to
// "<file>.corrupt-<unix time>", one that exists but cannot be read to
// "<file>.unreadable-<unix time>" (kept for recovery, never deleted) and reported on the log; the
// store then starts empty. When the file cannot be moved aside either, the store refuses to save
// over it (Flush returns false) rather than destroy it. A store opened with Damaged::kRefuse (the
// tools run by hand) leaves such a file exactly where it is, reports it in Status() and refuses
// to save.
//
// Main thread only.
class KeyValueStore {
public:
    enum class Access {
        kWriter,    // the one process that writes this store
        kSnapshot,  // a look at the last committed state; nothing is ever written
    };
    enum class Damaged {
        kKeepAside,  // move a damaged file aside and start empty (the game on a device)
        kRefuse,     // leave it as it is, report it, refuse to save
    };
    enum class Status {
        kOpen,        // opened as asked (also: no file yet, an empty store)
        kInUse,       // another process writes this store: read-only, never saves
        kNoLock,      // the lock file cannot be made (folder missing or read-only): never saves
        kDamaged,     // the file does not parse and was left as it is (Damaged::kRefuse)
        kUnreadable,  // the file cannot be read and was left as it is (Damaged::kRefuse)
    };

    // An in-memory store with no file: Flush() succeeds and writes nothing.
    KeyValueStore() = default;
    // Opens the store file at `path` (a missing file is an empty store).
    explicit KeyValueStore(std::string path, Access access = Access::kWriter,
                           Damaged damaged = Damaged::kKeepAside);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    const std::string& Path() const { return path_; }
    // How the open went; StatusText() says it for people ("" when open).
    Status OpenStatus() const { return status_; }
    const std::string& StatusText() const { return statusText_; }
    bool HoldsLock() const { return lockHeld_; }

    std::optional<std::string> Get(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    void SetString(const std::string& key, std::string value);
    void Remove(const std::string& key);
    const std::map<std::string, std::string>& Values() const { return values_; }

    // Writes every value to the file atomically. Returns false (and logs why) when the file could
    // not be written; the previous file is then untouched and the values stay in memory. While a
    // StoreCommit is open on this store the write waits for the commit (and this returns true).
    bool Flush();
    // Why the last write failed ("" after a write that succeeded).
    const std::string& LastWriteError() const { return lastWriteError_; }

    // The process-wide store of the application. Until OpenShared() it is an in-memory store.
    static KeyValueStore& Shared();
    // Replaces the shared store by the one at `path` (empty path: in-memory). Returns false, with
    // the reason in `error`, when it did not open as asked (OpenStatus() is not kOpen); the store
    // is installed all the same, and never saves.
    static bool OpenShared(const std::string& path, Access access = Access::kWriter,
                           Damaged damaged = Damaged::kKeepAside, std::string* error = nullptr);

    // Serialised form of `values` in the file format above (exposed for tests and tools).
    static std::string Encode(const std::map<std::string, std::string>& values);
    // Parses the file format; nullopt when the text is not a complete store file.
    static std::optional<std::map<std::string, std::string>> Decode(const std::string& text);

private:
    friend class StoreCommit;

    void Load(Damaged damaged);
    void KeepAside(const char* suffix, const std::string& reason);
    void Refuse(Status status, std::string text);
    bool WriteFile();

    std::string path_;
    Access access_ = Access::kWriter;
    std::map<std::string, std::string> values_;
    Status status_ = Status::kOpen;
    std::string statusText_;
    std::string lastWriteError_;
    bool writeBlocked_ = false;
    bool lockHeld_ = false;
    // The open StoreCommit objects on this store, and whether one of them was asked to flush.
    int commitDepth_ = 0;
    bool commitPending_ = false;
};

}  // namespace engine
