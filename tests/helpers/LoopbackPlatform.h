#pragma once

// A stand-in for the platform service on 127.0.0.1: it takes the form-encoded requests of
// Lumen::MadLumenRest, opens their sealed data with the shared pass phrase, asks the test's
// handler for a reply and seals that reply. The test sees every request as it arrived.

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "helpers/LoopbackServer.h"
#include "net/crypto/MadLumenCrypto.h"

namespace testing_helpers {

struct PlatformRequest {
    std::string rawBody;                                      // exactly as posted
    std::vector<std::pair<std::string, std::string>> fields;  // in order, values decoded
    std::string serviceName, function, length;
    std::string sealedData;  // the data field, decoded: the base64 text
    int openResult = 0;      // aesDecrypt256 of the sealed data
    std::string data;        // the opened text (up to its first zero byte)
};

struct PlatformReply {
    int status = 200;
    std::string text;  // sealed into the body unless `raw` is set
    bool raw = false;  // send `text` unsealed, as it is
};

class LoopbackPlatform {
public:
    using Handler = std::function<PlatformReply(const PlatformRequest&)>;

    explicit LoopbackPlatform(std::string passPhrase) : crypto_(std::move(passPhrase)) {
        server_.server().Post("/lumen", [this](const httplib::Request& req,
                                               httplib::Response& res) { Serve(req, res); });
        server_.Start();
    }

    std::string Url() const { return server_.Url("/lumen"); }

    // The default handler answers {"success": true, "function": "<name>", "echo": <data>}.
    void SetHandler(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    std::vector<PlatformRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Seals `text` as the service would.
    std::string Seal(const std::string& text) {
        std::string sealed;
        crypto_.aesEncrypt256(text, sealed);
        return sealed;
    }

    static std::string PercentDecode(const std::string& text) {
        std::string decoded;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                decoded.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                decoded.push_back(text[i]);
            }
        }
        return decoded;
    }

private:
    void Serve(const httplib::Request& req, httplib::Response& res) {
        PlatformRequest request;
        request.rawBody = req.body;
        std::size_t start = 0;
        while (start <= req.body.size()) {
            std::size_t end = req.body.find('&', start);
            if (end == std::string::npos) {
                end = req.body.size();
            }
            std::string field = req.body.substr(start, end - start);
            std::size_t equals = field.find('=');
            std::string name = field.substr(0, equals);
            std::string value = equals == std::string::npos ? "" : field.substr(equals + 1);
            request.fields.emplace_back(name, PercentDecode(value));
            start = end + 1;
        }
        for (const auto& [name, value] : request.fields) {
            if (name == "serviceName")
                request.serviceName = value;
            if (name == "function")
                request.function = value;
            if (name == "length")
                request.length = value;
            if (name == "data")
                request.sealedData = value;
        }
        std::string opened;
        request.openResult = crypto_.aesDecrypt256(request.sealedData, opened);
        if (request.openResult > 0) {
            request.data = Lumen::MadLumenCrypto::PlaintextOf(opened);
        }

        Handler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            handler = handler_;
        }
        PlatformReply reply;
        if (handler) {
            reply = handler(request);
        } else {
            reply.text = "{\"success\": true, \"function\": \"" + request.function +
                         "\", \"echo\": " + (request.data.empty() ? "null" : request.data) + "}";
        }
        res.status = reply.status;
        res.set_content(reply.raw ? reply.text : Seal(reply.text), "text/plain");
    }

    mutable std::mutex mutex_;
    Lumen::MadLumenCrypto crypto_;
    Handler handler_;
    std::vector<PlatformRequest> requests_;
    LoopbackServer server_;  // last: stops (and so stops calling Serve) before the rest goes
};

}  // namespace testing_helpers
