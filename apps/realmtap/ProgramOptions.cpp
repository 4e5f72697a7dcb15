/*
 * Turns the command-line words into a ProgramOptions and works out the default save and log
 * folders from the environment. The parser walks the words once: plain flags are matched directly,
 * while an option with a value is looked up in a table whose setter checks and stores the word
 * that follows. Parsing stops at the first error, and the caller prints the reason with the usage
 * text. The folder functions read only environment variables and create nothing.
 */
#include "ProgramOptions.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

// Every option taking a value, by name. A new option (input recording, say) is one more entry.
using Setter = std::function<bool(ProgramOptions&, const std::string&)>;

// strtod stops at the first character it cannot use, so requiring `end` to be at the terminator
// rejects trailing text: "2.5" gives 2.5, but "2.5s" stops at the s and fails. The empty text
// needs its own test because there `end` also points at a terminator. The finite test turns away
// "inf", "nan" and overflowing numbers such as "1e999"; zero is allowed.
bool SetSeconds(ProgramOptions& options, const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value) || value < 0) {
        return false;
    }
    options.screenshotAfter = value;
    return true;
}

// The table is built on the first call and then shared. Returning a reference matters: the parser
// compares an iterator from one call with end() from another, which is valid only within the same
// map.
const std::map<std::string, Setter>& ValueOptions() {
    static const std::map<std::string, Setter> options = {
        {"--config",
         [](ProgramOptions& o, const std::string& v) {
             o.configPath = v;
             return !v.empty();
         }},
        {"--store",
         [](ProgramOptions& o, const std::string& v) {
             o.storeDir = v;
             return !v.empty();
         }},
        {"--screenshot",
         [](ProgramOptions& o, const std::string& v) {
             o.screenshotPath = v;
             return !v.empty();
         }},
        {"--after", SetSeconds},
        {"--record",
         [](ProgramOptions& o, const std::string& v) {
             o.recordPath = v;
             return !v.empty();
         }},
    };
    return options;
}

}  // namespace

const char* ProgramUsage() {
    return "usage: realmtap [--config FILE] [--store DIR] [--screenshot FILE [--after SECONDS]]\n"
           "                [--record FILE [--force]] [--verbose]\n"
           "       realmtap --help | --version\n"
           "\n"
           "  --config FILE        deployment settings (default: $REALMTAP_CONFIG when set)\n"
           "  --store DIR          where the saved game lives\n"
           "                       (default: $XDG_DATA_HOME/realmtap or ~/.local/share/realmtap)\n"
           "  --screenshot FILE    write a PNG of the screen after --after seconds (default 3)\n"
           "                       and quit\n"
           "  --record FILE        write every input with its game time, the clock and the\n"
           "                       seed as an input script (realmtap-cli replay FILE --store "
           "DIR);\n"
           "                       --force replaces a file there that is not a recording\n"
           "  --verbose            log every step, not only warnings and errors (the setting\n"
           "                       log_level = info does the same)\n"
           "\n"
           "The game's data is found beside the program (a build), in ../share/realmtap (an\n"
           "installed program), or where assets_dir or $REALMTAP_ASSETS_DIR say. The log goes\n"
           "to standard error and to $XDG_STATE_HOME/realmtap/realmtap.log.\n"
           "\n"
           "Mouse: tap and drag; the wheel scrolls lists. Escape or Backspace: the back key.\n"
           "Closing the window saves and quits; leaving the window (focus lost, minimised)\n"
           "pauses and saves like a phone going to the background.\n";
}

// A repeated option overwrites the earlier value, so the last one wins. On failure `options` keeps
// whatever was set before the error. `error` is written without a null check and must point to a
// string.
bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                         std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a bad option later in the line still fails.
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (arg == "--force") {
            options.force = true;
            continue;
        }
        auto found = ValueOptions().find(arg);
        if (found == ValueOptions().end()) {
            *error = "unknown option \"" + arg + "\"";
            return false;
        }
        if (i + 1 >= args.size()) {
            *error = arg + " needs a value";
            return false;
        }
        // Advancing `i` here keeps the loop from reading the value as an option: for {"--after",
        // "5", "--verbose"} the next word examined is "--verbose". The value is taken as it
        // stands, even if it begins with dashes.
        const std::string& value = args[++i];
        if (!found->second(options, value)) {
            *error = "bad value \"" + value + "\" for " + arg;
            return false;
        }
    }
    return true;
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else its default under HOME.
std::string XdgFolder(const char* variable, const char* underHome) {
    const char* given = std::getenv(variable);
    // An empty or relative value falls through to HOME, as if the variable were unset.
    if (given != nullptr && given[0] == '/') {
        return std::string(given) + "/realmtap";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/" + underHome + "/realmtap";
    }
    // The callers test for empty: the program refuses to start without a save folder, but merely
    // goes without a log file.
    return "";
}

}  // namespace

std::string DefaultStoreDir() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string DefaultStateDir() {
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}
