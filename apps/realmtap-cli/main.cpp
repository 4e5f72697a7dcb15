/*
 * Starts realmtap-cli, loads its settings and passes the remaining words to the command named
 * first. Commands enter the shared list from static objects before main runs, through
 * RegisterCliCommand. main then takes off the global options, answers help and version, checks the
 * command's options against its summary, looks for the data folder where it is needed, and returns
 * the command's exit code.
 */
#include <iostream>
#include <set>

#include "CliCommand.h"
#include "RealmtapVersion.h"
#include "app/DataFolder.h"
#include "common/Settings.h"
#include "engine/Log.h"

void RegisterCliCommand(CliCommand command) {
    // The cast is valid because the vector behind the const reference is not itself const;
    // everyone else sees the list read-only.
    const_cast<std::vector<CliCommand>&>(CliCommands()).push_back(std::move(command));
}

const std::vector<CliCommand>& CliCommands() {
    // The registrations run during static initialisation, whose order across source files is not
    // fixed. A local static is built at first use, so the list exists whichever file registers
    // first.
    static std::vector<CliCommand> commands;
    return commands;
}

bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value) {
    for (size_t i = 0; i < args.size(); ++i) {
        // Takes the first match that has a word after it, whatever that word looks like. An option
        // in last place, or a second copy, stays in args for the caller to refuse. When nothing
        // matches, value keeps what it held, so callers can preset a default.
        if (args[i] == name && i + 1 < args.size()) {
            value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            return true;
        }
    }
    return false;
}

namespace {

int Usage(std::ostream& out) {
    out << "usage: realmtap-cli [--config FILE] [--verbose] COMMAND [ARGS...]\n"
           "       realmtap-cli --help | --version | COMMAND --help\n\ncommands:\n";
    for (const auto& command : CliCommands()) {
        out << "  " << command.summary << "\n";
    }
    // Returns the usage-error code; main turns it into 0 when help was asked for.
    return 2;
}

// The commands that work on numbers and texts alone; every other one runs the game's rules,
// which need the game's data.
bool NeedsData(const std::string& command) {
    // A command not listed here is assumed to need the data, so a new one that works without it
    // must be added.
    static const std::set<std::string> withoutData = {"decimal", "notation", "time", "seal",
                                                      "open"};
    return withoutData.count(command) == 0;
}

// The options a command takes are the ones its usage line names ("--seed S", "[--force]"); a word
// starting with "--" that is none of them is refused by name before the command runs. A word
// after an option that takes a value is that value, whatever it looks like.
bool RefuseUnknownOptions(const CliCommand& command, const std::vector<std::string>& args) {
    std::set<std::string> flags, valued;
    std::vector<std::string> words;
    // Splits at single spaces; two spaces in a row give an empty word, which the tests below allow
    // for. After the last word, at becomes size + 1 and ends the loop.
    for (std::size_t at = 0; at <= command.summary.size();) {
        std::size_t end = command.summary.find(' ', at);
        if (end == std::string::npos) {
            end = command.summary.size();
        }
        words.push_back(command.summary.substr(at, end - at));
        at = end + 1;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        if (!word.empty() && word[0] == '[') {
            word.erase(0, 1);
        }
        if (word.rfind("--", 0) != 0) {
            continue;
        }
        const std::size_t cut = word.find_first_of("]|");
        const std::string name = word.substr(0, cut);
        const bool closed = cut != std::string::npos;
        // An option takes a value when its word is not closed and a plain word follows. "[--wall
        // 1|2]" gives the words "[--wall" and "1|2]", so --wall is valued; "[--force]" is cut at
        // "]", so --force is a flag.
        const bool value = !closed && i + 1 < words.size() && !words[i + 1].empty() &&
                           words[i + 1][0] != '[' && words[i + 1][0] != '|' &&
                           words[i + 1].rfind("--", 0) != 0;
        (value ? valued : flags).insert(name);
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (valued.count(args[i]) != 0) {
            // Skips the value, so "--store --x" is not refused on account of "--x".
            ++i;
        } else if (args[i].rfind("--", 0) == 0 && flags.count(args[i]) == 0) {
            std::cerr << "realmtap-cli " << command.name << ": unknown option " << args[i]
                      << "\nusage: " << command.summary << "\n";
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string configPath;
    std::string error;
    // The settings come first because the log level below may be read from them. --config and
    // --verbose are taken from anywhere in the line, so a command never sees them.
    if (TakeOption(args, "--config", configPath)) {
        if (!Settings::getInstance().LoadFile(configPath, &error)) {
            std::cerr << "realmtap-cli: " << error << "\n";
            return 1;
        }
    } else if (!Settings::getInstance().LoadFromEnvironment(&error)) {
        std::cerr << "realmtap-cli: " << error << "\n";
        return 1;
    }
    if (TakeFlag(args, "--verbose")) {
        engine::SetLogLevel(engine::LogLevel::kInfo);
    } else if (!engine::SetLogLevel(Settings::getInstance().Get("log_level"))) {
        std::cerr << "realmtap-cli: the setting log_level must be warning or info\n";
        return 2;
    }
    if (args.empty() || args[0] == "help" || args[0] == "--help") {
        // With no words the usage goes to std::cerr and the exit code is 2; for "help" or "--help"
        // it goes to std::cout and the code is 0.
        return Usage(args.empty() ? std::cerr : std::cout) == 2 && !args.empty() ? 0 : 2;
    }
    if (args[0] == "--version") {
        std::cout << "realmtap-cli " << kRealmtapVersion << "\n";
        return 0;
    }
    for (const auto& command : CliCommands()) {
        if (command.name == args[0]) {
            std::vector<std::string> rest(args.begin() + 1, args.end());
            // Answered before the option check, which would refuse "--help" as it is not in the
            // summaries, and before the data folder is looked for.
            if (rest.size() == 1 && rest[0] == "--help") {
                std::cout << "usage: realmtap-cli " << command.summary << "\n";
                return 0;
            }
            if (RefuseUnknownOptions(command, rest)) {
                return 2;
            }
            if (NeedsData(command.name) && !FindDataFolder(error)) {
                std::cerr << "realmtap-cli: " << error << "\n";
                return 1;
            }
            return command.run(rest, std::cin, std::cout, std::cerr);
        }
    }
    // Every command name has been tried by now, so this only chooses the wording of the refusal.
    if (args[0].rfind("--", 0) == 0) {
        std::cerr << "realmtap-cli: unknown option " << args[0] << "\n";
        Usage(std::cerr);
        return 2;
    }
    std::cerr << "realmtap-cli: unknown command \"" << args[0] << "\"\n";
    Usage(std::cerr);
    return 2;
}
