/*
 * Runs the seal and open commands end to end and checks what they print and the exit code they
 * return. Each test gets a folder with a fresh pass file, and the sealed output of one run is fed
 * as input to the next, so the two commands are tested against each other. One test also opens the
 * output with the crypto class directly. Rewriting the pass file between runs is how a test
 * changes the key.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CliRun.h"
#include "engine/Base64.h"
#include "net/crypto/MadLumenCrypto.h"

namespace {

using cli_test::CliResult;

class SealCommandTest : public ::testing::Test, protected cli_test::CliFolder {
protected:
    SealCommandTest() : CliFolder("realmtap-seal") {}
    void SetUp() override { Write("pass", "Cli-Pass-1\n"); }

    CliResult Cli(const std::string& arguments, const std::string& input) {
        return cli_test::RunCli(cli_test::Words(arguments), input);
    }

    std::string PassArg() const { return "--pass-file " + Path("pass"); }
};

TEST_F(SealCommandTest, SealThenOpenGivesTheTextBack) {
    const std::string text = "{\"uid\": \"abc\", \"data\": \"\xea\xb0\x80 payload\"}";
    CliResult sealed = Cli("seal " + PassArg(), text);
    ASSERT_EQ(sealed.code, 0) << sealed.err;
    ASSERT_FALSE(sealed.out.empty());
    EXPECT_EQ(sealed.out.back(), '\n');
    std::string base64 = sealed.out.substr(0, sealed.out.size() - 1);
    // The text is 37 bytes, padded up to 64, since padding goes to the next multiple of 32 even
    // when the length already is one. With 96 bytes of overhead that makes 160, and base64 turns
    // it into 4 * 54 = 216 characters.
    EXPECT_EQ(base64.size(), 4 * ((32 * (text.size() / 32 + 1) + 96 + 2) / 3));

    // What the command sealed is what the library opens, keyed by the file's first line.
    Lumen::MadLumenCrypto crypto("Cli-Pass-1");
    std::string opened;
    ASSERT_GT(crypto.aesDecrypt256(base64, opened), 0);
    EXPECT_EQ(Lumen::MadLumenCrypto::PlaintextOf(opened), text);

    CliResult back = Cli("open " + PassArg(), sealed.out);
    EXPECT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(back.out, text);
}

TEST_F(SealCommandTest, OpenPrintsUpToTheFirstZeroByte) {
    // The explicit length of 12 keeps the zero byte and the tail; built from the bare literal, the
    // string would end at "before" and the test would prove nothing.
    CliResult sealed = Cli("seal " + PassArg(), std::string("before\0after", 12));
    ASSERT_EQ(sealed.code, 0);
    CliResult back = Cli("open " + PassArg(), sealed.out);
    EXPECT_EQ(back.code, 0);
    EXPECT_EQ(back.out, "before");
}

TEST_F(SealCommandTest, OpenReportsWrongTagAndMalformedTextByExitCode) {
    CliResult sealed = Cli("seal " + PassArg(), "secret");
    ASSERT_EQ(sealed.code, 0);
    Write("pass", "Other-Pass\n");
    CliResult wrongPass = Cli("open " + PassArg(), sealed.out);
    EXPECT_EQ(wrongPass.code, 3);
    EXPECT_TRUE(wrongPass.out.empty());

    auto bytes = engine::Base64Decode(sealed.out.substr(0, sealed.out.size() - 1));
    ASSERT_TRUE(bytes.has_value());
    // The pass file still holds the other phrase here, so code 4 rather than 3 shows that
    // malformed text is told apart from a wrong key. "secret" seals to 32 + 96 = 128 bytes: 95 is
    // one short of the overhead alone, and 127 leaves 31 cipher bytes.
    const std::string malformed[] = {
        "this is not base64\n",
        engine::Base64Encode(bytes->data(), 95) + "\n",   // too short for a sealed message
        engine::Base64Encode(bytes->data(), 127) + "\n",  // cipher region not whole blocks
        "",
    };
    for (const auto& text : malformed) {
        CliResult run = Cli("open " + PassArg(), text);
        EXPECT_EQ(run.code, 4) << text;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(SealCommandTest, PassFileIsRequiredAndMustHoldAPassPhrase) {
    EXPECT_EQ(Cli("seal", "x").code, 2);
    EXPECT_EQ(Cli("open --pass-file", "x").code, 2);
    EXPECT_EQ(Cli("seal --pass-file " + Path("missing"), "x").code, 1);
    // A file whose first line is empty counts as a failure like a missing file, code 1, while a
    // missing option or value is a usage error, code 2.
    Write("pass", "\n");
    CliResult empty = Cli("seal " + PassArg(), "x");
    EXPECT_EQ(empty.code, 1);
    EXPECT_TRUE(empty.out.empty());
}

}  // namespace
