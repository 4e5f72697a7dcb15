/*
 * Encrypts and decrypts whole blocks with Rijndael, using lookup tables that are computed at
 * compile time from the field arithmetic below. MakeKey must come first: it fills both key
 * schedules, the round count and the chain, and the other public methods throw until it has
 * succeeded. Encrypt and Decrypt walk the data block by block, apply the chaining mode and hand
 * each block to EncryptBlock or DecryptBlock, which pick the routine for the block width. The
 * chain is shared state: in CBC and CFB both directions read and advance the same buffer, so the
 * order of calls on one object matters.
 */
#include "net/crypto/CRijndael.h"

#include <cstring>
#include <stdexcept>

namespace Lumen {
namespace {

using Bytes256 = std::array<std::uint8_t, 256>;
using Words256 = std::array<std::uint32_t, 256>;

// Multiplies by x in the field: the shift may push out the top bit, and XOR with 0x1b then reduces
// the result, so 0x57 gives 0xae and 0x80 gives 0x1b.
constexpr std::uint8_t XTime(std::uint8_t a) {
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00));
}

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 (0x11b).
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        // Each set bit of b adds (XORs) the matching doubling of a. Mul(0x57, 3) takes 0x57 for
        // bit 0 and 0xae for bit 1, giving 0xf9.
        if (b & 1) {
            product ^= a;
        }
        a = XTime(a);
        b >>= 1;
    }
    return product;
}

// The operands are promoted to int, so the cast is what drops the bits shifted above the low
// eight.
constexpr std::uint8_t RotateLeft8(std::uint8_t value, int bits) {
    return static_cast<std::uint8_t>((value << bits) | (value >> (8 - bits)));
}

// The S-box: the multiplicative inverse in GF(2^8) (0 for 0) followed by the affine map.
constexpr Bytes256 MakeSBox() {
    // Powers of the generator 3 enumerate every non-zero element: inverse(3^i) = 3^(255 - i).
    std::uint8_t power[255] = {};
    std::uint8_t value = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = value;
        value = Mul(value, 3);
    }
    Bytes256 inverse{};
    for (int i = 0; i < 255; ++i) {
        // The outer % 255 matters only for i = 0, where 255 wraps to index 0 and makes 1 its own
        // inverse. No power is 0, so inverse[0] keeps its initial 0, as the S-box requires.
        inverse[power[i]] = power[(255 - i) % 255];
    }
    Bytes256 box{};
    for (int x = 0; x < 256; ++x) {
        std::uint8_t b = inverse[x];
        // For x = 0 only the constant remains, 0x63. For x = 1 the five rotations XOR to 0x1f, and
        // 0x1f ^ 0x63 is 0x7c; the assertions below check both.
        box[x] = static_cast<std::uint8_t>(b ^ RotateLeft8(b, 1) ^ RotateLeft8(b, 2) ^
                                           RotateLeft8(b, 3) ^ RotateLeft8(b, 4) ^ 0x63);
    }
    return box;
}

// Works because the S-box is a permutation: each of the 256 slots is written exactly once. box[0]
// is 0x63, so inverse[0x63] is 0.
constexpr Bytes256 MakeInverseSBox(const Bytes256& box) {
    Bytes256 inverse{};
    for (int x = 0; x < 256; ++x) {
        inverse[box[x]] = static_cast<std::uint8_t>(x);
    }
    return inverse;
}

// Packs a column with row 0 in the most significant byte. Load, Store and B0 to B3 rely on the
// same order.
constexpr std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) |
           std::uint32_t{b3};
}

// bits must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit word. MakeColumnTable therefore handles rotation 0 itself.
constexpr std::uint32_t RotateRight(std::uint32_t word, int bits) {
    return (word >> bits) | (word << (32 - bits));
}

// A column of MixColumns (coefficients 2 1 1 3) or InvMixColumns (e 9 d b) applied to one byte,
// optionally through a substitution box.
constexpr Words256 MakeColumnTable(const Bytes256* box, std::uint8_t c0, std::uint8_t c1,
                                   std::uint8_t c2, std::uint8_t c3, int rotation) {
    Words256 table{};
    for (int x = 0; x < 256; ++x) {
        std::uint8_t s = box ? (*box)[x] : static_cast<std::uint8_t>(x);
        // For x = 0 through the S-box with 2 1 1 3, s is 0x63 and the products are c6, 63, 63 and
        // a5, so the entry is 0xc66363a5.
        std::uint32_t word = Word(Mul(s, c0), Mul(s, c1), Mul(s, c2), Mul(s, c3));
        table[x] = rotation == 0 ? word : RotateRight(word, rotation);
    }
    return table;
}

// Successive doublings starting at 1: 1, 2, 4 and so on to 0x80, then 0x1b, 0x36. The longest
// schedule, a 16-byte key with a 32-byte block, needs 120 words in batches of 4; the first batch
// is the key itself, so 29 constants are used and 30 entries suffice.
constexpr std::array<std::uint8_t, 30> MakeRoundConstants() {
    std::array<std::uint8_t, 30> rcon{};
    std::uint8_t value = 1;
    for (auto& entry : rcon) {
        entry = value;
        value = XTime(value);
    }
    return rcon;
}

constexpr Bytes256 kS = MakeSBox();
constexpr Bytes256 kSi = MakeInverseSBox(kS);
// The four tables hold the same column rotated by 0, 8, 16 and 24 bits, one for each row a byte
// can come from. XORing one lookup from each does the substitution and MixColumns for a whole
// column at once.
constexpr Words256 kT1 = MakeColumnTable(&kS, 2, 1, 1, 3, 0);
constexpr Words256 kT2 = MakeColumnTable(&kS, 2, 1, 1, 3, 8);
constexpr Words256 kT3 = MakeColumnTable(&kS, 2, 1, 1, 3, 16);
constexpr Words256 kT4 = MakeColumnTable(&kS, 2, 1, 1, 3, 24);
constexpr Words256 kT5 = MakeColumnTable(&kSi, 0x0e, 0x09, 0x0d, 0x0b, 0);
constexpr Words256 kT6 = MakeColumnTable(&kSi, 0x0e, 0x09, 0x0d, 0x0b, 8);
constexpr Words256 kT7 = MakeColumnTable(&kSi, 0x0e, 0x09, 0x0d, 0x0b, 16);
constexpr Words256 kT8 = MakeColumnTable(&kSi, 0x0e, 0x09, 0x0d, 0x0b, 24);
// These skip the substitution box: MakeKey applies them to round keys, which need InvMixColumns
// alone.
constexpr Words256 kU1 = MakeColumnTable(nullptr, 0x0e, 0x09, 0x0d, 0x0b, 0);
constexpr Words256 kU2 = MakeColumnTable(nullptr, 0x0e, 0x09, 0x0d, 0x0b, 8);
constexpr Words256 kU3 = MakeColumnTable(nullptr, 0x0e, 0x09, 0x0d, 0x0b, 16);
constexpr Words256 kU4 = MakeColumnTable(nullptr, 0x0e, 0x09, 0x0d, 0x0b, 24);
constexpr std::array<std::uint8_t, 30> kRcon = MakeRoundConstants();

constexpr auto& kShifts = CRijndael::sm_shifts;

// Spot checks that stop the build if a change to the generators above alters the tables.
static_assert(kS[0] == 0x63 && kS[1] == 0x7c && kS[2] == 0x77 && kS[3] == 0x7b);
static_assert(kSi[0] == 0x52 && kSi[1] == 0x09 && kSi[2] == 0x6a && kSi[3] == 0xd5);
static_assert(kT1[0] == 0xc66363a5 && kT5[0] == 0x51f4a750);

// Assembles the word byte by byte, so the result depends neither on the host's byte order nor on
// the alignment of p.
inline std::uint32_t Load(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

inline void Store(unsigned char* p, std::uint32_t word) {
    p[0] = static_cast<unsigned char>(word >> 24);
    p[1] = static_cast<unsigned char>(word >> 16);
    p[2] = static_cast<unsigned char>(word >> 8);
    p[3] = static_cast<unsigned char>(word);
}

inline std::uint32_t B0(std::uint32_t w) {
    return w >> 24;
}
inline std::uint32_t B1(std::uint32_t w) {
    return (w >> 16) & 0xff;
}
inline std::uint32_t B2(std::uint32_t w) {
    return (w >> 8) & 0xff;
}
inline std::uint32_t B3(std::uint32_t w) {
    return w & 0xff;
}

// Maps a column count to the first index of sm_shifts; any count other than 4 or 6 is taken as 8.
constexpr int WidthIndex(int columns) {
    return columns == 4 ? 0 : columns == 6 ? 1 : 2;
}

// The general block routine for any width. The width is a template argument so that each
// column's neighbours are fixed at compile time; the state stays in registers.
template <int BC>
void EncryptColumns(const std::uint32_t (*keys)[CRijndael::MAX_BC], int rounds,
                    const unsigned char* in, unsigned char* result) {
    // Row r of output column i is read from input column i + s, modulo BC. With 8 columns the
    // offsets are 1, 3 and 4, so column 6 takes its rows from columns 6, 7, 1 and 2.
    constexpr int s1 = kShifts[WidthIndex(BC)][1][0];
    constexpr int s2 = kShifts[WidthIndex(BC)][2][0];
    constexpr int s3 = kShifts[WidthIndex(BC)][3][0];
    std::uint32_t a[BC];
    std::uint32_t t[BC];
    for (int i = 0; i < BC; ++i) {
        // The whole block is copied into a before anything is written, which is what lets in and
        // result be the same buffer.
        a[i] = Load(in + 4 * i) ^ keys[0][i];
    }
    for (int r = 1; r < rounds; ++r) {
        for (int i = 0; i < BC; ++i) {
            // New columns go to t because each one still reads old values of other columns in a.
            t[i] = kT1[B0(a[i])] ^ kT2[B1(a[(i + s1) % BC])] ^ kT3[B2(a[(i + s2) % BC])] ^
                   kT4[B3(a[(i + s3) % BC])] ^ keys[r][i];
        }
        for (int i = 0; i < BC; ++i) {
            a[i] = t[i];
        }
    }
    for (int i = 0; i < BC; ++i) {
        std::uint32_t k = keys[rounds][i];
        // The last round has no MixColumns, so it uses the plain S-box and adds the key byte by
        // byte instead of going through the column tables.
        result[4 * i] = static_cast<unsigned char>(kS[B0(a[i])] ^ B0(k));
        result[4 * i + 1] = static_cast<unsigned char>(kS[B1(a[(i + s1) % BC])] ^ B1(k));
        result[4 * i + 2] = static_cast<unsigned char>(kS[B2(a[(i + s2) % BC])] ^ B2(k));
        result[4 * i + 3] = static_cast<unsigned char>(kS[B3(a[(i + s3) % BC])] ^ B3(k));
    }
}

// Same shape as EncryptColumns, but with the inverse tables and the decryption offsets. It expects
// the keys in the order and form MakeKey gives decKeys: last round first, inner rounds already
// passed through InvMixColumns.
template <int BC>
void DecryptColumns(const std::uint32_t (*keys)[CRijndael::MAX_BC], int rounds,
                    const unsigned char* in, unsigned char* result) {
    constexpr int s1 = kShifts[WidthIndex(BC)][1][1];
    constexpr int s2 = kShifts[WidthIndex(BC)][2][1];
    constexpr int s3 = kShifts[WidthIndex(BC)][3][1];
    std::uint32_t a[BC];
    std::uint32_t t[BC];
    for (int i = 0; i < BC; ++i) {
        a[i] = Load(in + 4 * i) ^ keys[0][i];
    }
    for (int r = 1; r < rounds; ++r) {
        for (int i = 0; i < BC; ++i) {
            t[i] = kT5[B0(a[i])] ^ kT6[B1(a[(i + s1) % BC])] ^ kT7[B2(a[(i + s2) % BC])] ^
                   kT8[B3(a[(i + s3) % BC])] ^ keys[r][i];
        }
        for (int i = 0; i < BC; ++i) {
            a[i] = t[i];
        }
    }
    for (int i = 0; i < BC; ++i) {
        std::uint32_t k = keys[rounds][i];
        result[4 * i] = static_cast<unsigned char>(kSi[B0(a[i])] ^ B0(k));
        result[4 * i + 1] = static_cast<unsigned char>(kSi[B1(a[(i + s1) % BC])] ^ B1(k));
        result[4 * i + 2] = static_cast<unsigned char>(kSi[B2(a[(i + s2) % BC])] ^ B2(k));
        result[4 * i + 3] = static_cast<unsigned char>(kSi[B3(a[(i + s3) % BC])] ^ B3(k));
    }
}

[[noreturn]] void Fail(const char* message) {
    throw std::runtime_error(message);
}

}  // namespace

const char* const CRijndael::sm_szErrorMsg1 = "Object not Initialized";
const char* const CRijndael::sm_szErrorMsg2 = "Data not multiple of Block Size";

// Public copies of the tables; the routines in this file read the compile-time constants directly.
const std::array<std::uint8_t, 256> CRijndael::sm_S = kS;
const std::array<std::uint8_t, 256> CRijndael::sm_Si = kSi;
const std::array<std::uint32_t, 256> CRijndael::sm_T1 = kT1;
const std::array<std::uint32_t, 256> CRijndael::sm_T2 = kT2;
const std::array<std::uint32_t, 256> CRijndael::sm_T3 = kT3;
const std::array<std::uint32_t, 256> CRijndael::sm_T4 = kT4;
const std::array<std::uint32_t, 256> CRijndael::sm_T5 = kT5;
const std::array<std::uint32_t, 256> CRijndael::sm_T6 = kT6;
const std::array<std::uint32_t, 256> CRijndael::sm_T7 = kT7;
const std::array<std::uint32_t, 256> CRijndael::sm_T8 = kT8;
const std::array<std::uint32_t, 256> CRijndael::sm_U1 = kU1;
const std::array<std::uint32_t, 256> CRijndael::sm_U2 = kU2;
const std::array<std::uint32_t, 256> CRijndael::sm_U3 = kU3;
const std::array<std::uint32_t, 256> CRijndael::sm_U4 = kU4;
const std::array<std::uint8_t, 30> CRijndael::sm_rcon = kRcon;

CRijndael::CRijndael() = default;
CRijndael::~CRijndael() = default;

void CRijndael::RequireKey() const {
    if (!keyReady) {
        Fail(sm_szErrorMsg1);
    }
}

// Checks all arguments before touching any member, so a rejected call leaves an earlier key and
// chain usable. A non-null chainValue must supply blockLength bytes.
void CRijndael::MakeKey(const unsigned char* key, const unsigned char* chainValue, int keylength,
                        int blockLength) {
    if (key == nullptr) {
        Fail(sm_szErrorMsg1);
    }
    auto validLength = [](int length) { return length == 16 || length == 24 || length == 32; };
    if (!validLength(keylength) || !validLength(blockLength)) {
        Fail(sm_szErrorMsg2);
    }
    // Stays false until both schedules are complete, so the object counts as keyed only with a
    // full set of round keys.
    keyReady = false;
    keyLength = keylength;
    blockSize = blockLength;
    std::memset(initialChain, 0, sizeof(initialChain));
    if (chainValue != nullptr) {
        std::memcpy(initialChain, chainValue, static_cast<std::size_t>(blockSize));
    }
    std::memcpy(chain, initialChain, sizeof(chain));

    // The larger of the two lengths decides the rounds: 10 when both are 16, 14 when either is 32,
    // otherwise 12. A 16-byte key with a 32-byte block therefore runs 14 rounds.
    if (keyLength == 16 && blockSize == 16) {
        rounds = 10;
    } else if (keyLength == 32 || blockSize == 32) {
        rounds = 14;
    } else {
        rounds = 12;
    }
    const int BC = blockSize / 4;
    const int KC = keyLength / 4;
    std::memset(encKeys, 0, sizeof(encKeys));
    std::memset(decKeys, 0, sizeof(decKeys));
    for (int i = 0; i < KC; ++i) {
        keyWords[i] = Load(key + 4 * i);
    }

    // One word per column for each round, plus the initial key addition: 44 words for 10 rounds of
    // 4 columns, 120 for 14 rounds of 8.
    const int total = (rounds + 1) * BC;
    int t = 0;
    // Copies the current key words into both schedules, with the rounds reversed for decryption. t
    // runs on across calls because key and block widths can differ: with 6 key words, 4 columns
    // and 12 rounds, word 5 lands in encKeys[1][1] and decKeys[11][1]. The check against total
    // cuts the last batch short when it does not fit evenly.
    auto place = [&] {
        for (int j = 0; j < KC && t < total; ++j, ++t) {
            encKeys[t / BC][t % BC] = keyWords[j];
            decKeys[rounds - t / BC][t % BC] = keyWords[j];
        }
    };
    place();
    int rconIndex = 0;
    while (t < total) {
        std::uint32_t last = keyWords[KC - 1];
        // The last word is rotated left by one byte and substituted, and the round constant goes
        // into its top byte. This must use the old last word, hence the copy taken before the
        // loops change it.
        keyWords[0] ^= Word(kS[B1(last)], kS[B2(last)], kS[B3(last)], kS[B0(last)]) ^
                       (std::uint32_t{kRcon[rconIndex++]} << 24);
        if (KC != 8) {
            for (int i = 1; i < KC; ++i) {
                // Each word builds on its already updated left neighbour, so the loop has to run
                // upwards.
                keyWords[i] ^= keyWords[i - 1];
            }
        } else {
            for (int i = 1; i < KC / 2; ++i) {
                keyWords[i] ^= keyWords[i - 1];
            }
            // Keys of 8 words get a second substitution halfway, without rotation or round
            // constant. It reads word 3 after its update in the loop above.
            std::uint32_t middle = keyWords[KC / 2 - 1];
            keyWords[KC / 2] ^=
                Word(kS[B0(middle)], kS[B1(middle)], kS[B2(middle)], kS[B3(middle)]);
            for (int i = KC / 2 + 1; i < KC; ++i) {
                keyWords[i] ^= keyWords[i - 1];
            }
        }
        place();
    }

    // The equivalent inverse cipher runs InvMixColumns on the inner round keys once here
    // instead of on the state in every block.
    for (int r = 1; r < rounds; ++r) {
        for (int j = 0; j < BC; ++j) {
            std::uint32_t w = decKeys[r][j];
            decKeys[r][j] = kU1[B0(w)] ^ kU2[B1(w)] ^ kU3[B2(w)] ^ kU4[B3(w)];
        }
    }
    keyReady = true;
}

// Expects a key made for a 16-byte block, since it reads four key columns per round. It matches
// EncryptColumns with BC = 4 and offsets 1, 2 and 3 written out, and like it loads the full input
// before storing.
void CRijndael::DefEncryptBlock(const unsigned char* in, unsigned char* result) {
    RequireKey();
    const std::uint32_t(*K)[MAX_BC] = encKeys;
    std::uint32_t a0 = Load(in) ^ K[0][0];
    std::uint32_t a1 = Load(in + 4) ^ K[0][1];
    std::uint32_t a2 = Load(in + 8) ^ K[0][2];
    std::uint32_t a3 = Load(in + 12) ^ K[0][3];
    for (int r = 1; r < rounds; ++r) {
        // All four new columns are computed from the old a0 to a3 before any of them is replaced.
        std::uint32_t t0 = kT1[B0(a0)] ^ kT2[B1(a1)] ^ kT3[B2(a2)] ^ kT4[B3(a3)] ^ K[r][0];
        std::uint32_t t1 = kT1[B0(a1)] ^ kT2[B1(a2)] ^ kT3[B2(a3)] ^ kT4[B3(a0)] ^ K[r][1];
        std::uint32_t t2 = kT1[B0(a2)] ^ kT2[B1(a3)] ^ kT3[B2(a0)] ^ kT4[B3(a1)] ^ K[r][2];
        std::uint32_t t3 = kT1[B0(a3)] ^ kT2[B1(a0)] ^ kT3[B2(a1)] ^ kT4[B3(a2)] ^ K[r][3];
        a0 = t0;
        a1 = t1;
        a2 = t2;
        a3 = t3;
    }
    const std::uint32_t* k = K[rounds];
    // Final round: substitution and row shift only, then the last round key.
    Store(result, Word(kS[B0(a0)], kS[B1(a1)], kS[B2(a2)], kS[B3(a3)]) ^ k[0]);
    Store(result + 4, Word(kS[B0(a1)], kS[B1(a2)], kS[B2(a3)], kS[B3(a0)]) ^ k[1]);
    Store(result + 8, Word(kS[B0(a2)], kS[B1(a3)], kS[B2(a0)], kS[B3(a1)]) ^ k[2]);
    Store(result + 12, Word(kS[B0(a3)], kS[B1(a0)], kS[B2(a1)], kS[B3(a2)]) ^ k[3]);
}

// Mirror of DefEncryptBlock, for a 16-byte block as well. The rows shift the other way, so column
// 0 gathers its bytes from columns 0, 3, 2 and 1.
void CRijndael::DefDecryptBlock(const unsigned char* in, unsigned char* result) {
    RequireKey();
    const std::uint32_t(*K)[MAX_BC] = decKeys;
    std::uint32_t a0 = Load(in) ^ K[0][0];
    std::uint32_t a1 = Load(in + 4) ^ K[0][1];
    std::uint32_t a2 = Load(in + 8) ^ K[0][2];
    std::uint32_t a3 = Load(in + 12) ^ K[0][3];
    for (int r = 1; r < rounds; ++r) {
        std::uint32_t t0 = kT5[B0(a0)] ^ kT6[B1(a3)] ^ kT7[B2(a2)] ^ kT8[B3(a1)] ^ K[r][0];
        std::uint32_t t1 = kT5[B0(a1)] ^ kT6[B1(a0)] ^ kT7[B2(a3)] ^ kT8[B3(a2)] ^ K[r][1];
        std::uint32_t t2 = kT5[B0(a2)] ^ kT6[B1(a1)] ^ kT7[B2(a0)] ^ kT8[B3(a3)] ^ K[r][2];
        std::uint32_t t3 = kT5[B0(a3)] ^ kT6[B1(a2)] ^ kT7[B2(a1)] ^ kT8[B3(a0)] ^ K[r][3];
        a0 = t0;
        a1 = t1;
        a2 = t2;
        a3 = t3;
    }
    const std::uint32_t* k = K[rounds];
    Store(result, Word(kSi[B0(a0)], kSi[B1(a3)], kSi[B2(a2)], kSi[B3(a1)]) ^ k[0]);
    Store(result + 4, Word(kSi[B0(a1)], kSi[B1(a0)], kSi[B2(a3)], kSi[B3(a2)]) ^ k[1]);
    Store(result + 8, Word(kSi[B0(a2)], kSi[B1(a1)], kSi[B2(a0)], kSi[B3(a3)]) ^ k[2]);
    Store(result + 12, Word(kSi[B0(a3)], kSi[B1(a2)], kSi[B2(a1)], kSi[B3(a0)]) ^ k[3]);
}

// Handles one block without touching the chain. MakeKey admits only 16, 24 and 32, so the default
// case is the 32-byte block.
void CRijndael::EncryptBlock(const unsigned char* in, unsigned char* result) {
    RequireKey();
    switch (blockSize) {
        case 16:
            DefEncryptBlock(in, result);
            break;
        case 24:
            EncryptColumns<6>(encKeys, rounds, in, result);
            break;
        default:
            EncryptColumns<8>(encKeys, rounds, in, result);
            break;
    }
}

void CRijndael::DecryptBlock(const unsigned char* in, unsigned char* result) {
    RequireKey();
    switch (blockSize) {
        case 16:
            DefDecryptBlock(in, result);
            break;
        case 24:
            DecryptColumns<6>(decKeys, rounds, in, result);
            break;
        default:
            DecryptColumns<8>(decKeys, rounds, in, result);
            break;
    }
}

void CRijndael::Xor(unsigned char* buff, const unsigned char* chainValue) const {
    // Eight bytes at a time (every block size is a multiple of eight).
    for (int i = 0; i < blockSize; i += 8) {
        // memcpy avoids any alignment demand on the buffers, and XOR gives the same bytes whatever
        // the host's byte order.
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, buff + i, 8);
        std::memcpy(&b, chainValue + i, 8);
        a ^= b;
        std::memcpy(buff + i, &a, 8);
    }
}

void CRijndael::Encrypt(const unsigned char* in, unsigned char* result, std::size_t n, int iMode) {
    RequireKey();
    const auto size = static_cast<std::size_t>(blockSize);
    // Checked before the loop, so a bad length throws with no output written and the chain
    // unchanged. With a 32-byte block, 64 bytes pass, while 0 and 40 are refused; padding is left
    // to the caller.
    if (n == 0 || n % size != 0) {
        Fail(sm_szErrorMsg2);
    }
    unsigned char stream[MAX_BLOCK_SIZE];
    for (std::size_t offset = 0; offset < n; offset += size) {
        const unsigned char* input = in + offset;
        unsigned char* output = result + offset;
        if (iMode == CBC) {
            // The plaintext is mixed into the chain buffer rather than the other way round, so the
            // caller's input stays unmodified. The ciphertext then becomes the chain for the next
            // block.
            Xor(chain, input);
            EncryptBlock(chain, output);
            std::memcpy(chain, output, size);
        } else if (iMode == CFB) {
            // The encrypted chain serves as a key stream. In place, input[i] is read before
            // output[i] overwrites it, and the ciphertext in output is the next chain value.
            EncryptBlock(chain, stream);
            for (std::size_t i = 0; i < size; ++i) {
                output[i] = stream[i] ^ input[i];
            }
            std::memcpy(chain, output, size);
        } else {
            // ECB neither reads nor advances the chain.
            EncryptBlock(input, output);
        }
    }
}

void CRijndael::Decrypt(const unsigned char* in, unsigned char* result, std::size_t n, int iMode) {
    RequireKey();
    const auto size = static_cast<std::size_t>(blockSize);
    if (n == 0 || n % size != 0) {
        Fail(sm_szErrorMsg2);
    }
    unsigned char saved[MAX_BLOCK_SIZE];
    unsigned char stream[MAX_BLOCK_SIZE];
    for (std::size_t offset = 0; offset < n; offset += size) {
        const unsigned char* input = in + offset;
        unsigned char* output = result + offset;
        // This shortcut saves one copy per block. It reads input again after output is written, so
        // the two buffers must be either identical or entirely separate.
        if (iMode == CBC && input != output) {
            // The input block stays where it is: it is the next chain value as it stands.
            DecryptBlock(input, output);
            // Must come before the chain is replaced: the block is unmasked with the previous
            // ciphertext, or with the initial chain for the first block.
            Xor(output, chain);
            std::memcpy(chain, input, size);
            continue;
        }
        // The input block becomes the next chain value; keep it in case output overwrites it.
        std::memcpy(saved, input, size);
        if (iMode == CBC) {
            DecryptBlock(saved, output);
            Xor(output, chain);
            std::memcpy(chain, saved, size);
        } else if (iMode == CFB) {
            // CFB decrypts with the forward cipher, because it has to rebuild the same key stream
            // that Encrypt used; the decryption keys play no part here.
            EncryptBlock(chain, stream);
            for (std::size_t i = 0; i < size; ++i) {
                output[i] = stream[i] ^ saved[i];
            }
            // The chain takes the ciphertext, not the recovered plaintext, to stay in step with
            // Encrypt.
            std::memcpy(chain, saved, size);
        } else {
            DecryptBlock(saved, output);
        }
    }
}

// Makes the next CBC or CFB call start as it would right after MakeKey. To decrypt with the same
// object what it has just encrypted, call this in between, since Encrypt has moved the chain on.
void CRijndael::ResetChain() {
    RequireKey();
    std::memcpy(chain, initialChain, sizeof(chain));
}

// Like the two getters below, throws before a key is set instead of returning the initial 0.
int CRijndael::GetKeyLength() const {
    RequireKey();
    return keyLength;
}

int CRijndael::GetBlockSize() const {
    RequireKey();
    return blockSize;
}

int CRijndael::GetRounds() const {
    RequireKey();
    return rounds;
}

}  // namespace Lumen
