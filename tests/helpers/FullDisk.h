#pragma once

// Stands in for a full disk in a forked child: from the call on, this process writes no file
// past `bytes`; a longer write fails with EFBIG instead of raising SIGXFSZ, the way a write to a
// full disk fails with ENOSPC. Call it only in a child that ends by _exit.

#include <signal.h>
#include <sys/resource.h>

inline void LimitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
