/*
 * Checks the subcommands that turn numbers into the game's short notation, decimals and clock
 * times, both for good input and for input they must refuse.
 */
#include <gtest/gtest.h>

#include "CliRun.h"

namespace {

using namespace cli_test;

TEST(NotationCli, PrintsOneLinePerNumber) {
    // 999950 is 999.95 thousand, which rounds to 1000.0 and stays in unit A. 3725 is 3600 + 2 * 60
    // + 5, hence 01:02:05, and hours may pass two digits.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"notation", "0", "7.5", "999950", "1500", "1e78", "1e147", "1e171", "-2.5"},
         "0\n7.5\n1000.0A\n1.5A\n1000.0Y\n1.0XX\n1.0\n-2.5\n"},
        {{"decimal", "12", "12.5", "12.004", "-3.5"}, "12\n12.5\n12\n-3.5\n"},
        {{"time", "0", "59", "3725", "360000"}, "00:00:00\n00:00:59\n01:02:05\n100:00:00\n"},
    };
    for (const auto& c : cases) {
        CliResult result = RunCli(c.args);
        EXPECT_EQ(result.code, 0) << c.args[0] << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.args[0];
    }
}

TEST(NotationCli, RefusesWhatIsNotANumber) {
    const std::vector<std::string> bad[] = {
        {"notation"},
        {"notation", "abc"},
        {"notation", "12", "1x"},
        {"notation", "inf"},
        {"notation", "0x10"},
        {"notation", "1e999"},
        {"decimal", ""},
        {"time", "-5"},
        {"time", "1.5"},
        {"time", "99999999999"},
    };
    EXPECT_EQ(RunCli({"notation"}).err, "notation: give at least one number\n");
    EXPECT_EQ(RunCli({"time"}).err, "time: give at least one count of seconds\n");
    // In "12 1x" the first number is good, so empty output shows that the arguments are all
    // checked before anything is printed.
    for (const auto& args : bad) {
        CliResult result = RunCli(args);
        EXPECT_EQ(result.code, 2) << args.size();
        EXPECT_EQ(result.out, "");  // nothing half printed
        EXPECT_NE(result.err.find(args[0] + ":"), std::string::npos) << result.err;
    }
}

}  // namespace
