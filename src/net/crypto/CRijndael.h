#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Lumen {

// The Rijndael block cipher with key and block lengths of 16, 24 or 32 bytes each. With a 16-byte
// block it is AES; the platform payloads use the 32-byte block, which no AES library offers.
//
// Misuse throws std::runtime_error (a std::exception) whose what() is one of the two messages
// below: using the object before MakeKey, or a missing key ("Object not Initialized"); a bad key
// or block length, or a data length that is 0 or not a whole number of blocks ("Data not
// multiple of Block Size").
class CRijndael {
public:
    enum { ECB = 0, CBC = 1, CFB = 2 };
    static constexpr int DEFAULT_BLOCK_SIZE = 16;
    static constexpr int MAX_BLOCK_SIZE = 32;
    static constexpr int MAX_ROUNDS = 14;
    static constexpr int MAX_KC = 8;
    static constexpr int MAX_BC = 8;

    CRijndael();
    virtual ~CRijndael();

    // Expands `key` (keylength bytes) and sets the chain of CBC and CFB to the first blockSize
    // bytes of `chain` (all zero when chain is null).
    void MakeKey(const unsigned char* key, const unsigned char* chain,
                 int keylength = DEFAULT_BLOCK_SIZE, int blockSize = DEFAULT_BLOCK_SIZE);

    // Exactly one block of GetBlockSize() bytes; in and result may be the same buffer.
    void EncryptBlock(const unsigned char* in, unsigned char* result);
    void DecryptBlock(const unsigned char* in, unsigned char* result);
    // The 16-byte block, written out for four columns.
    void DefEncryptBlock(const unsigned char* in, unsigned char* result);
    void DefDecryptBlock(const unsigned char* in, unsigned char* result);

    // n / GetBlockSize() blocks in mode CBC (1), CFB (2, full-block feedback) or, for any other
    // value, ECB. The chain carries over from one call to the next; only MakeKey and ResetChain
    // set it back. in and result may be the same buffer.
    void Encrypt(const unsigned char* in, unsigned char* result, std::size_t n, int iMode = ECB);
    void Decrypt(const unsigned char* in, unsigned char* result, std::size_t n, int iMode = ECB);

    void ResetChain();
    int GetKeyLength() const;
    int GetBlockSize() const;
    int GetRounds() const;

    static const char* const sm_szErrorMsg1;
    static const char* const sm_szErrorMsg2;

    // The published Rijndael tables, built once when the program starts (at compile time).
    static const std::array<std::uint8_t, 256> sm_S;
    static const std::array<std::uint8_t, 256> sm_Si;
    static const std::array<std::uint32_t, 256> sm_T1, sm_T2, sm_T3, sm_T4;
    static const std::array<std::uint32_t, 256> sm_T5, sm_T6, sm_T7, sm_T8;
    static const std::array<std::uint32_t, 256> sm_U1, sm_U2, sm_U3, sm_U4;
    static const std::array<std::uint8_t, 30> sm_rcon;
    // Row shift offsets: [width: 4, 6, 8 columns][row][0 = encryption, 1 = decryption].
    static constexpr int sm_shifts[3][4][2] = {
        {{0, 0}, {1, 3}, {2, 2}, {3, 1}},
        {{0, 0}, {1, 5}, {2, 4}, {3, 3}},
        {{0, 0}, {1, 7}, {3, 5}, {4, 4}},
    };

private:
    void RequireKey() const;
    void Xor(unsigned char* buff, const unsigned char* chain) const;

    bool keyReady = false;
    std::uint32_t encKeys[MAX_ROUNDS + 1][MAX_BC] = {};
    std::uint32_t decKeys[MAX_ROUNDS + 1][MAX_BC] = {};
    int keyLength = 0;
    int blockSize = 0;
    int rounds = 0;
    unsigned char initialChain[MAX_BLOCK_SIZE] = {};
    unsigned char chain[MAX_BLOCK_SIZE] = {};
    std::uint32_t keyWords[MAX_KC] = {};
};

}  // namespace Lumen
