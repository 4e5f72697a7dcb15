#include "engine/Http.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "engine/MainThreadQueue.h"

namespace engine {

const char* const kHttpCancelled = "cancelled: the HTTP client shut down";

HttpClient& HttpClient::getInstance() {
    // Never freed, but stopped when the process exits: a worker still inside a transfer while the
    // static objects and libcurl's libraries are torn down would touch freed state. The handler is
    // registered after libcurl set itself up, so it runs before libcurl's own clean-up.
    // A child made by fork() has no worker thread to stop, so it leaves the client alone.
    static const pid_t owner = ::getpid();
    static HttpClient* instance = [] {
        auto* client = new HttpClient();
        std::atexit([] {
            if (::getpid() == owner) {
                instance->Shutdown();
            }
        });
        return client;
    }();
    return *instance;
}

HttpClient::HttpClient(std::shared_ptr<HttpTransport> transport)
    : transport_(transport ? std::move(transport) : MakeCurlHttpTransport()) {
    worker_ = std::thread([this] { Run(); });
}

namespace {

void PostCancelled(HttpRequest request, HttpCallback onComplete) {
    if (!onComplete) {
        return;
    }
    HttpResponse response;
    response.error = kHttpCancelled;
    response.tag = std::move(request.tag);
    response.userText = std::move(request.userText);
    PostToMainThread([callback = std::move(onComplete), response = std::move(response)]() {
        callback(response);
    });
}

}  // namespace

HttpClient::~HttpClient() {
    Shutdown();
}

void HttpClient::Shutdown() {
    std::deque<Job> dropped;
    std::shared_ptr<HttpTransport> current, active;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
        dropped.swap(jobs_);
        current = transport_;
        active = active_;
    }
    wake_.notify_all();
    if (active) {
        active->Cancel();
    }
    if (current && current != active) {
        current->Cancel();
    }
    worker_.join();
    // After the join: the request that was being performed posts its completion first, then the
    // queued ones follow in sending order. Their callbacks are released here, outside the lock.
    for (auto& job : dropped) {
        PostCancelled(std::move(job.request), std::move(job.onComplete));
    }
    idle_.notify_all();
}

void HttpClient::Send(HttpRequest request, HttpCallback onComplete) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            jobs_.push_back(Job{std::move(request), std::move(onComplete)});
            wake_.notify_one();
            return;
        }
    }
    // No worker is left to perform it; the caller still gets its one completion.
    PostCancelled(std::move(request), std::move(onComplete));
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
            active_ = transport;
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
            active_.reset();
        }
        idle_.notify_all();
    }
}

}  // namespace engine
