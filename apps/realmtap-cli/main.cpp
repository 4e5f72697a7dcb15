#include <iostream>

#include "CliCommand.h"
#include "common/Settings.h"

void RegisterCliCommand(CliCommand command) {
    const_cast<std::vector<CliCommand>&>(CliCommands()).push_back(std::move(command));
}

const std::vector<CliCommand>& CliCommands() {
    static std::vector<CliCommand> commands;
    return commands;
}

bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value) {
    for (size_t i = 0; i < args.size(); ++i) {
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
    out << "usage: realmtap-cli [--config FILE] COMMAND [ARGS...]\n\ncommands:\n";
    for (const auto& command : CliCommands()) {
        out << "  " << command.summary << "\n";
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string configPath;
    std::string error;
    if (TakeOption(args, "--config", configPath)) {
        if (!Settings::getInstance().LoadFile(configPath, &error)) {
            std::cerr << "realmtap-cli: " << error << "\n";
            return 1;
        }
    } else if (!Settings::getInstance().LoadFromEnvironment(&error)) {
        std::cerr << "realmtap-cli: " << error << "\n";
        return 1;
    }
    if (args.empty() || args[0] == "help" || args[0] == "--help") {
        return Usage(args.empty() ? std::cerr : std::cout) == 2 && !args.empty() ? 0 : 2;
    }
    for (const auto& command : CliCommands()) {
        if (command.name == args[0]) {
            std::vector<std::string> rest(args.begin() + 1, args.end());
            return command.run(rest, std::cin, std::cout, std::cerr);
        }
    }
    std::cerr << "realmtap-cli: unknown command \"" << args[0] << "\"\n";
    Usage(std::cerr);
    return 2;
}
