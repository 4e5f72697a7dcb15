/*
 * Loads a map of text values from one file, serves it from memory and writes it back whole.
 * Opening as a writer takes the lock first, then clears stale temporaries, then runs Load, which
 * passes the bytes from ReadFile through Decode into values_. Setters change only that map; Flush
 * leads to WriteFile, which encodes it into a temporary file and renames that over the store.
 * Refuse and a failed KeepAside set writeBlocked_, and WriteFile checks it before touching the
 * disk, so a file that could not be loaded or locked is not overwritten. The shared store at the
 * end is one replaceable instance of the same class.
 */
#include "engine/KeyValueStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/Clock.h"
#include "engine/KeyValueStoreLock.h"
#include "engine/Log.h"

namespace engine {
namespace {

// Decode compares these bytes exactly, newline included. After a change here every existing store
// file fails to parse and is treated as damaged.
constexpr const char* kHeader = "realmtap-kv 1\n";

// The root needs its own case: "/kv" gives "/", where the plain cut would give an empty string.
// "save/kv" gives "save" and a bare "kv" gives ".".
std::string DirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// write may accept only part of the data, so each round resumes at `done`. An interrupted call is
// repeated; any other error returns false with errno still set for the caller's message.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// An empty file gives an empty string, not nullopt. On failure errno tells the cause, and
// `missing` is true only for ENOENT, which lets Load treat a store not yet created as normal.
std::optional<std::string> ReadFile(const std::string& path, bool* missing) {
    *missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // close may change errno, and Load puts this value into its message.
            const int readErrno = errno;
            ::close(fd);
            errno = readErrno;
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// Reads a decimal number ending with `terminator` at `pos`; advances past the terminator.
bool ReadNumber(const std::string& text, size_t& pos, char terminator, size_t& out) {
    size_t start = pos;
    size_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Eighteen digits stay below 10^18, which a 64-bit size_t holds, so the multiplication
        // cannot wrap. A nineteenth digit is refused before it is added.
        if (pos - start >= 18) {
            return false;
        }
        value = value * 10 + static_cast<size_t>(text[pos] - '0');
        ++pos;
    }
    // At least one digit is required, so a lone terminator fails. On failure `pos` may already
    // stand past some digits; Decode gives up then and does not reuse it.
    if (pos == start || pos >= text.size() || text[pos] != terminator) {
        return false;
    }
    ++pos;
    out = value;
    return true;
}

// A save killed between creating its temporary file and renaming it leaves the temporary file
// behind. Only the lock holder calls this: with the lock held no other process is saving, so
// every such name is garbage.
void RemoveStaleTemporaries(const std::string& path) {
    std::string dir = DirectoryOf(path);
    std::string prefix = BaseNameOf(path) + ".tmp-";
    std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), ::closedir);
    if (!handle) {
        return;
    }
    while (dirent* entry = ::readdir(handle.get())) {
        std::string name = entry->d_name;
        // mkstemp replaces exactly six characters, so for "kv" the name "kv.tmp-a1B2c3" matches,
        // while "kv.tmp-old" is left alone.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            ::unlink((dir + "/" + name).c_str());
        }
    }
}

std::string LockPathOf(const std::string& path) {
    return path + ".lock";
}

}  // namespace

KeyValueStore::KeyValueStore(std::string path, Access access, Damaged damaged)
    : path_(std::move(path)), access_(access) {
    if (path_.empty()) {
        return;
    }
    if (access_ == Access::kWriter) {
        std::string why;
        switch (KeyValueStoreLock::Acquire(LockPathOf(path_), &why)) {
            case KeyValueStoreLock::Result::kHeld:
                lockHeld_ = true;
                RemoveStaleTemporaries(path_);
                break;
            case KeyValueStoreLock::Result::kInUse:
                Refuse(Status::kInUse, path_ + " is in use by " + why);
                break;
            case KeyValueStoreLock::Result::kFailed:
                Refuse(Status::kNoLock, "cannot lock " + path_ + " (" + why + ")");
                break;
        }
    }
    // Runs after a refusal too, so a writer without the lock still sees the last committed values.
    Load(damaged);
}

KeyValueStore::~KeyValueStore() {
    // Only a store whose Acquire returned kHeld gives the lock back; a refused one has nothing to
    // release.
    if (lockHeld_) {
        KeyValueStoreLock::Release(LockPathOf(path_));
    }
}

void KeyValueStore::Refuse(Status status, std::string text) {
    status_ = status;
    statusText_ = std::move(text);
    writeBlocked_ = true;
    LogWarning("KeyValueStore: %s; not saving", statusText_.c_str());
}

// Tells an absent key from one stored with an empty value, which GetString with its default
// fallback cannot.
std::optional<std::string> KeyValueStore::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void KeyValueStore::SetString(const std::string& key, std::string value) {
    values_[key] = std::move(value);
}

void KeyValueStore::Remove(const std::string& key) {
    values_.erase(key);
}

// The map's order makes equal stores encode to equal bytes. One entry "hp" = "10" becomes the
// header, "2 2\n", "hp10\n" and "end 1\n". Lengths count bytes, so keys and values may contain
// newlines or spaces.
std::string KeyValueStore::Encode(const std::map<std::string, std::string>& values) {
    std::string out = kHeader;
    for (const auto& [key, value] : values) {
        out += std::to_string(key.size());
        out += ' ';
        out += std::to_string(value.size());
        out += '\n';
        out += key;
        out += value;
        out += '\n';
    }
    out += "end " + std::to_string(values.size()) + "\n";
    return out;
}

std::optional<std::map<std::string, std::string>> KeyValueStore::Decode(const std::string& text) {
    const size_t headerSize = std::strlen(kHeader);
    if (text.compare(0, headerSize, kHeader) != 0) {
        return std::nullopt;
    }
    std::map<std::string, std::string> values;
    size_t pos = headerSize;
    for (;;) {
        // An entry starts with a digit, so the trailer cannot be mistaken for one, and a key named
        // "end " is skipped by its length. The count must match and nothing may follow.
        if (text.compare(pos, 4, "end ") == 0) {
            pos += 4;
            size_t count = 0;
            if (!ReadNumber(text, pos, '\n', count) || count != values.size() ||
                pos != text.size()) {
                return std::nullopt;
            }
            return values;
        }
        size_t keySize = 0;
        size_t valueSize = 0;
        if (!ReadNumber(text, pos, ' ', keySize) || !ReadNumber(text, pos, '\n', valueSize)) {
            return std::nullopt;
        }
        // Subtracting from the remaining size avoids adding two lengths from the file, which could
        // wrap. With 9 bytes left, lengths 4 and 5 pass the first two tests but leave no byte for
        // the closing newline, so the third rejects them.
        if (keySize > text.size() - pos || valueSize > text.size() - pos - keySize ||
            text.size() - pos - keySize - valueSize < 1) {
            return std::nullopt;
        }
        std::string key = text.substr(pos, keySize);
        pos += keySize;
        std::string value = text.substr(pos, valueSize);
        pos += valueSize;
        if (text[pos] != '\n' || values.count(key) != 0) {
            return std::nullopt;
        }
        ++pos;
        values.emplace(std::move(key), std::move(value));
    }
}

void KeyValueStore::Load(Damaged damaged) {
    bool missing = false;
    auto text = ReadFile(path_, &missing);
    // Only the lock holder may move the file; anyone else leaves it where it is.
    const bool mayMove = lockHeld_ && damaged == Damaged::kKeepAside;
    if (!text) {
        if (!missing) {
            // It may hold the player's progress behind a passing fault: never write over it.
            const int readErrno = errno;
            const std::string reason =
                std::string("cannot be read (") + std::strerror(readErrno) + ")";
            // When the status is already set, as for a writer refused the lock, that first reason
            // is kept.
            if (mayMove) {
                KeepAside(".unreadable-", reason);
            } else if (status_ == Status::kOpen) {
                Refuse(Status::kUnreadable, path_ + " " + reason);
            }
        }
        return;
    }
    auto decoded = Decode(*text);
    if (decoded) {
        values_ = std::move(*decoded);
        return;
    }
    // Keep the unreadable file: it may still hold the player's progress for a manual repair.
    if (mayMove) {
        KeepAside(".corrupt-", "does not parse");
    } else if (status_ == Status::kOpen) {
        Refuse(Status::kDamaged, path_ + " is damaged (not a complete store file)");
    }
}

void KeyValueStore::KeepAside(const char* suffix, const std::string& reason) {
    std::string aside = path_ + suffix + std::to_string(WallClock::Now());
    // rename replaces an existing target, so a name already taken would lose an earlier kept file.
    // If "kv.corrupt-1700000000" exists, "kv.corrupt-1700000000-1" is tried next.
    for (int n = 1; ::access(aside.c_str(), F_OK) == 0; ++n) {
        aside = path_ + suffix + std::to_string(WallClock::Now()) + "-" + std::to_string(n);
    }
    if (::rename(path_.c_str(), aside.c_str()) == 0) {
        LogWarning("KeyValueStore: %s %s; kept as %s, starting empty", path_.c_str(),
                   reason.c_str(), aside.c_str());
        return;
    }
    // The file stays where it is, so saving over it would destroy it: this store keeps its values
    // in memory only until it is opened again.
    writeBlocked_ = true;
    LogWarning(
        "KeyValueStore: %s %s and cannot be moved aside (%s); starting empty, not saving over it",
        path_.c_str(), reason.c_str(), std::strerror(errno));
}

bool KeyValueStore::Flush() {
    // True here means only that the write is noted as pending; nothing has reached the file yet.
    if (commitDepth_ > 0) {
        commitPending_ = true;
        return true;
    }
    return WriteFile();
}

bool KeyValueStore::WriteFile() {
    if (path_.empty() || access_ == Access::kSnapshot) {
        return true;
    }
    if (writeBlocked_) {
        // statusText_ is empty when KeepAside blocked the saving, since it does not go through
        // Refuse.
        lastWriteError_ =
            statusText_.empty() ? "the file found there could not be kept aside" : statusText_;
        LogWarning("KeyValueStore: not saving %s: %s", path_.c_str(), lastWriteError_.c_str());
        return false;
    }
    // The same folder keeps the rename within one file system, and the name has the form
    // RemoveStaleTemporaries looks for.
    std::string pattern = path_ + ".tmp-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        lastWriteError_ = std::string("cannot create a temporary file: ") + std::strerror(errno);
        LogWarning("KeyValueStore: cannot create a temporary file beside %s: %s", path_.c_str(),
                   std::strerror(errno));
        return false;
    }
    const std::string& temporary = pattern;
    // The contents are synced before the rename; otherwise a crash could leave the new name
    // pointing at incomplete data.
    bool ok = WriteAll(fd, Encode(values_)) && ::fsync(fd) == 0;
    int writeErrno = errno;
    // close stands first so that the descriptor is released even when writing failed.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temporary.c_str(), path_.c_str()) != 0) {
        writeErrno = errno;
        ok = false;
    }
    if (!ok) {
        lastWriteError_ = std::strerror(writeErrno);
        LogWarning("KeyValueStore: cannot save %s: %s", path_.c_str(), std::strerror(writeErrno));
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename is durable only once the folder entry itself reaches the disk.
    int dirFd = ::open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    lastWriteError_.clear();
    return true;
}

namespace {
std::unique_ptr<KeyValueStore>& SharedSlot() {
    static std::unique_ptr<KeyValueStore> store = std::make_unique<KeyValueStore>();
    return store;
}
}  // namespace

// The reference is good only until the next OpenShared, which destroys the store behind it.
KeyValueStore& KeyValueStore::Shared() {
    return *SharedSlot();
}

// Values not flushed from the old store are lost, since its destructor does not save. `error` is
// written only on failure.
bool KeyValueStore::OpenShared(const std::string& path, Access access, Damaged damaged,
                               std::string* error) {
    // The old store lets go of its lock before the new one asks for it.
    SharedSlot().reset();
    SharedSlot() = path.empty() ? std::make_unique<KeyValueStore>()
                                : std::make_unique<KeyValueStore>(path, access, damaged);
    const KeyValueStore& opened = *SharedSlot();
    if (opened.OpenStatus() != Status::kOpen && error != nullptr) {
        *error = opened.StatusText();
    }
    return opened.OpenStatus() == Status::kOpen;
}

}  // namespace engine
