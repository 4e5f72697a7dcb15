#pragma once

#include <string>

namespace engine {

// One plain log of printf-style lines at two levels: Log() for what helps whoever follows the
// game's steps (requests, replies, ids), LogWarning() for warnings and errors (a store kept aside,
// a file that cannot be read, a missing device). Lines at the level set or above go to stderr and,
// when a file is set, to that file as well; a sink (tests) gets every line. A trailing newline is
// added when the format has none.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// kWarning (the default) shows warnings and errors only; kInfo shows every line as well.
enum class LogLevel { kWarning, kInfo };
void SetLogLevel(LogLevel level);
// The level by its setting's name ("warning", "info"; empty keeps the default). False for any
// other name, the level unchanged.
bool SetLogLevel(const std::string& name);

// Appends every later shown line to `path` too (empty path: stderr only); the file is created
// readable by its owner only.
void SetLogFile(const std::string& path);

// Tests capture the log: while a sink is set, lines go to it instead of stderr.
using LogSink = void (*)(const std::string& line, void* context);
void SetLogSink(LogSink sink, void* context);

// While one lives, log lines go nowhere: headless tools print their own messages instead of the
// game's log. Its end sets no sink again (lines back to stderr).
class QuietLog {
public:
    QuietLog();
    ~QuietLog();
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
};

}  // namespace engine
