#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "engine/Http.h"

namespace engine {

// A transport for tests: answers every request with a scripted handler (run on the client's
// worker thread) and records what was sent. Without a handler a request fails with the error
// "no fake reply".
class FakeHttpTransport : public HttpTransport {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    void SetHandler(Handler handler);
    // Every request performed so far, in order.
    std::vector<HttpRequest> Requests() const;

    HttpResponse Perform(const HttpRequest& request, const HttpTimeouts& timeouts) override;

    // A reply with this status and body (tag and user text are filled in by the client).
    static HttpResponse Reply(long status, std::string body);

private:
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<HttpRequest> requests_;
};

}  // namespace engine
