#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/Http.h"
#include "net/crypto/MadLumenCrypto.h"

namespace Lumen {

// The client of the publisher's platform service. A caller names a function and passes its data
// as JSON text; the data is sealed, posted as
//     serviceName=<name>&function=<function>&data=<sealed, URL-encoded>&length=<bytes of data>
// and the sealed reply is opened and handed to the caller's callback on the main thread.
//
// Deployment settings (no built-in values):
//     "platform_url"          the service's request address; every request is posted there
//     "platform_service"      the game's name at the service
//     "platform_pass_phrase"  the shared pass phrase the seals are keyed from (never logged)
//
// Every callback runs exactly once: with (true, reply text) when the reply opened, otherwise
// with (false, "{\"success\": false}") - a refused request at once, a failed, unreadable or
// unanswered one when the HTTP client gives up on it (its time-outs bound every request, so no
// callback waits for ever and the callback map never grows without bound).
class MadLumenRest {
public:
    using Callback = std::function<void(bool success, const std::string& reply)>;

    static MadLumenRest* getInstance();

    // Reads the settings and makes `crypto` from the pass phrase.
    void init();

    // Percent-encodes the text up to its first zero byte (and at most `length` bytes): letters,
    // digits and - . / : @ \ _ stay; every other byte becomes %xx in lower-case hex.
    std::string qURLencode(const char* text, int length);
    // The POST request of one function call; nothing when the data text is empty.
    std::optional<engine::HttpRequest> getHttpRequest(const std::string& function,
                                                      const std::string& data);
    // Sends the request and keeps the callback until its reply; false (after calling the
    // callback with the failure text) when nothing could be sent.
    bool requestToFunction(const std::string& function, const std::string& data, Callback callback);
    void responseFromLumen(const engine::HttpResponse& response);
    // The opened reply up to its first zero byte, cut after its last "}"; empty on failure.
    std::string getResponseDataWithDecrypt(const std::string& body);

    // The text every failed request delivers.
    static const char* const kFailureReply;

    // Tests: forget the instance so the next getInstance starts from a fresh counter and the
    // current settings. Only with no request in flight (their replies would find no instance).
    static void ResetForTesting();

    static std::string LUMEN_REQUEST_URL;
    static std::string LUMEN_SERVICE_NAME;

    std::size_t PendingCount() const { return callbacks.size(); }

private:
    MadLumenRest() = default;

    static MadLumenRest* _instance;

    std::map<std::string, Callback> callbacks;
    std::int64_t requestCount = 0;
    std::shared_ptr<MadLumenCrypto> crypto;
    // Both the address and the pass phrase are set. Without a pass phrase every message would be
    // sealed with the key of the empty text, which anyone can compute.
    bool configured = false;
};

}  // namespace Lumen
