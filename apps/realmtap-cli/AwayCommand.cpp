/*
 * Parses the arguments of the "away" command, has SaveTool apply that many seconds of absence to
 * the store, and prints a description of the result. Usage errors end with 2 before the store is
 * touched; a failed Away call ends with 1 and its message on err.
 */
#include <ostream>

#include "CliCommand.h"
#include "CliNumbers.h"
#include "app/SaveTool.h"
#include "engine/Log.h"
#include "logic/AwayReturn.h"

namespace {

const char* kUsage = "usage: away --store DIR --seconds N";

int Run(const std::vector<std::string>& input, std::istream&, std::ostream& out,
        std::ostream& err) {
    std::vector<std::string> args = input;
    std::string dir, secondsText;
    TakeOption(args, "--store", dir);
    TakeOption(args, "--seconds", secondsText);
    // TakeOption has removed what it recognised, so a leftover word means a stray argument, a
    // repeated option or an option without its value.
    if (!args.empty() || dir.empty() || secondsText.empty()) {
        err << kUsage << "\n";
        return 2;
    }
    const std::optional<int> seconds = ParseCliSeconds(secondsText);
    if (!seconds || *seconds > kMaxAwaySeconds) {
        err << "away: --seconds takes a whole number from 0 to " << kMaxAwaySeconds << "\n";
        return 2;
    }
    // The game's own log lines stay out of the output: the error says what failed.
    engine::QuietLog quiet;
    SaveTool tool(dir);
    AwayResult result;
    std::string error;
    if (!tool.Away(*seconds, &result, &error)) {
        err << "away: " << error << "\n";
        return 1;
    }
    out << DescribeAwayResult(result);
    return 0;
}

// The + 7 skips "usage: ", because the help text and main() print the summary behind their own
// wording.
CliRegistration registration({"away", kUsage + 7, Run});

}  // namespace
