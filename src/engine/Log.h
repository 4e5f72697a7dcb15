#pragma once

#include <string>

namespace engine {

// One plain log: printf-style lines, no levels. Lines go to stderr and, when a file is set, to
// that file as well. A trailing newline is added when the format has none.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends every later line to `path` too (empty path: stderr only).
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
