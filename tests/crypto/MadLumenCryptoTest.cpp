/*
 * Checks how a text is sealed into a base64 message and opened again with the same pass phrase.
 * Sealing pads with zero bytes, encrypts, and appends a zero block, a chain value and a tag.
 * Opening has three outcomes: 0 for text that is not a well-formed message, -1 for a tag that does
 * not match, and otherwise the opened length plus one. In the refused cases the output string must
 * stay as it was. OpenSSL rebuilds the key and the tag independently, so the layout is not checked
 * only against the code that made it.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <string>
#include <vector>

#include "engine/Base64.h"
#include "engine/Log.h"
#include "net/crypto/CRijndael.h"
#include "net/crypto/MadLumenCrypto.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr char kPass[] = "k3y!Phrase";

// Invalid base64 gives an empty vector, so a later size check fails instead of an empty optional
// being read.
Bytes Decode(const std::string& text) {
    auto bytes = engine::Base64Decode(text);
    return bytes ? *bytes : Bytes{};
}

std::string Encode(const Bytes& bytes) {
    return engine::Base64Encode(bytes.data(), bytes.size());
}

// Collects log lines through a callback that receives the fixture as an untyped pointer. TearDown
// removes it before the fixture is destroyed, so no later log line can reach a dead object.
class MadLumenCryptoTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogSink(
            [](const std::string& line, void* self) {
                static_cast<MadLumenCryptoTest*>(self)->log_.push_back(line);
            },
            this);
    }
    void TearDown() override { engine::SetLogSink(nullptr, nullptr); }

    std::string Seal(const std::string& text) {
        std::string sealed;
        EXPECT_GT(crypto_.aesEncrypt256(text, sealed), 0);
        return sealed;
    }

    Lumen::MadLumenCrypto crypto_{kPass};
    std::vector<std::string> log_;
};

TEST_F(MadLumenCryptoTest, MessageAndTextLengths) {
    struct Case {
        std::size_t plain, message, text;
    };
    // The padded length is 32 * (plain / 32 + 1), the other parts add 96 bytes, and base64 makes 4
    // characters from each started group of 3. For 32 bytes: 64 + 96 = 160, then 54 groups, 216
    // characters. A full block therefore still gets another block of padding.
    const Case cases[] = {{0, 128, 172}, {31, 128, 172}, {32, 160, 216}, {100, 224, 300}};
    for (const auto& c : cases) {
        std::string sealed;
        int length = crypto_.aesEncrypt256(std::string(c.plain, 'x'), sealed);
        EXPECT_EQ(static_cast<std::size_t>(length), c.text) << c.plain;
        EXPECT_EQ(sealed.size(), c.text) << c.plain;
        EXPECT_EQ(Decode(sealed).size(), c.message) << c.plain;
    }
}

// Rebuilds the layout from the parts with OpenSSL's own SHA-256 and HMAC: cipher region (padded
// text in CBC, then a zero block), the chain value, then the tag over the cipher region.
TEST_F(MadLumenCryptoTest, LayoutOfTheSealedMessage) {
    const std::string text = "{\"userId\": \"abc\", \"listCount\": 1}";  // 34 bytes -> n = 64
    Bytes message = Decode(Seal(text));
    ASSERT_EQ(message.size(), 64u + 96u);

    unsigned char key[32];
    unsigned int keyLength = 0;
    // The key is the SHA-256 of the pass phrase. The array size counts the terminating zero, which
    // must be left out of the hash.
    ASSERT_EQ(EVP_Digest(kPass, sizeof(kPass) - 1, key, &keyLength, EVP_sha256(), nullptr), 1);
    unsigned char tag[32];
    unsigned int tagLength = 0;
    // The tag covers the first 96 bytes: 64 of ciphertext and the zero block of 32. The chain
    // value follows at 96 and the tag at 128.
    HMAC(EVP_sha256(), key, 32, message.data(), 96, tag, &tagLength);
    EXPECT_EQ(Bytes(message.begin() + 128, message.end()), Bytes(tag, tag + 32));
    // The zero block is stored as plain zeros; it is not the encryption of zeros.
    EXPECT_EQ(Bytes(message.begin() + 64, message.begin() + 96), Bytes(32, 0));

    Lumen::CRijndael cipher;
    // The chain value travels inside the message and starts the CBC decryption. Key and block are
    // both 32 bytes here, which is why OpenSSL's AES, with its 16-byte block, can't stand in.
    cipher.MakeKey(key, message.data() + 96, 32, 32);
    Bytes padded(64);
    cipher.Decrypt(message.data(), padded.data(), 64, Lumen::CRijndael::CBC);
    Bytes expected(text.begin(), text.end());
    expected.resize(64, 0);
    EXPECT_EQ(padded, expected);
}

TEST_F(MadLumenCryptoTest, TwoSealsOfOneTextDifferExceptInTheZeroBlock) {
    Bytes first = Decode(Seal("same text"));
    Bytes second = Decode(Seal("same text"));
    ASSERT_EQ(first.size(), 128u);
    ASSERT_EQ(second.size(), 128u);
    // The text fits one block, so the message is four parts of 32 bytes: ciphertext, zero block,
    // chain value, tag. A chain value that differs per seal makes the ciphertext differ, and with
    // it the tag.
    auto part = [](const Bytes& m, int from, int to) {
        return Bytes(m.begin() + from, m.begin() + to);
    };
    EXPECT_NE(part(first, 0, 32), part(second, 0, 32));      // ciphertext
    EXPECT_EQ(part(first, 32, 64), part(second, 32, 64));    // zero block
    EXPECT_NE(part(first, 64, 96), part(second, 64, 96));    // chain value
    EXPECT_NE(part(first, 96, 128), part(second, 96, 128));  // tag
}

TEST_F(MadLumenCryptoTest, AnyFlippedBitOfCipherRegionOrTagIsRefused) {
    Bytes message = Decode(Seal("{\"success\": true, \"info\": 0}"));
    ASSERT_EQ(message.size(), 128u);
    std::vector<std::size_t> covered;
    for (std::size_t i = 0; i < 64; ++i) {
        covered.push_back(i);  // ciphertext and zero block
    }
    for (std::size_t i = 96; i < 128; ++i) {
        covered.push_back(i);  // tag
    }
    for (std::size_t index : covered) {
        for (int bit = 0; bit < 8; ++bit) {
            // Each round changes one bit of a fresh copy and encodes it again, so the text stays
            // well-formed and the refusal comes from the tag, with -1 and not 0.
            Bytes tampered = message;
            tampered[index] ^= static_cast<unsigned char>(1 << bit);
            std::string out = "untouched";
            // Cleared per attempt, so that exactly one log line can be required for each refusal.
            log_.clear();
            ASSERT_EQ(crypto_.aesDecrypt256(Encode(tampered), out), -1) << index << ":" << bit;
            EXPECT_EQ(out, "untouched");
            ASSERT_EQ(log_.size(), 1u);
            EXPECT_EQ(log_[0], "decrypt error\n");
        }
    }
}

TEST_F(MadLumenCryptoTest, WrongPassPhraseIsRefusedByTheTag) {
    std::string sealed = Seal("hello");
    Lumen::MadLumenCrypto other("k3y!Phrasf");
    std::string out;
    EXPECT_EQ(other.aesDecrypt256(sealed, out), -1);
}

TEST_F(MadLumenCryptoTest, MalformedTextsAreRefusedWithZeroBeforeAnyKeyWork) {
    Bytes message = Decode(Seal("hello"));  // 128 bytes
    // The 128-byte message has a 64-byte cipher region. Cutting one byte leaves 127 - 64 = 63, and
    // dropping 16 at the front leaves 48; neither is a multiple of 32. Removing one character
    // leaves 171, not a multiple of 4.
    std::vector<std::string> cases = {
        "",
        "not base64 at all!",
        Seal("hello").substr(1),                               // base64 of the wrong length
        Encode(Bytes(message.begin(), message.begin() + 95)),  // shorter than 96 bytes
        Encode(Bytes(message.begin(), message.end() - 1)),     // region not whole blocks
        Encode(Bytes(message.begin() + 16, message.end())),    // region not whole blocks
    };
    for (const auto& text : cases) {
        std::string out = "untouched";
        log_.clear();
        EXPECT_EQ(crypto_.aesDecrypt256(text, out), 0) << text;
        EXPECT_EQ(out, "untouched");
        // A silent log tells this refusal apart from a tag mismatch, which writes a line.
        EXPECT_TRUE(log_.empty());
    }
}

TEST_F(MadLumenCryptoTest, OpeningGivesTheTextBackUpToItsFirstZeroByte) {
    std::mt19937 generator(99);
    // Tries each length from 0 to 70, which crosses the block borders at 32 and 64, then goes on
    // in steps of 23 up to 300.
    for (std::size_t length = 0; length <= 300; length += (length < 70 ? 1 : 23)) {
        std::string text(length, '\0');
        for (auto& c : text) {
            c = static_cast<char>(1 + generator() % 255);  // no zero byte inside
        }
        std::string opened;
        int result = crypto_.aesDecrypt256(Seal(text), opened);
        // For length 5 the region is 32 + 32 = 64 and the result 65. The extra one keeps the
        // success value distinct from the refusals.
        std::size_t region = 32 * (length / 32 + 1) + 32;
        ASSERT_EQ(result, static_cast<int>(region) + 1) << length;
        ASSERT_EQ(opened.size(), region);
        // The text's length is not stored, so it ends at the first zero byte. Padding adds at
        // least one, even for length 31, so the end is found before the decrypted zero block.
        EXPECT_EQ(Lumen::MadLumenCrypto::PlaintextOf(opened), text) << length;
        // Zero padding follows the text, up to the decryption of the zero block.
        EXPECT_EQ(opened.substr(length, region - 32 - length),
                  std::string(region - 32 - length, '\0'));
    }
    // A text with a zero byte inside is read back up to that byte.
    std::string opened;
    // The explicit length 5 is needed, as the string constructor would otherwise stop at the zero
    // byte.
    ASSERT_GT(crypto_.aesDecrypt256(Seal(std::string("ab\0cd", 5)), opened), 0);
    EXPECT_EQ(Lumen::MadLumenCrypto::PlaintextOf(opened), "ab");
}

TEST_F(MadLumenCryptoTest, TagComparisonLooksAtExactlyMacLengthBytes) {
    unsigned char a[40] = {};
    unsigned char b[40] = {};
    b[39] = 1;  // beyond the 32 compared bytes
    EXPECT_TRUE(crypto_.checkHMac(a, b));
    // Index 31 is the last compared byte, so this difference must count.
    b[31] = 1;
    EXPECT_FALSE(crypto_.checkHMac(a, b));
}

}  // namespace
