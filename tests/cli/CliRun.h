#pragma once

// Runs the built realmtap-cli with arguments and captures what it prints and its exit code.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/TempStore.h"

namespace cli_test {

struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A unique scratch folder, removed on destruction.
struct ScratchDir : TempDir {
    ScratchDir() : TempDir("realmtap-cli") {}
};

// A test's own folder of files for the tool: paths in it, and files written and read whole.
class CliFolder {
public:
    explicit CliFolder(const std::string& prefix) : folder_(prefix) {}

    std::string Path(const std::string& name) const { return folder_ / name; }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const { return ReadWhole(Path(name)); }

private:
    TempDir folder_;
};

// `line` split at spaces (the tests' paths have none).
inline std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// A time zone in which it is now between 04:00 and 05:00. The game opens an inbox of gifts by
// itself in its hot-time windows (13:00-15:01 and 19:00-21:01 local time, while online) and
// starts a new day at local midnight; a scripted run that taps where the screens are would find
// that popup in its way whenever the suite ran in those hours. Every run of the tool is put in
// the small hours instead, whatever the machine's own zone and hour.
inline std::string SmallHoursZone() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    int ahead = ((4 - utc.tm_hour) % 24 + 24) % 24;  // hours the zone is ahead of UTC
    if (ahead > 12) {
        ahead -= 24;
    }
    // POSIX zones give the hours to add to local time to reach UTC: the other sign.
    return "RTQ" + std::to_string(-ahead);
}

// Runs `program` with `args`, the file `inPath` (a device such as /dev/zero too) on its standard
// input. `inChild` runs in the program's process just before it starts (limits a test puts on
// it, another working folder).
inline CliResult RunProgramFrom(const std::string& program, const std::vector<std::string>& args,
                                const std::string& inPath,
                                const std::function<void()>& inChild = {}) {
    ScratchDir scratch;
    const std::string outPath = scratch / "out", errPath = scratch / "err";
    const std::string zone = SmallHoursZone();
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        dup2(in, 0);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        unsetenv("REALMTAP_CONFIG");
        setenv("TZ", zone.c_str(), 1);
        if (inChild) {
            inChild();
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        std::vector<std::string> copies = args;
        for (auto& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    CliResult result;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadWhole(outPath);
    result.err = ReadWhole(errPath);
    return result;
}

// Runs the tool with `args`, the file `inPath` on its standard input.
inline CliResult RunCliFrom(const std::vector<std::string>& args, const std::string& inPath,
                            const std::function<void()>& inChild = {}) {
    return RunProgramFrom(REALMTAP_CLI, args, inPath, inChild);
}

// Runs the tool with `args`, `input` on its standard input.
inline CliResult RunCli(const std::vector<std::string>& args, const std::string& input = "",
                        const std::function<void()>& inChild = {}) {
    ScratchDir scratch;
    const std::string inPath = scratch / "in";
    std::ofstream(inPath, std::ios::binary) << input;
    return RunCliFrom(args, inPath, inChild);
}

}  // namespace cli_test
