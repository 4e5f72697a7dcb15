/*
 * Registers the "notation" command, which prints each argument through
 * QuillCommon::TransNumberPostfix and leaves the parsing, the error messages and the exit code to
 * PrintEachNumber.
 */
#include <ostream>

#include "CliCommand.h"
#include "CliNumbers.h"
#include "common/QuillCommon.h"

namespace {

int Run(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
    return PrintEachNumber("notation", args, out, err,
                           [](double value) { return QuillCommon::TransNumberPostfix(value); });
}

CliRegistration registration({"notation", "notation X...   big-number notation of each number",
                              Run});

}  // namespace
