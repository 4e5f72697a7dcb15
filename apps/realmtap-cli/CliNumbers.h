#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// Reading numbers given on a tool's command line. Unlike the game's lenient text conversions, a
// tool refuses anything that is not entirely a number, so a typing slip is never printed as 0.

// A decimal number ("1500", "-2.5", "1e147"); nothing for other text or an out-of-range value.
std::optional<double> ParseCliNumber(const std::string& text);
// A count of seconds from 0 to 2147483647; nothing otherwise.
std::optional<int> ParseCliSeconds(const std::string& text);

// Prints format(X) for each argument, one per line. Exit code 0; 2 with a message on `err` when
// there are no arguments or one is not a number (nothing is printed then).
int PrintEachNumber(const std::string& command, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err,
                    const std::function<std::string(double)>& format);
// The same for counts of seconds in the game's time notation.
int PrintEachSeconds(const std::string& command, const std::vector<std::string>& args,
                     std::ostream& out, std::ostream& err);
