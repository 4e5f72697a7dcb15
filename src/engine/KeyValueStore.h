#pragma once

#include <map>
#include <optional>
#include <string>

namespace engine {

// The device's key/value store: text values by key, kept in memory and written to one file by
// Flush(). The game calls Flush() after every record save, so a save is durable once it returns.
//
// File format (binary-safe, so any encoded record text survives byte for byte):
//     "realmtap-kv 1\n"
//     per entry:  "<key length> <value length>\n" <key bytes> <value bytes> "\n"
//     "end <entry count>\n"
// The trailer makes a truncated file detectable. Writing goes to a temporary file in the same
// folder that is fsynced, renamed over the store file, and then the folder is fsynced: a crash at
// any moment leaves either the previous file or the new one, never a torn mix.
//
// A store file that exists but does not parse is moved aside to "<file>.corrupt-<unix time>", one
// that exists but cannot be read to "<file>.unreadable-<unix time>" (kept for recovery, never
// deleted) and reported on the log; the store then starts empty. When the file cannot be moved
// aside either, the store refuses to save over it (Flush returns false) rather than destroy it.
//
// Main thread only.
class KeyValueStore {
public:
    // An in-memory store with no file: Flush() succeeds and writes nothing.
    KeyValueStore() = default;
    // Opens the store file at `path` (a missing file is an empty store).
    explicit KeyValueStore(std::string path);

    const std::string& Path() const { return path_; }

    std::optional<std::string> Get(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    void SetString(const std::string& key, std::string value);
    void Remove(const std::string& key);
    const std::map<std::string, std::string>& Values() const { return values_; }

    // Writes every value to the file atomically. Returns false (and logs why) when the file could
    // not be written; the previous file is then untouched and the values stay in memory.
    bool Flush();

    // The process-wide store of the application. Until OpenShared() it is an in-memory store.
    static KeyValueStore& Shared();
    // Replaces the shared store by the one at `path` (empty path: in-memory).
    static void OpenShared(const std::string& path);

    // Serialised form of `values` in the file format above (exposed for tests and tools).
    static std::string Encode(const std::map<std::string, std::string>& values);
    // Parses the file format; nullopt when the text is not a complete store file.
    static std::optional<std::map<std::string, std::string>> Decode(const std::string& text);

private:
    void Load();
    void KeepAside(const char* suffix, const std::string& reason);

    std::string path_;
    std::map<std::string, std::string> values_;
    bool writeBlocked_ = false;
};

}  // namespace engine
