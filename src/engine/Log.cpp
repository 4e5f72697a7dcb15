#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

std::mutex logMutex;
FILE* logFile = nullptr;
LogSink logSink = nullptr;
void* logSinkContext = nullptr;

}  // namespace

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    va_end(args);
    if (line.empty() || line.back() != '\n') {
        line.push_back('\n');
    }

    std::lock_guard lock(logMutex);
    if (logSink != nullptr) {
        logSink(line, logSinkContext);
    } else {
        std::fputs(line.c_str(), stderr);
    }
    if (logFile != nullptr) {
        std::fputs(line.c_str(), logFile);
        std::fflush(logFile);
    }
}

void SetLogFile(const std::string& path) {
    std::lock_guard lock(logMutex);
    if (logFile != nullptr) {
        std::fclose(logFile);
        logFile = nullptr;
    }
    if (!path.empty()) {
        logFile = std::fopen(path.c_str(), "a");
    }
}

void SetLogSink(LogSink sink, void* context) {
    std::lock_guard lock(logMutex);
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
