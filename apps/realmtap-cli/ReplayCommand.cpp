#include <ostream>

#include "CliCommand.h"
#include "PlayScript.h"
#include "app/HeadlessPlay.h"

namespace {

const char* kUsage = "usage: replay FILE --store DIR [--force]";

int Run(const std::vector<std::string>& input, std::istream&, std::ostream& out,
        std::ostream& err) {
    std::vector<std::string> args = input;
    HeadlessPlayOptions options;
    TakeOption(args, "--store", options.storeDir);
    // A recording names the store it was made on; --force replays it on another all the same.
    options.force = TakeFlag(args, "--force");
    options.checkStore = true;
    if (args.size() != 1 || options.storeDir.empty()) {
        err << kUsage << "\n";
        return 2;
    }
    engine::InputScript script;
    std::string error;
    if (!ReadPlayScript(args[0], script, error)) {
        err << "replay: " << error << "\n";
        return 2;
    }
    // Everything the player did is in the recording, the way in and every tap included; it runs
    // to its last event, the closing of the game.
    options.script = std::move(script);
    options.autoWayIn = false;
    options.tapsPerSecond = 0;
    HeadlessPlayReport report;
    const bool ran = RunHeadlessPlay(options, report, out, error);
    if (!report.warning.empty()) {
        err << "replay: warning: " << report.warning << "\n";
    }
    if (!ran) {
        err << "replay: " << error << "\n";
        return 1;
    }
    out << DescribeHeadlessPlay(report);
    return 0;
}

CliRegistration registration({"replay", kUsage + 7, Run});

}  // namespace
