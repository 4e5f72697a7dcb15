#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "CliCommand.h"
#include "app/SaveTool.h"
#include "engine/Log.h"
#include "logic/AwayReturn.h"

namespace {

const char* kUsage = "usage: away --store DIR --seconds N";

struct QuietLog {
    QuietLog() {
        engine::SetLogSink([](const std::string&, void*) {}, nullptr);
    }
    ~QuietLog() { engine::SetLogSink(nullptr, nullptr); }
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
    // The game's own log lines stay out of the output: the error says what failed.
    QuietLog quiet;
    SaveTool tool(dir);
    AwayResult result;
    std::string error;
    if (!tool.Away(seconds, &result, &error)) {
        err << "away: " << error << "\n";
        return 1;
    }
    out << DescribeAwayResult(result);
    return 0;
}

CliRegistration registration({"away", kUsage + 7, Run});

}  // namespace
