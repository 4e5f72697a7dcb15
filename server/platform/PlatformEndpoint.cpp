#include "platform/PlatformEndpoint.h"

#include <memory>

#include "http/FieldReader.h"
#include "http/FormFields.h"
#include "http/JsonReply.h"
#include "net/crypto/MadLumenCrypto.h"
#include "platform/PlatformFunctions.h"

namespace realmtap_server {

namespace {

constexpr std::size_t kMaxName = 128;

PageReply Sealed(ServerContext& context, const std::string& text) {
    Lumen::MadLumenCrypto crypto(context.config.passPhrase);
    std::string sealed;
    if (crypto.aesEncrypt256(text, sealed) <= 0) {
        return Refuse(500, "no random bytes to seal the reply");
    }
    return PageReply{200, std::move(sealed)};
}

}  // namespace

PageReply HandlePlatformRequest(ServerContext& context, std::string_view body) {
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
    if (!reader.ok()) {
        return Refuse(400, reader.error());
    }
    if (service != context.config.platformService) {
        return Refuse(403, "unknown service");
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
    if (static_cast<std::int64_t>(text.size()) != length) {
        return Refuse(400, "length does not match the data");
    }
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> data(
        cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    if (!data || !cJSON_IsObject(data.get())) {
        return Sealed(context, Failure(-1, "data is not a JSON object").Text());
    }
    std::optional<std::string> reply = RunPlatformFunction(context, function, *data);
    if (!reply) {
        return Sealed(context, Failure(-1, "unknown function").Text());
    }
    return Sealed(context, *reply);
}

}  // namespace realmtap_server
