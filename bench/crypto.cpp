// Sealing and opening platform payloads, and the raw Rijndael-256 CBC routine beside OpenSSL's
// AES-256-CBC on the same data. Run once as is (OpenSSL uses AES-NI where the CPU has it) and
// once with OPENSSL_ia32cap masking AES-NI and SSSE3, which leaves OpenSSL its table code: the
// fair comparison for a table-driven Rijndael.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "net/crypto/CRijndael.h"
#include "net/crypto/MadLumenCrypto.h"

namespace {

// The fixed seed gives the same bytes on every run. Seeds 1, 2 and 3 stand for key, IV and data
// below, so both ciphers get the same key and input.
std::vector<unsigned char> RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(generator());
    }
    return bytes;
}

// Lower-case letters from a fixed seed, so the same length always gives the same text and BM_Seal
// and BM_Open work on equal plaintext.
std::string RandomText(std::size_t count) {
    std::mt19937 generator(5);
    std::string text(count, ' ');
    for (auto& c : text) {
        c = static_cast<char>('a' + generator() % 26);
    }
    return text;
}

void BM_Seal(benchmark::State& state) {
    Lumen::MadLumenCrypto crypto("bench-pass");
    const std::string text = RandomText(static_cast<std::size_t>(state.range(0)));
    std::string sealed;
    for (auto _ : state) {
        crypto.aesEncrypt256(text, sealed);
        benchmark::DoNotOptimize(sealed.data());
    }
    // Counts plaintext bytes, not the sealed size. BM_Open does the same, so the two rates compare
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Seal)->Arg(1024)->Arg(4096)->Arg(65536);

void BM_Open(benchmark::State& state) {
    Lumen::MadLumenCrypto crypto("bench-pass");
    std::string sealed;
    // Sealed once before the loop, so only opening is timed.
    crypto.aesEncrypt256(RandomText(static_cast<std::size_t>(state.range(0))), sealed);
    std::string opened;
    for (auto _ : state) {
        if (crypto.aesDecrypt256(sealed, opened) <= 0) {
            state.SkipWithError("did not open");
        }
        benchmark::DoNotOptimize(opened.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Open)->Arg(1024)->Arg(4096)->Arg(65536);

// A whole number of blocks for both ciphers: 65536 / 32 = 2048 for Rijndael-256 and 65536 / 16 =
// 4096 for AES, so neither needs padding.
constexpr std::size_t kRawBytes = 64 * 1024;

void BM_Rijndael256CbcEncrypt(benchmark::State& state) {
    auto key = RandomBytes(32, 1);
    auto iv = RandomBytes(32, 2);
    auto plain = RandomBytes(kRawBytes, 3);
    std::vector<unsigned char> out(kRawBytes);
    Lumen::CRijndael cipher;
    // Key and block are both 32 bytes, hence the 32-byte IV. Key setup stays outside the timed
    // loop.
    cipher.MakeKey(key.data(), iv.data(), 32, 32);
    for (auto _ : state) {
        cipher.Encrypt(plain.data(), out.data(), kRawBytes, Lumen::CRijndael::CBC);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRawBytes));
}
BENCHMARK(BM_Rijndael256CbcEncrypt);

void BM_Rijndael256CbcDecrypt(benchmark::State& state) {
    auto key = RandomBytes(32, 1);
    auto iv = RandomBytes(32, 2);
    // Random bytes serve as ciphertext: raw CBC decryption has no padding or tag to check, so the
    // output is meaningless but the work is the same.
    auto cipherText = RandomBytes(kRawBytes, 3);
    std::vector<unsigned char> out(kRawBytes);
    Lumen::CRijndael cipher;
    cipher.MakeKey(key.data(), iv.data(), 32, 32);
    for (auto _ : state) {
        cipher.Decrypt(cipherText.data(), out.data(), kRawBytes, Lumen::CRijndael::CBC);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRawBytes));
}
BENCHMARK(BM_Rijndael256CbcDecrypt);

// Both directions share this body. AES has 16-byte blocks, so its IV is the first half of the
// bytes the Rijndael runs use.
void OpenSslAes256Cbc(benchmark::State& state, bool encrypt) {
    auto key = RandomBytes(32, 1);
    auto iv = RandomBytes(16, 2);
    auto in = RandomBytes(kRawBytes, 3);
    // One spare block, because an EVP update may in general write up to a block less one byte
    // beyond its input length.
    std::vector<unsigned char> out(kRawBytes + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    // With padding on, decryption would hold back the last block of each update. Off, every pass
    // writes all 65536 bytes and nothing waits for a final call.
    EVP_CIPHER_CTX_set_padding(context, 0);
    int written = 0;
    for (auto _ : state) {
        // The context is not initialised again, so the CBC chain runs on from one pass to the
        // next.
        EVP_CipherUpdate(context, out.data(), &written, in.data(), static_cast<int>(kRawBytes));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRawBytes));
    // The label records the CPU mask in force, so results of the two runs can be told apart.
    const char* cap = std::getenv("OPENSSL_ia32cap");
    state.SetLabel(cap ? std::string("OPENSSL_ia32cap=") + cap : "OpenSSL default");
}

void BM_OpenSslAes256CbcEncrypt(benchmark::State& state) {
    OpenSslAes256Cbc(state, true);
}
BENCHMARK(BM_OpenSslAes256CbcEncrypt);
void BM_OpenSslAes256CbcDecrypt(benchmark::State& state) {
    OpenSslAes256Cbc(state, false);
}
BENCHMARK(BM_OpenSslAes256CbcDecrypt);

}  // namespace

BENCHMARK_MAIN();
