#include "net/platform/MadLumenRest.h"

#include <utility>

#include "common/Settings.h"
#include "engine/Log.h"

namespace Lumen {

MadLumenRest* MadLumenRest::_instance = nullptr;
std::string MadLumenRest::LUMEN_REQUEST_URL;
std::string MadLumenRest::LUMEN_SERVICE_NAME;
const char* const MadLumenRest::kFailureReply = "{\"success\": false}";

MadLumenRest* MadLumenRest::getInstance() {
    if (_instance == nullptr) {
        _instance = new MadLumenRest();
        _instance->init();
    }
    return _instance;
}

void MadLumenRest::ResetForTesting() {
    delete _instance;
    _instance = nullptr;
}

void MadLumenRest::init() {
    const Settings& settings = Settings::getInstance();
    LUMEN_REQUEST_URL = settings.Get("platform_url");
    LUMEN_SERVICE_NAME = settings.Get("platform_service");
    const std::string passPhrase = settings.Get("platform_pass_phrase");
    crypto = std::make_shared<MadLumenCrypto>(passPhrase);
    configured = !LUMEN_REQUEST_URL.empty() && !passPhrase.empty();
    if (!configured) {
        engine::Log("platform service not configured (platform_url or platform_pass_phrase unset)");
    }
}

namespace {

// Percent-encodes every byte but letters, digits and "-./:@\\_", in lower-case hex, up to
// `length` bytes or the first zero byte.
std::string PercentEncode(const char* text, int length) {
    static const char kHex[] = "0123456789abcdef";
    std::string encoded;
    encoded.reserve(static_cast<std::size_t>(length > 0 ? length : 0) * 3);
    for (int i = 0; i < length && text[i] != '\0'; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                          byte == '/' || byte == ':' || byte == '@' || byte == '\\' || byte == '_';
        if (kept) {
            encoded.push_back(static_cast<char>(byte));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0f]);
        }
    }
    return encoded;
}

std::string PercentEncode(const std::string& text) {
    return PercentEncode(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

std::string MadLumenRest::qURLencode(const char* text, int length) {
    engine::Log("url encode length: %d", 3 * length + 1);
    std::string encoded = PercentEncode(text, length);
    engine::Log("encode size:%d", static_cast<int>(encoded.size()));
    return encoded;
}

std::optional<engine::HttpRequest> MadLumenRest::getHttpRequest(const std::string& function,
                                                                const std::string& data) {
    if (data.empty() || !configured) {
        return std::nullopt;
    }
    std::string sealed;
    if (crypto->aesEncrypt256(data, sealed) <= 0) {
        return std::nullopt;  // no random chain value could be had: nothing safe to send
    }
    engine::HttpRequest request;
    request.url = LUMEN_REQUEST_URL;
    request.method = engine::HttpMethod::Post;
    // The service name is a setting and may hold any byte: it is form-encoded like the data, so
    // an "&", "=" or "%" in it cannot split the body or reach the service changed.
    request.body = "serviceName=" + PercentEncode(LUMEN_SERVICE_NAME) +
                   "&function=" + PercentEncode(function) +
                   "&data=" + qURLencode(sealed.c_str(), static_cast<int>(sealed.size())) +
                   "&length=" + std::to_string(data.size());
    return request;
}

bool MadLumenRest::requestToFunction(const std::string& function, const std::string& data,
                                     Callback callback) {
    auto request = getHttpRequest(function, data);
    if (!request) {
        engine::Log("request error");
        if (callback) {
            callback(false, kFailureReply);
        }
        return false;
    }
    engine::Log("response T5");
    ++requestCount;
    const std::string tag = std::to_string(requestCount);
    callbacks[tag] = std::move(callback);
    request->tag = tag;
    request->userText = function;
    // Immediate: a platform call (the ban check, the server time) is not held behind a slow
    // game-server request in the client's queue.
    engine::HttpClient::getInstance().SendImmediate(
        std::move(*request),
        [this](const engine::HttpResponse& response) { responseFromLumen(response); });
    return true;
}

void MadLumenRest::responseFromLumen(const engine::HttpResponse& response) {
    engine::Log("MadLumenRest::responseFromLumen() response code: %ld", response.status);
    engine::Log("MadLumenRest::responseFromLumen() requestFunctionName: %s",
                response.userText.c_str());
    engine::Log("MadLumenRest::responseFromLumen() responseData: %s", response.body.c_str());

    auto entry = callbacks.find(response.tag);
    if (entry == callbacks.end()) {
        return;
    }
    Callback callback = std::move(entry->second);
    callbacks.erase(entry);  // before the call: the callback may send the next request
    if (!callback) {
        return;
    }
    if (response.status == 200) {
        std::string text = getResponseDataWithDecrypt(response.body);
        if (text.empty()) {
            callback(false, kFailureReply);
        } else {
            callback(true, text);
        }
    } else {
        callback(false, kFailureReply);
    }
}

std::string MadLumenRest::getResponseDataWithDecrypt(const std::string& body) {
    std::string opened;
    if (crypto->aesDecrypt256(body, opened) <= 0) {
        return {};
    }
    // The opened bytes are the text, its zero padding and the decryption of the zero block,
    // which is noise and may hold a "}" of its own: the text ends at the first zero byte.
    std::string text = MadLumenCrypto::PlaintextOf(opened);
    const auto brace = text.rfind('}');
    if (brace == std::string::npos) {
        return {};
    }
    text.resize(brace + 1);
    return text;
}

}  // namespace Lumen
