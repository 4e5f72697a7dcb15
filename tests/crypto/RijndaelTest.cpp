/*
 * Checks the Rijndael cipher against sources outside it: a file of known vectors for all key,
 * block and mode combinations, OpenSSL's AES for the 16-byte block, and selected table entries. An
 * object must be keyed with MakeKey before use. In the chained modes each call continues from the
 * chain the last one left, so a round trip needs ResetChain or a new MakeKey between encrypting
 * and decrypting. The last test pins down the exception messages for calls that break these rules.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/crypto/CRijndael.h"

namespace {

using Lumen::CRijndael;
using Bytes = std::vector<unsigned char>;

// Reads two digits per byte, so "0aff" gives 0x0a and 0xff. The bound i + 1 keeps a single digit
// left at the end from being read as a pair.
Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Takes the generator by reference, so successive calls continue one sequence and a fixed seed
// repeats the whole test run exactly. The cast keeps the low 8 bits of each draw.
Bytes RandomBytes(std::mt19937& generator, std::size_t count) {
    Bytes bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(generator());
    }
    return bytes;
}

// One line of the vector file. Lengths are in bytes, as MakeKey expects them.
struct Vector {
    int keyBytes = 0;
    int blockBytes = 0;
    std::string mode;
    Bytes key, iv, plain, cipher;
};

// Each data line holds seven fields separated by white space, in the order read below; empty lines
// and those starting with '#' are skipped. A file that can't be opened gives an empty list, not an
// error.
std::vector<Vector> LoadVectors() {
    std::ifstream file(REALMTAP_SHARED_TESTDATA "/rijndael_vectors.txt");
    std::vector<Vector> vectors;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        Vector v;
        std::string key, iv, plain, cipher;
        fields >> v.keyBytes >> v.blockBytes >> v.mode >> key >> iv >> plain >> cipher;
        v.key = FromHex(key);
        v.iv = FromHex(iv);
        v.plain = FromHex(plain);
        v.cipher = FromHex(cipher);
        vectors.push_back(v);
    }
    return vectors;
}

// Any name other than "cbc" or "cfb" counts as ECB.
int ModeOf(const std::string& name) {
    return name == "cbc" ? CRijndael::CBC : name == "cfb" ? CRijndael::CFB : CRijndael::ECB;
}

TEST(Rijndael, IndependentVectorsForEveryKeyBlockAndMode) {
    auto vectors = LoadVectors();
    // Also catches a file that was not read: the loop below would otherwise run zero times and the
    // test would pass.
    ASSERT_EQ(vectors.size(), 27u) << "nine key/block pairs in three modes";
    for (const auto& v : vectors) {
        SCOPED_TRACE(std::to_string(v.keyBytes) + "/" + std::to_string(v.blockBytes) + " " +
                     v.mode);
        // MakeKey gets only a pointer and a length, so a key shorter than stated would be read
        // past its end.
        ASSERT_EQ(v.key.size(), static_cast<std::size_t>(v.keyBytes));
        CRijndael cipher;
        cipher.MakeKey(v.key.data(), v.iv.data(), v.keyBytes, v.blockBytes);
        Bytes out(v.plain.size());
        cipher.Encrypt(v.plain.data(), out.data(), out.size(), ModeOf(v.mode));
        EXPECT_EQ(out, v.cipher);

        // Encrypting moved the chain on. Decryption must start from the same initial value, or the
        // first block of the chained modes would come out wrong.
        cipher.ResetChain();
        Bytes back(v.cipher.size());
        cipher.Decrypt(v.cipher.data(), back.data(), back.size(), ModeOf(v.mode));
        EXPECT_EQ(back, v.plain);
    }
}

TEST(Rijndael, RoundCountsFollowTheLongerOfKeyAndBlock) {
    const int lengths[] = {16, 24, 32};
    // Rows are key lengths, columns block lengths. The longer of the two decides: 16 gives 10
    // rounds, 24 gives 12 and 32 gives 14, so a 16-byte key with a 32-byte block needs 14.
    const int expected[3][3] = {{10, 12, 14}, {12, 12, 14}, {14, 14, 14}};
    Bytes key(32, 1);
    for (int k = 0; k < 3; ++k) {
        for (int b = 0; b < 3; ++b) {
            CRijndael cipher;
            // No data is processed here, so the chain value may be left null.
            cipher.MakeKey(key.data(), nullptr, lengths[k], lengths[b]);
            EXPECT_EQ(cipher.GetRounds(), expected[k][b]) << lengths[k] << "/" << lengths[b];
        }
    }
}

// With a 16-byte block the cipher is AES: compare with OpenSSL on random keys, chains and data.
TEST(Rijndael, SixteenByteBlockEqualsOpenSslAes) {
    std::mt19937 generator(2024);
    const std::pair<int, const EVP_CIPHER*> ecb[] = {
        {16, EVP_aes_128_ecb()}, {24, EVP_aes_192_ecb()}, {32, EVP_aes_256_ecb()}};
    const std::pair<int, const EVP_CIPHER*> cbc[] = {
        {16, EVP_aes_128_cbc()}, {24, EVP_aes_192_cbc()}, {32, EVP_aes_256_cbc()}};
    for (int round = 0; round < 20; ++round) {
        for (int which = 0; which < 3; ++which) {
            for (int mode : {CRijndael::ECB, CRijndael::CBC}) {
                // Both tables are ordered by key length, so the same index picks the matching
                // OpenSSL cipher for either mode.
                const auto& [keyLength, evp] = mode == CRijndael::ECB ? ecb[which] : cbc[which];
                Bytes key = RandomBytes(generator, keyLength);
                Bytes iv = RandomBytes(generator, 16);
                // Between 1 and 64 whole blocks, that is 16 to 1024 bytes; the cipher accepts
                // nothing but whole blocks.
                Bytes plain = RandomBytes(generator, 16 * (1 + generator() % 64));

                Bytes expected(plain.size() + 16);
                int written = 0;
                EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
                ASSERT_EQ(EVP_EncryptInit_ex(context, evp, nullptr, key.data(), iv.data()), 1);
                // Padding is off because CRijndael adds none. With whole blocks as input, the
                // update call then delivers the complete ciphertext and no final call is needed.
                // The buffer has a spare block, cut off below by the written count.
                EVP_CIPHER_CTX_set_padding(context, 0);
                ASSERT_EQ(EVP_EncryptUpdate(context, expected.data(), &written, plain.data(),
                                            static_cast<int>(plain.size())),
                          1);
                EVP_CIPHER_CTX_free(context);
                expected.resize(static_cast<std::size_t>(written));

                CRijndael cipher;
                cipher.MakeKey(key.data(), iv.data(), keyLength, 16);
                Bytes out(plain.size());
                cipher.Encrypt(plain.data(), out.data(), out.size(), mode);
                ASSERT_EQ(out, expected) << "key " << keyLength << " mode " << mode;

                cipher.ResetChain();
                Bytes back(out.size());
                cipher.Decrypt(out.data(), back.data(), back.size(), mode);
                ASSERT_EQ(back, plain);
            }
        }
    }
}

TEST(Rijndael, PublishedTableEntries) {
    // A few entries of the published tables at both ends and in the middle.
    EXPECT_EQ(CRijndael::sm_S[0x00], 0x63);
    EXPECT_EQ(CRijndael::sm_S[0x53], 0xed);
    EXPECT_EQ(CRijndael::sm_S[0xff], 0x16);
    EXPECT_EQ(CRijndael::sm_Si[0x00], 0x52);
    EXPECT_EQ(CRijndael::sm_Si[0xff], 0x7d);
    EXPECT_EQ(CRijndael::sm_T1[0x01], 0xf87c7c84u);
    EXPECT_EQ(CRijndael::sm_T2[0x00], 0xa5c66363u);
    EXPECT_EQ(CRijndael::sm_T1[0xff], 0x2c16163au);
    // Tables of one group hold the same words with their bytes rotated: 0x2c16163a from sm_T1
    // turned left by one byte is 0x16163a2c here. The pair sm_T5 and sm_T8 below relates in the
    // same way.
    EXPECT_EQ(CRijndael::sm_T4[0xff], 0x16163a2cu);
    EXPECT_EQ(CRijndael::sm_T5[0x01], 0x7e416553u);
    EXPECT_EQ(CRijndael::sm_T5[0xff], 0xd0b85742u);
    EXPECT_EQ(CRijndael::sm_T8[0xff], 0xb85742d0u);
    EXPECT_EQ(CRijndael::sm_U1[0x01], 0x0e090d0bu);
    EXPECT_EQ(CRijndael::sm_U2[0x01], 0x0b0e090du);
    // Each constant is the one before it doubled, reduced with 0x11b when it passes 8 bits: 0x80
    // doubles to 0x100, and 0x100 ^ 0x11b = 0x1b.
    const unsigned char rcon[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80,
                                  0x1b, 0x36, 0x6c, 0xd8, 0xab, 0x4d, 0x9a};
    for (std::size_t i = 0; i < sizeof(rcon); ++i) {
        EXPECT_EQ(CRijndael::sm_rcon[i], rcon[i]) << i;
    }
    // Fifteen more doublings from 0x9a at index 14 lead to this value.
    EXPECT_EQ(CRijndael::sm_rcon[29], 0x91);
}

TEST(Rijndael, ChainCarriesAcrossCallsUntilRekeyed) {
    std::mt19937 generator(7);
    Bytes key = RandomBytes(generator, 32);
    Bytes iv = RandomBytes(generator, 32);
    Bytes plain = RandomBytes(generator, 32 * 6);
    // ECB is left out because its blocks don't depend on one another, so it has no chain to carry.
    for (int mode : {CRijndael::CBC, CRijndael::CFB}) {
        CRijndael whole;
        whole.MakeKey(key.data(), iv.data(), 32, 32);
        Bytes once(plain.size());
        whole.Encrypt(plain.data(), once.data(), plain.size(), mode);

        CRijndael pieces;
        pieces.MakeKey(key.data(), iv.data(), 32, 32);
        Bytes split(plain.size());
        pieces.Encrypt(plain.data(), split.data(), 64, mode);
        // Must pick up the chain left by the first 64 bytes. If each call started from the initial
        // value again, the output would differ from the single call from offset 64 on.
        pieces.Encrypt(plain.data() + 64, split.data() + 64, plain.size() - 64, mode);
        EXPECT_EQ(split, once) << mode;

        // MakeKey starts the chain again; decrypting in place in two calls gives the text back.
        pieces.MakeKey(key.data(), iv.data(), 32, 32);
        // Split at 96 and not at 64, so the cuts needn't match those used for encrypting. Input
        // and output are the same buffer, so CBC must keep each cipher block for the chain before
        // overwriting it.
        pieces.Decrypt(split.data(), split.data(), 96, mode);
        pieces.Decrypt(split.data() + 96, split.data() + 96, plain.size() - 96, mode);
        EXPECT_EQ(split, plain) << mode;
    }
}

TEST(Rijndael, MisuseThrowsWithItsMessage) {
    // Turns the outcome into text, with "no exception" for a normal return, so refusals and
    // successes are compared in the same way.
    auto messageOf = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no exception";
    };
    const std::string notReady = CRijndael::sm_szErrorMsg1;
    const std::string badSize = CRijndael::sm_szErrorMsg2;
    EXPECT_EQ(notReady, "Object not Initialized");
    EXPECT_EQ(badSize, "Data not multiple of Block Size");

    // Serves as key, chain value, input and output at once; 64 bytes cover the largest length that
    // gets past the size checks.
    unsigned char buffer[64] = {};
    CRijndael fresh;
    EXPECT_EQ(messageOf([&] { fresh.EncryptBlock(buffer, buffer); }), notReady);
    EXPECT_EQ(messageOf([&] { fresh.DecryptBlock(buffer, buffer); }), notReady);
    EXPECT_EQ(messageOf([&] { fresh.DefEncryptBlock(buffer, buffer); }), notReady);
    EXPECT_EQ(messageOf([&] { fresh.Encrypt(buffer, buffer, 32, CRijndael::CBC); }), notReady);
    EXPECT_EQ(messageOf([&] { fresh.Decrypt(buffer, buffer, 32); }), notReady);
    EXPECT_EQ(messageOf([&] { fresh.ResetChain(); }), notReady);
    // A null key is reported with the message for an unkeyed object, while an unsupported key or
    // block length gets the size message.
    EXPECT_EQ(messageOf([&] { fresh.MakeKey(nullptr, nullptr, 32, 32); }), notReady);
    EXPECT_EQ(messageOf([&] { fresh.MakeKey(buffer, nullptr, 20, 32); }), badSize);
    EXPECT_EQ(messageOf([&] { fresh.MakeKey(buffer, nullptr, 32, 8); }), badSize);

    CRijndael keyed;
    keyed.MakeKey(buffer, buffer, 32, 32);
    // With a 32-byte block, 16 is half a block and 33 one byte too many. Zero is refused too,
    // although it is a multiple of 32.
    for (std::size_t n : {std::size_t{0}, std::size_t{16}, std::size_t{33}}) {
        EXPECT_EQ(messageOf([&] { keyed.Encrypt(buffer, buffer, n, CRijndael::CBC); }), badSize);
        EXPECT_EQ(messageOf([&] { keyed.Decrypt(buffer, buffer, n, CRijndael::ECB); }), badSize);
    }
    EXPECT_EQ(messageOf([&] { keyed.Encrypt(buffer, buffer, 64, CRijndael::CBC); }),
              "no exception");
}

}  // namespace
