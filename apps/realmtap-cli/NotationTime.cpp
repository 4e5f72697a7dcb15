/*
 * Registers the "time" command, which hands its arguments to PrintEachSeconds for parsing,
 * formatting and the exit code.
 */
#include <ostream>

#include "CliCommand.h"
#include "CliNumbers.h"
#include "common/QuillCommon.h"

namespace {

int Run(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
    return PrintEachSeconds("time", args, out, err);
}

CliRegistration registration({"time", "time S...       hh:mm:ss of each count of seconds", Run});

}  // namespace
