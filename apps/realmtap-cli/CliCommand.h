#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// The subcommands of realmtap-cli. Each lives in its own file of apps/realmtap-cli and registers
// itself with a static CliRegistration; main() only dispatches. A command returns the process
// exit code: 0 on success, 2 on a usage error, another non-zero value on a failure it reports.
struct CliCommand {
    std::string name;     // first word on the command line ("notation", "save", ...)
    std::string summary;  // one line for the help text, usage included
    std::function<int(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err)>
        run;
};

void RegisterCliCommand(CliCommand command);
const std::vector<CliCommand>& CliCommands();

struct CliRegistration {
    explicit CliRegistration(CliCommand command) { RegisterCliCommand(std::move(command)); }
};

// Small argument helpers shared by the commands.
// Removes "--name VALUE" from args and returns VALUE; empty optional text when absent.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value);
// Removes every "--name" from args; true when there was one.
inline bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
    const auto before = args.size();
    std::erase(args, name);
    return args.size() != before;
}
