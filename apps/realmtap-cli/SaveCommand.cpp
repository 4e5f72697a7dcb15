/*
 * Runs the four "save" actions, init, show, export and import, on a store through SaveTool. Run
 * takes off the options and the action word, and the number of words left decides whether an
 * action's form is right. Each branch sets ok together with text or error, and the end of Run
 * prints one or the other. Log output is diverted for as long as the action runs.
 */
#include <optional>
#include <ostream>

#include "CliCommand.h"
#include "app/SaveTool.h"
#include "engine/BoundedRead.h"
#include "engine/Log.h"

namespace {

const char* kUsage =
    "usage: save init --store DIR [--force] | save show --store DIR [KEY] | save export --store "
    "DIR | "
    "save import --store DIR FILE";

// The game's log lines (the payload itself among them) stay out of the output; the command's own
// message tells what failed.
struct CollectedLog {
    std::string lines;
    CollectedLog() {
        // The sink gets a pointer to this object, so it must stay at one address while registered;
        // the destructor unregisters it before the memory goes.
        engine::SetLogSink(
            [](const std::string& line, void* self) {
                static_cast<CollectedLog*>(self)->lines += line + "\n";
            },
            this);
    }
    ~CollectedLog() { engine::SetLogSink(nullptr, nullptr); }
};

int Run(const std::vector<std::string>& input, std::istream&, std::ostream& out,
        std::ostream& err) {
    std::vector<std::string> args = input;
    std::string dir;
    TakeOption(args, "--store", dir);
    const bool force = TakeFlag(args, "--force");
    if (args.empty() || dir.empty()) {
        err << kUsage << "\n";
        return 2;
    }
    const std::string action = args[0];
    args.erase(args.begin());
    // Only init has something to force; with another action the flag is refused instead of being
    // ignored.
    if (force && action != "init") {
        err << kUsage << "\n";
        return 2;
    }

    // Declared before the tool, so it is destroyed after it and still catches lines logged while
    // the tool is torn down.
    CollectedLog log;
    SaveTool tool(dir);
    std::string text, error;
    bool ok = false;
    if (action == "init" && args.empty()) {
        std::string keptAs;
        ok = tool.Init(force, &keptAs, &error);
        // An empty keptAs means no earlier store was set aside, and the message then leaves that
        // part out.
        text = !ok              ? ""
               : keptAs.empty() ? "initialised " + SaveTool::StoreFile(dir) + "\n"
                                : "initialised a new game in " + SaveTool::StoreFile(dir) +
                                      "; the old one is kept as " + keptAs + "\n";
    } else if (action == "show" && args.size() <= 1) {
        // Without a KEY an empty string is passed on in its place.
        ok = tool.Show(args.empty() ? "" : args[0], &text, &error);
    } else if (action == "export" && args.empty()) {
        ok = tool.Export(&text, &error);
    } else if (action == "import" && args.size() == 1) {
        // A backup payload of a long game is tens of kilobytes; the limit stops a wrong path
        // (a device, an endless pipe) from being read without end.
        constexpr std::size_t kPayloadLimit = 16 * 1024 * 1024;
        std::optional<std::string> payload = engine::ReadFileBounded(args[0], kPayloadLimit, error);
        if (!payload) {
            err << "save import: " << error << "\n";
            return 1;
        }
        ok = tool.Import(*payload, &error);
        text = ok ? "restored " + args[0] + " into " + SaveTool::StoreFile(dir) + "\n" : "";
    } else {
        // Reached by an unknown action and also by a known one with the wrong number of words,
        // such as "save import" without FILE.
        err << kUsage << "\n";
        return 2;
    }
    if (!ok) {
        err << "save " << action << ": " << error << "\n";
        return 1;
    }
    // The text goes out as it is, with no newline added, so redirected output of export holds just
    // what the tool returned.
    out << text;
    return 0;
}

CliRegistration registration({"save", kUsage + 7, Run});

}  // namespace
