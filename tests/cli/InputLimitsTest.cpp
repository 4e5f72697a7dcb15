#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CliRun.h"

// Every file the tool reads from its user is refused with a message when it is a folder, and cut
// off with a message when it does not end: nothing aborts, nothing grows without bound.
namespace {

using cli_test::RunCli;
using cli_test::RunCliFrom;
using cli_test::ScratchDir;
using cli_test::Words;

struct BadInput {
    const char* name;
    const char* arguments;  // "{dir}" stands for a scratch folder holding "pass" and a store
    const char* standardInput;
    const char* message;
};

// gtest prints the case by its name rather than its bytes.
void PrintTo(const BadInput& c, std::ostream* out) {
    *out << c.name;
}

class InputLimitsTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(InputLimitsTest, RefusedWithAMessage) {
    const BadInput& c = GetParam();
    ScratchDir scratch;
    std::ofstream(scratch / "pass") << "Cli-Pass-1\n";
    ASSERT_EQ(RunCli(Words("save init --store " + scratch.Path())).code, 0);
    std::string arguments = c.arguments;
    for (size_t at; (at = arguments.find("{dir}")) != std::string::npos;) {
        arguments.replace(at, 5, scratch.Path());
    }
    cli_test::CliResult result = RunCliFrom(Words(arguments), c.standardInput);
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("terminate"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, InputLimitsTest,
    ::testing::Values(
        BadInput{"PassFileFolder", "seal --pass-file {dir}", "/dev/null", "is a folder"},
        BadInput{"PassFileEndless", "open --pass-file /dev/zero", "/dev/null", "larger than"},
        BadInput{"ConfigFolder", "--config / notation 5", "/dev/null", "is a folder"},
        BadInput{"ConfigEndless", "--config /dev/zero notation 5", "/dev/null", "larger than"},
        BadInput{"StandardInputEndless", "seal --pass-file {dir}/pass", "/dev/zero",
                 "standard input is larger than"},
        BadInput{"ImportFolder", "save import --store {dir} {dir}", "/dev/null", "is a folder"},
        BadInput{"ImportEndless", "save import --store {dir} /dev/zero", "/dev/null",
                 "larger than"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
