#include "engine/KeyValueStoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

namespace engine {
namespace {

struct HeldLock {
    int fd = -1;
    int users = 0;
    pid_t owner = 0;  // a forked child inherits the table but not the right to remove the file
};

// Never destroyed: a store still open when the process ends lets go of its lock from a static
// destructor, which may run after this table's would have.
std::map<std::string, HeldLock>& HeldLocks() {
    static auto* locks = new std::map<std::string, HeldLock>();
    return *locks;
}

// What the holder wrote into the lock file, for the message of the process refused.
std::string HolderOf(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) {
        return "another process";
    }
    std::string pid(text, static_cast<size_t>(n));
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) {
        pid.pop_back();
    }
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) {
        return "another process";
    }
    return "process " + pid;
}

bool IsOwnRegularFile(int fd, std::string* why) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = "the lock file is not a regular file";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *why = "the lock file belongs to another user (uid " + std::to_string(info.st_uid) + ")";
        return false;
    }
    return true;
}

}  // namespace

KeyValueStoreLock::Result KeyValueStoreLock::Acquire(const std::string& lockPath,
                                                     std::string* why) {
    auto& held = HeldLocks();
    if (auto it = held.find(lockPath); it != held.end() && it->second.owner == ::getpid()) {
        ++it->second.users;
        return Result::kHeld;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A link at the lock's name would make us truncate and write the file it points to (a
        // dangling one would create it), and a fifo or device would hang or take the pid: only
        // a regular file of our own is a lock. O_NONBLOCK keeps a fifo from holding the open.
        const int fd =
            ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) {
            *why = errno == ELOOP ? "the lock file is a symbolic link" : std::strerror(errno);
            return Result::kFailed;
        }
        if (!IsOwnRegularFile(fd, why)) {
            ::close(fd);
            return Result::kFailed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int lockErrno = errno;
            if (lockErrno == EWOULDBLOCK) {
                *why = HolderOf(fd);
                ::close(fd);
                return Result::kInUse;
            }
            ::close(fd);
            *why = std::strerror(lockErrno);
            return Result::kFailed;
        }
        // The previous holder removes the file while it still holds it: a lock taken on a file
        // that is no longer at the path guards nothing, so take the one that is there now.
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) != 0 || ::lstat(lockPath.c_str(), &named) != 0 ||
            locked.st_dev != named.st_dev || locked.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            // The holder's pid only makes the refusal message friendlier: a failure is harmless.
            [[maybe_unused]] ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        }
        held[lockPath] = HeldLock{fd, 1, ::getpid()};
        return Result::kHeld;
    }
    *why = "the lock file keeps being replaced";
    return Result::kFailed;
}

void KeyValueStoreLock::Release(const std::string& lockPath) {
    auto& held = HeldLocks();
    auto it = held.find(lockPath);
    if (it == held.end() || it->second.owner != ::getpid() || --it->second.users > 0) {
        return;
    }
    // Removed before the lock goes, so that nobody can lock this file after we let go.
    ::unlink(lockPath.c_str());
    ::close(it->second.fd);
    held.erase(it);
}

}  // namespace engine
