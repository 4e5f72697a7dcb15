/*
 * Seals standard input under a pass phrase, or opens such a sealed text, and writes the result to
 * standard output. Both commands go the same way: PassPhraseFrom reads the phrase file, ReadInput
 * takes the bounded input, and a MadLumenCrypto made from the phrase does the work. Messages go to
 * err, so standard output carries the result alone.
 */
#include <optional>
#include <ostream>

#include "CliCommand.h"
#include "engine/BoundedRead.h"
#include "net/crypto/MadLumenCrypto.h"
#include "net/crypto/SealedText.h"

namespace {

// Opening gives these two failures their own exit codes, so a calling script can tell a wrong
// phrase or altered message from input that is not a sealed text; 1 and 2 keep their meaning of
// read failure and usage error.
constexpr int kTagMismatch = 3;
constexpr int kMalformed = 4;

// Both commands take only --pass-file; the pass phrase never appears on the command line, where
// other users of the machine could read it.
bool PassPhraseFrom(std::vector<std::string> args, const char* command, std::string& phrase,
                    std::ostream& err, int& exitCode) {
    // args is a copy, so taking the option out leaves the caller's list as it was. On false the
    // message is already written and exitCode is set; on true exitCode is untouched.
    std::string path;
    if (!TakeOption(args, "--pass-file", path) || !args.empty()) {
        err << "usage: realmtap-cli " << command << " --pass-file FILE < input\n";
        exitCode = 2;
        return false;
    }
    std::string error;
    if (!Lumen::ReadPassPhraseFile(path, phrase, error)) {
        err << "realmtap-cli " << command << ": " << error << "\n";
        exitCode = 1;
        return false;
    }
    return true;
}

// The largest payload the platform service carries is a cloud backup of a few dozen kilobytes;
// 16 MiB leaves room for any real text and stops an endless pipe.
constexpr std::size_t kInputLimit = 16 * 1024 * 1024;

// Returns nothing when reading fails or the limit is passed, with the message already written;
// both callers then just return 1.
std::optional<std::string> ReadInput(std::istream& in, const char* command, std::ostream& err) {
    std::string error;
    std::optional<std::string> text =
        engine::ReadStreamBounded(in, kInputLimit, "standard input", error);
    if (!text) {
        err << "realmtap-cli " << command << ": " << error << "\n";
    }
    return text;
}

int Seal(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
         std::ostream& err) {
    std::string phrase;
    int exitCode = 0;
    if (!PassPhraseFrom(args, "seal", phrase, err, exitCode)) {
        return exitCode;
    }
    // The phrase comes first, so a bad phrase file is reported without waiting for standard input.
    std::optional<std::string> input = ReadInput(in, "seal", err);
    if (!input) {
        return 1;
    }
    Lumen::MadLumenCrypto crypto(phrase);
    std::string sealed;
    // A result of 0 or less counts as failure, and nothing has been written to out by then.
    if (crypto.aesEncrypt256(*input, sealed) <= 0) {
        err << "realmtap-cli seal: no random bytes for the chain value\n";
        return 1;
    }
    out << sealed << "\n";
    return 0;
}

int Open(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
         std::ostream& err) {
    std::string phrase;
    int exitCode = 0;
    if (!PassPhraseFrom(args, "open", phrase, err, exitCode)) {
        return exitCode;
    }
    std::optional<std::string> input = ReadInput(in, "open", err);
    if (!input) {
        return 1;
    }
    Lumen::MadLumenCrypto crypto(phrase);
    Lumen::OpenedText opened = Lumen::OpenSealedText(crypto, *input);
    switch (opened.status) {
        case Lumen::OpenStatus::Opened:
            // No newline is added, unlike after sealing, so the output is the opened text and
            // nothing more.
            out << opened.text;
            return 0;
        case Lumen::OpenStatus::TagMismatch:
            err << "realmtap-cli open: the tag does not match (wrong pass phrase or altered "
                   "message)\n";
            return kTagMismatch;
        case Lumen::OpenStatus::Malformed:
            break;
    }
    err << "realmtap-cli open: not a well-formed sealed message\n";
    return kMalformed;
}

// The single word "F" after --pass-file is what tells main() that the option takes a value; the
// description follows after two spaces.
CliRegistration sealRegistration({"seal",
                                  "seal --pass-file F  seal standard input, print the base64 text",
                                  Seal});
CliRegistration openRegistration(
    {"open", "open --pass-file F  open a sealed text from standard input, print the plaintext",
     Open});

}  // namespace
