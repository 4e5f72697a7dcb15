/*
 * Registers the "decimal" command, which has PrintEachNumber parse each argument and format it
 * with QuillCommon::DoubleToString, refusing the whole list if one is not a number.
 */
#include <ostream>

#include "CliCommand.h"
#include "CliNumbers.h"
#include "common/QuillCommon.h"

namespace {

int Run(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
    return PrintEachNumber("decimal", args, out, err,
                           [](double value) { return QuillCommon::DoubleToString(value); });
}

CliRegistration registration({"decimal", "decimal X...    decimal form of each number", Run});

}  // namespace
