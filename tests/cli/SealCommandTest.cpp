#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/Base64.h"
#include "net/crypto/MadLumenCrypto.h"

namespace {

struct CliResult {
    int exitCode = -1;
    std::string out, err;
};

class SealCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/realmtap-seal-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        Write("pass", "Cli-Pass-1\n");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    void Write(const std::string& name, const std::string& content) {
        std::ofstream(Path(name), std::ios::binary) << content;
    }

    std::string Read(const std::string& name) const {
        std::ifstream file(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }

    CliResult Cli(const std::string& arguments, const std::string& input) {
        Write("in", input);
        std::string command = std::string(REALMTAP_CLI) + " " + arguments + " < " + Path("in") +
                              " > " + Path("out") + " 2> " + Path("err");
        int status = std::system(command.c_str());
        CliResult run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = Read("out");
        run.err = Read("err");
        return run;
    }

    std::string PassArg() const { return "--pass-file " + Path("pass"); }

    std::string dir_;
};

TEST_F(SealCommandTest, SealThenOpenGivesTheTextBack) {
    const std::string text = "{\"uid\": \"abc\", \"data\": \"\xea\xb0\x80 payload\"}";
    CliResult sealed = Cli("seal " + PassArg(), text);
    ASSERT_EQ(sealed.exitCode, 0) << sealed.err;
    ASSERT_FALSE(sealed.out.empty());
    EXPECT_EQ(sealed.out.back(), '\n');
    std::string base64 = sealed.out.substr(0, sealed.out.size() - 1);
    EXPECT_EQ(base64.size(), 4 * ((32 * (text.size() / 32 + 1) + 96 + 2) / 3));

    // What the command sealed is what the library opens, keyed by the file's first line.
    Lumen::MadLumenCrypto crypto("Cli-Pass-1");
    std::string opened;
    ASSERT_GT(crypto.aesDecrypt256(base64, opened), 0);
    EXPECT_EQ(Lumen::MadLumenCrypto::PlaintextOf(opened), text);

    CliResult back = Cli("open " + PassArg(), sealed.out);
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.out, text);
}

TEST_F(SealCommandTest, OpenPrintsUpToTheFirstZeroByte) {
    CliResult sealed = Cli("seal " + PassArg(), std::string("before\0after", 12));
    ASSERT_EQ(sealed.exitCode, 0);
    CliResult back = Cli("open " + PassArg(), sealed.out);
    EXPECT_EQ(back.exitCode, 0);
    EXPECT_EQ(back.out, "before");
}

TEST_F(SealCommandTest, OpenReportsWrongTagAndMalformedTextByExitCode) {
    CliResult sealed = Cli("seal " + PassArg(), "secret");
    ASSERT_EQ(sealed.exitCode, 0);
    Write("pass", "Other-Pass\n");
    CliResult wrongPass = Cli("open " + PassArg(), sealed.out);
    EXPECT_EQ(wrongPass.exitCode, 3);
    EXPECT_TRUE(wrongPass.out.empty());

    auto bytes = engine::Base64Decode(sealed.out.substr(0, sealed.out.size() - 1));
    ASSERT_TRUE(bytes.has_value());
    const std::string malformed[] = {
        "this is not base64\n",
        engine::Base64Encode(bytes->data(), 95) + "\n",   // too short for a sealed message
        engine::Base64Encode(bytes->data(), 127) + "\n",  // cipher region not whole blocks
        "",
    };
    for (const auto& text : malformed) {
        CliResult run = Cli("open " + PassArg(), text);
        EXPECT_EQ(run.exitCode, 4) << text;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(SealCommandTest, PassFileIsRequiredAndMustHoldAPassPhrase) {
    EXPECT_EQ(Cli("seal", "x").exitCode, 2);
    EXPECT_EQ(Cli("open --pass-file", "x").exitCode, 2);
    EXPECT_EQ(Cli("seal --pass-file " + Path("missing"), "x").exitCode, 1);
    Write("pass", "\n");
    CliResult empty = Cli("seal " + PassArg(), "x");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.out.empty());
}

}  // namespace
