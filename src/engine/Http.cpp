#include "engine/Http.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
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
    std::vector<std::shared_ptr<HttpTransport>> toCancel;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
        dropped.swap(jobs_);
        toCancel = active_;
        toCancel.push_back(transport_);
    }
    wake_.notify_all();
    for (const auto& transport : toCancel) {
        if (transport) {
            transport->Cancel();
        }
    }
    worker_.join();
    // Nothing adds to immediate_ once stopping_ is set, so it is read here without the lock.
    for (auto& entry : immediate_) {
        entry.thread.join();
    }
    immediate_.clear();
    // The requests that were being performed have posted their completions; the queued ones
    // follow in sending order. Their callbacks are released here, outside the lock.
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

void HttpClient::SendImmediate(HttpRequest request, HttpCallback onComplete) {
    std::list<Immediate> finished;
    bool started = false;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            started = true;
            for (auto it = immediate_.begin(); it != immediate_.end();) {
                auto next = std::next(it);
                if (it->done) {
                    finished.splice(finished.end(), immediate_, it);
                }
                it = next;
            }
            auto transport = transport_;
            active_.push_back(transport);
            ++immediateBusy_;
            auto entry = immediate_.emplace(immediate_.end());
            entry->thread =
                std::thread([this, entry, transport, timeouts = timeouts_,
                             job = Job{std::move(request), std::move(onComplete)}]() mutable {
                    Perform(std::move(job), *transport, timeouts);
                    std::lock_guard endLock(mutex_);
                    EndTransferLocked(transport);
                    --immediateBusy_;
                    entry->done = true;
                    idle_.notify_all();
                });
        }
    }
    for (auto& entry : finished) {
        entry.thread.join();  // already past its last use of the client
    }
    if (!started) {
        // The client is shutting down; the caller still gets its one completion.
        PostCancelled(std::move(request), std::move(onComplete));
    }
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
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_ && immediateBusy_ == 0; });
}

void HttpClient::Perform(Job job, HttpTransport& transport, const HttpTimeouts& timeouts) {
    HttpResponse response = transport.Perform(job.request, timeouts);
    response.tag = job.request.tag;
    response.userText = job.request.userText;
    if (job.onComplete) {
        PostToMainThread([callback = std::move(job.onComplete), response = std::move(response)]() {
            callback(response);
        });
    }
}

void HttpClient::EndTransferLocked(const std::shared_ptr<HttpTransport>& transport) {
    auto it = std::find(active_.begin(), active_.end(), transport);
    if (it != active_.end()) {
        active_.erase(it);
    }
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
            active_.push_back(transport);
            timeouts = timeouts_;
        }

        Perform(std::move(job), *transport, timeouts);

        {
            std::lock_guard lock(mutex_);
            busy_ = false;
            EndTransferLocked(transport);
        }
        idle_.notify_all();
    }
}

}  // namespace engine
