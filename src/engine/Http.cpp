#include "engine/Http.h"

#include <utility>

#include "engine/MainThreadQueue.h"

namespace engine {

HttpClient& HttpClient::getInstance() {
    static HttpClient* instance = new HttpClient();
    return *instance;
}

HttpClient::HttpClient(std::shared_ptr<HttpTransport> transport)
    : transport_(transport ? std::move(transport) : MakeCurlHttpTransport()) {
    worker_ = std::thread([this] { Run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void HttpClient::Send(HttpRequest request, HttpCallback onComplete) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(request), std::move(onComplete)});
    }
    wake_.notify_one();
}

void HttpClient::SetTimeouts(const HttpTimeouts& timeouts) {
    std::lock_guard lock(mutex_);
    timeouts_ = timeouts;
}

HttpTimeouts HttpClient::GetTimeouts() const {
    std::lock_guard lock(mutex_);
    return timeouts_;
}

void HttpClient::SetTransport(std::shared_ptr<HttpTransport> transport) {
    if (!transport) {
        transport = MakeCurlHttpTransport();
    }
    std::lock_guard lock(mutex_);
    transport_ = std::move(transport);
}

void HttpClient::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void HttpClient::Run() {
    for (;;) {
        Job job;
        std::shared_ptr<HttpTransport> transport;
        HttpTimeouts timeouts;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            transport = transport_;
            timeouts = timeouts_;
        }

        HttpResponse response = transport->Perform(job.request, timeouts);
        response.tag = job.request.tag;
        response.userText = job.request.userText;
        if (job.onComplete) {
            PostToMainThread([callback = std::move(job.onComplete),
                              response = std::move(response)]() { callback(response); });
        }

        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

}  // namespace engine
