/*
 * Answers requests from a scripted handler instead of the network. Perform records the request and
 * copies the handler under the mutex, so a test may change the handler or read the record from
 * another thread meanwhile.
 */
#include <utility>

#include "engine/HttpFake.h"

namespace engine {

void FakeHttpTransport::SetHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<HttpRequest> FakeHttpTransport::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

HttpResponse FakeHttpTransport::Perform(const HttpRequest& request, const HttpTimeouts&) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        handler = handler_;
    }
    if (!handler) {
        HttpResponse response;
        response.error = "no fake reply";
        return response;
    }
    // Called without the lock, so the handler may itself use SetHandler or Requests.
    return handler(request);
}

HttpResponse FakeHttpTransport::Reply(long status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

}  // namespace engine
