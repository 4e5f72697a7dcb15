/*
 * Takes one platform request from form body to sealed reply. The form, service name and rate are
 * checked first, then the data is decrypted and checked, parsed as JSON and handed to
 * RunPlatformFunction. Problems found before the JSON parse come back as plain refusals with their
 * own status; from the parse on, failures are sealed like successes and carry status 200.
 */
#include "platform/PlatformEndpoint.h"

#include <memory>

#include "http/FieldReader.h"
#include "http/FormFields.h"
#include "http/JsonReply.h"
#include "http/PlainText.h"
#include "net/crypto/MadLumenCrypto.h"
#include "platform/PlatformFunctions.h"

namespace realmtap_server {

namespace {

constexpr std::size_t kMaxName = 128;

// The functions that try a coupon code or take a player id alone are limited per address.
std::optional<RateKind> RateKindOf(std::string_view function) {
    if (function == "confirmCoupon") {
        return RateKind::Coupon;
    }
    if (function == "userDataRestore" || function == "userDataBackup" ||
        function == "getMailList") {
        return RateKind::Lookup;
    }
    // The remaining functions, sendMail and deleteMail among them, skip the rate check altogether.
    return std::nullopt;
}

// Encrypts a reply with the pass phrase that opened the request. A result of zero or less leaves
// nothing sealed to send, so the caller gets a plain 500.
PageReply Sealed(ServerContext& context, const std::string& text) {
    Lumen::MadLumenCrypto crypto(context.config.passPhrase);
    std::string sealed;
    if (crypto.aesEncrypt256(text, sealed) <= 0) {
        return Refuse(500, "no random bytes to seal the reply");
    }
    return PageReply{200, std::move(sealed)};
}

}  // namespace

PageReply HandlePlatformRequest(ServerContext& context, std::string_view body,
                                const std::string& peer) {
    std::optional<FormFields> form = FormFields::Parse(body);
    if (!form) {
        return Refuse(400, "malformed form body");
    }
    std::string service, function, sealedData;
    std::int64_t length = 0;
    FieldReader reader(*form);
    reader.Text("serviceName", 1, kMaxName, service)
        .Text("function", 1, kMaxName, function)
        .Text("data", 1, context.config.maxBodyBytes, sealedData)
        .Integer("length", 1, static_cast<std::int64_t>(context.config.maxBodyBytes), length);
    // The chained reads are judged once here; the values must not be used before this check.
    if (!reader.ok()) {
        return Refuse(400, reader.error());
    }
    if (service != context.config.platformService) {
        return Refuse(403, "unknown service");
    }
    // Comes before the decryption, so a request over its budget costs no AES work.
    if (std::optional<RateKind> kind = RateKindOf(function);
        kind && !WithinRate(context, *kind, peer)) {
        return Refuse(429, "too many requests from this address; try again in a minute");
    }
    Lumen::MadLumenCrypto crypto(context.config.passPhrase);
    std::string opened;
    int result = crypto.aesDecrypt256(sealedData, opened);
    if (result == 0) {
        return Refuse(400, "data is not a sealed message");
    }
    if (result < 0) {
        return Refuse(400, "data is not sealed with this service's pass phrase");
    }
    std::string text = Lumen::MadLumenCrypto::PlaintextOf(opened);
    // `length` counts the bytes of the opened text, not those of the sealed data.
    if (static_cast<std::int64_t>(text.size()) != length) {
        return Refuse(400, "length does not match the data");
    }
    // The functions' texts are ids, codes and encoded names, messages and saves: none holds a
    // control byte, and a NUL would cut a member short (an id read as another player's).
    if (!IsPlainJson(text)) {
        return Refuse(400, "data holds control bytes or is not UTF-8");
    }
    // Frees the parsed tree on each return path. The function only borrows it, and its reply is a
    // string of its own.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> data(
        cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    if (!data || !cJSON_IsObject(data.get())) {
        return Sealed(context, Failure(-1, "data is not a JSON object").Text());
    }
    std::optional<std::string> reply = RunPlatformFunction(context, function, *data);
    // Empty only for a name that is not in the table; a function's own failure arrives as reply
    // text and is sealed below.
    if (!reply) {
        return Sealed(context, Failure(-1, "unknown function").Text());
    }
    return Sealed(context, *reply);
}

}  // namespace realmtap_server
