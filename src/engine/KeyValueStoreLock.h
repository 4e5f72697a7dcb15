#pragma once

#include <string>

namespace engine {

// The writer lock of a key/value store: an exclusive flock on a lock file, held by one process at
// a time. Every writer of one process that names the same lock file shares the one lock (counted),
// so opening a store twice in a process is not a second writer.
//
// The lock file is removed by the last user of the holding process, while it still holds the lock;
// a process that got the lock on a file that was removed meanwhile notices (the path no longer
// names the file it locked) and tries again, so two processes never both believe they hold it.
class KeyValueStoreLock {
public:
    enum class Result {
        kHeld,    // this process holds the lock now
        kInUse,   // another process holds it
        kFailed,  // the lock file cannot be made or locked (see `why`)
    };

    // Takes (or joins) the lock on `lockPath`. On kInUse `why` names the holder when it is known
    // ("process 1234"); on kFailed it holds the system's reason.
    static Result Acquire(const std::string& lockPath, std::string* why);
    // Lets go of one Acquire() that returned kHeld.
    static void Release(const std::string& lockPath);
};

}  // namespace engine
