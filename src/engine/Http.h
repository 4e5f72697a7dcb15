#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

enum class HttpMethod { Get, Post, Put, Delete };

struct HttpRequest {
    std::string url;
    HttpMethod method = HttpMethod::Get;
    std::string body;                  // sent as is; a POST body gets the form-encoded type
    std::vector<std::string> headers;  // extra header lines, "Name: value"
    std::string tag;                   // handed back unchanged in the response
    std::string userText;              // any copy the caller wants back (a function name, ...)
};

struct HttpResponse {
    long status = 0;    // the HTTP status; 0 when no reply arrived
    std::string body;   // the reply body (may hold zero bytes)
    std::string error;  // why no reply arrived (refused, timed out, ...); empty when one did
    std::string tag;
    std::string userText;

    // An HTTP reply arrived, whatever its status.
    bool Answered() const { return error.empty() && status != 0; }
};

using HttpCallback = std::function<void(const HttpResponse&)>;

// How long a request may take before it fails with an error: to connect, and in all. Every
// request ends (answered or failed), so nothing waiting on a reply waits for ever.
struct HttpTimeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds total{30'000};
};

// Performs one request, blocking, on the client's worker thread. A transport never throws: a
// failure is a response with an error text.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse Perform(const HttpRequest& request, const HttpTimeouts& timeouts) = 0;
    // The client is shutting down: end the transfer in progress, and refuse any later one, as soon
    // as possible (from any thread). A transport that cannot stop early keeps this empty.
    virtual void Cancel() {}
};

// The error text of a request ended because its client shut down.
extern const char* const kHttpCancelled;

// The real network, through libcurl (http and https only, no redirects followed).
std::shared_ptr<HttpTransport> MakeCurlHttpTransport();

// Sends queued requests one after another on a single worker thread, and immediate requests each
// on a thread of its own, and delivers every completion on the main thread: the callback is posted
// with PostToMainThread and so runs inside a Director tick (or a test's DrainMainThreadQueue),
// never on a worker. Requests are never answered synchronously.
class HttpClient {
public:
    // The client the game uses: libcurl, default time-outs. Made on first use, never freed.
    static HttpClient& getInstance();

    explicit HttpClient(std::shared_ptr<HttpTransport> transport = nullptr);
    // Cancels the request being performed and waits for it to end; it and every queued request
    // still get their completion, once, with the error kHttpCancelled (on the main thread, as
    // always). The game's own client shuts down the same way when the process exits, so that no
    // transfer runs while the libraries tear down.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queued: performed after every queued request sent before it.
    void Send(HttpRequest request, HttpCallback onComplete);
    // Immediate: performed at once on its own thread, so a slow queued request does not hold it.
    void SendImmediate(HttpRequest request, HttpCallback onComplete);

    // Applies to requests that start after the call.
    void SetTimeouts(const HttpTimeouts& timeouts);
    HttpTimeouts GetTimeouts() const;

    // Replaces the transport for requests that start after the call; nullptr means libcurl.
    void SetTransport(std::shared_ptr<HttpTransport> transport);

    // Blocks until every request sent so far has been performed and its completion posted to the
    // main thread (the callbacks still wait for the main thread). For tests and tools.
    void WaitIdle();

private:
    struct Job {
        HttpRequest request;
        HttpCallback onComplete;
    };
    struct Immediate {
        std::thread thread;
        bool done = false;
    };
    void Run();
    void Shutdown();
    static void Perform(Job job, HttpTransport& transport, const HttpTimeouts& timeouts);
    void EndTransferLocked(const std::shared_ptr<HttpTransport>& transport);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    HttpTimeouts timeouts_;
    std::shared_ptr<HttpTransport> transport_;
    std::vector<std::shared_ptr<HttpTransport>> active_;  // one entry per transfer in progress
    std::list<Immediate> immediate_;                      // threads of immediate requests
    int immediateBusy_ = 0;
    std::thread worker_;
};

}  // namespace engine
