/*
 * Formats each message into one line and sends it, under a single mutex, to a sink or stderr and
 * to an optional file. Log() and LogWarning() both end in Write(), which applies the shown level;
 * the setters change the shared state under the same mutex.
 */
#include "engine/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

std::mutex logMutex;
FILE* logFile = nullptr;
LogSink logSink = nullptr;
void* logSinkContext = nullptr;
LogLevel shownLevel = LogLevel::kWarning;

void Write(LogLevel level, const char* format, va_list args) {
    va_list copy;
    // Measuring uses up an argument list, so the first pass reads a copy. "x=%d" with 42 measures
    // 4, and the second pass writes 5 bytes with the terminator.
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    if (line.empty() || line.back() != '\n') {
        line.push_back('\n');
    }

    std::lock_guard lock(logMutex);
    const bool shown = level == LogLevel::kWarning || shownLevel == LogLevel::kInfo;
    // The sink runs with logMutex held, so it must not log or call the setters. It replaces stderr
    // only: shown lines still reach the file.
    if (logSink != nullptr) {
        logSink(line, logSinkContext);
    } else if (shown) {
        std::fputs(line.c_str(), stderr);
    }
    if (logFile != nullptr && shown) {
        std::fputs(line.c_str(), logFile);
        std::fflush(logFile);
    }
}

}  // namespace

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(LogLevel::kInfo, format, args);
    va_end(args);
}

void LogWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(LogLevel::kWarning, format, args);
    va_end(args);
}

void SetLogLevel(LogLevel level) {
    std::lock_guard lock(logMutex);
    shownLevel = level;
}

bool SetLogLevel(const std::string& name) {
    if (name.empty() || name == "warning") {
        SetLogLevel(LogLevel::kWarning);
    } else if (name == "info") {
        SetLogLevel(LogLevel::kInfo);
    } else {
        return false;
    }
    return true;
}

void SetLogFile(const std::string& path) {
    std::lock_guard lock(logMutex);
    // The old file is closed first, so a failed open leaves no log file set.
    if (logFile != nullptr) {
        std::fclose(logFile);
        logFile = nullptr;
    }
    if (!path.empty()) {
        // The log may hold player ids: readable by its owner only, and never through a link.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            logFile = ::fdopen(fd, "a");
            if (logFile == nullptr) {
                ::close(fd);
            }
        }
    }
}

void SetLogSink(LogSink sink, void* context) {
    std::lock_guard lock(logMutex);
    // Changed together under the lock, so Write() never pairs a sink with another one's context.
    logSink = sink;
    logSinkContext = context;
}

QuietLog::QuietLog() {
    SetLogSink([](const std::string&, void*) {}, nullptr);
}

QuietLog::~QuietLog() {
    SetLogSink(nullptr, nullptr);
}

}  // namespace engine
