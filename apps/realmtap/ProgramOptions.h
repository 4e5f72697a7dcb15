#pragma once

#include <string>
#include <vector>

// The command line of the desktop program.
struct ProgramOptions {
    std::string configPath;      // --config FILE (else $REALMTAP_CONFIG, else no settings)
    std::string storeDir;        // --store DIR (else the XDG data folder)
    std::string screenshotPath;  // --screenshot FILE: capture after --after seconds and quit
    double screenshotAfter = 3;  // --after SECONDS
    std::string recordPath;      // --record FILE: the session's input as a script
    bool help = false;
    bool version = false;
    bool verbose = false;  // --verbose: the informational log lines too
    bool force = false;    // --force: --record may replace a file that is not a recording
};

// Fills `options` from the arguments after the program name; false with the reason in `error`
// for an unknown option, a missing value or a bad number.
bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                         std::string* error);
const char* ProgramUsage();

// $XDG_DATA_HOME/realmtap, or ~/.local/share/realmtap; empty when neither can be found.
std::string DefaultStoreDir();
// $XDG_STATE_HOME/realmtap, or ~/.local/state/realmtap (the log); empty likewise.
std::string DefaultStateDir();
