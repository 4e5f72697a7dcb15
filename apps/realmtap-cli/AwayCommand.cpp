#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "CliCommand.h"
#include "app/GameApplication.h"
#include "app/SaveTool.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "logic/AwayReturn.h"

namespace {

const char* kUsage = "usage: away --store DIR --seconds N";

// The game's own log lines stay out of the output; they are shown when the command fails.
struct CollectedLog {
    std::string lines;
    CollectedLog() {
        engine::SetLogSink([](const std::string& line,
                              void* self) { static_cast<CollectedLog*>(self)->lines += line; },
                           this);
    }
    ~CollectedLog() { engine::SetLogSink(nullptr, nullptr); }
};

bool ParseSeconds(const std::string& text, int& seconds) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || value > kMaxAwaySeconds) {
        return false;
    }
    seconds = static_cast<int>(value);
    return true;
}

int Run(const std::vector<std::string>& input, std::istream&, std::ostream& out,
        std::ostream& err) {
    std::vector<std::string> args = input;
    std::string dir, secondsText;
    TakeOption(args, "--store", dir);
    TakeOption(args, "--seconds", secondsText);
    int seconds = 0;
    if (!args.empty() || dir.empty() || secondsText.empty()) {
        err << kUsage << "\n";
        return 2;
    }
    if (!ParseSeconds(secondsText, seconds)) {
        err << "away: --seconds takes a whole number from 0 to " << kMaxAwaySeconds << "\n";
        return 2;
    }
    const std::string file = SaveTool::StoreFile(dir);
    std::error_code code;
    if (!std::filesystem::is_regular_file(file, code)) {
        err << "away: no store in " << dir << " (run \"save init --store " << dir << "\" first)\n";
        return 1;
    }

    CollectedLog log;
    InstallDesktopHost();
    engine::KeyValueStore::OpenShared(file);
    GameApplication app;
    app.InitSetting();
    const AwayResult result = ReturnAfterAway(seconds, [&app] { app.SaveDataAll(); });
    app.SaveDataAll();
    if (!engine::KeyValueStore::Shared().Flush()) {
        err << "away: cannot write the store file " << file << "\n" << log.lines;
        return 1;
    }
    out << DescribeAwayResult(result);
    return 0;
}

CliRegistration registration({"away", kUsage + 7, Run});

}  // namespace
