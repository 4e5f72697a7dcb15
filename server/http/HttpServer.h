#pragma once

// The server's HTTP/1.1 layer: event-driven (Boost.Beast on Asio), so an open connection costs a
// socket and a small buffer, not a thread. Slow, idle and flooding clients are bounded here,
// before any page sees a request:
//
//   - a connection waits at most `idleSeconds` for the first byte of a request (a new connection
//     and a kept-alive one alike), then has `headerSeconds` for the request line and headers
//     together and `bodySeconds` for the body; a reply must be taken within `writeSeconds`.
//     Each deadline is for the whole phase, so a client trickling a byte at a time gains nothing;
//   - the request line and headers together are at most `maxHeaderBytes` (431), at most
//     `maxHeaders` header fields (431), and the body at most `maxBodyBytes` while it streams,
//     chunked or not (413);
//   - at most `maxConnectionsPerAddress` connections of one peer address and `maxConnections`
//     in all; a connection over either is closed at once;
//   - bodies and replies held in memory take their bytes from one budget of `bufferBudgetBytes`;
//     a request whose body would pass it is answered 503 and its connection closed.
//
// So the memory of the layer stays below
//   maxConnections × (maxHeaderBytes + a few KiB of socket state) + bufferBudgetBytes.
//
// Connections are read and written by `ioThreads` threads, which never wait for anything but
// their sockets; handlers run on `threads` other threads (WorkerPool) and may block (storage
// calls do): a blocked handler holds only its own thread and its own connection, while every
// other connection goes on being read, parsed and answered. At most `queueLength` requests wait
// for a handler thread; one more is answered 503 at once.
//
// A request that the server's `InlineRule` names (a read that is answered from memory or a local
// file in microseconds and never waits for a lock, a sync or a network) is handled on its
// connection's thread instead: handing it over would cost two thread wake-ups, more than the
// work itself. Every deadline and limit above applies to it the same, since it is read whole
// before it is handled.
//
// A request that the rule given to AnswerLater names is started on its connection's thread too,
// by a handler that must not block either, and answered later from any thread through its
// `HttpAnswer`: one whose work waits on something else (a write waiting for its commit) holds
// no thread while it waits. The reply goes back to the connection's thread as a handler
// thread's does, and the limits and deadlines are the same.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http/PageReply.h"

namespace realmtap_server {

struct HttpLimits {
    int threads = 32;   // handler threads
    int ioThreads = 0;  // connection threads; 0: one per core this process may run on (at most 8)
    std::size_t queueLength = 1024;  // requests waiting for a handler thread
    std::size_t maxHeaderBytes = 8 * 1024;
    int maxHeaders = 64;
    std::size_t maxBodyBytes = 2 * 1024 * 1024;
    int idleSeconds = 5;
    int headerSeconds = 10;
    int bodySeconds = 30;
    int writeSeconds = 30;
    int maxConnectionsPerAddress = 64;
    int maxConnections = 10000;
    std::size_t bufferBudgetBytes = 256 * 1024 * 1024;
    // Peers (a load balancer, a reverse proxy) whose X-Forwarded-For is believed: a request
    // from one of them is taken to come from the last address that header names.
    std::vector<std::string> trustedProxies;
};

struct HttpRequest {
    std::string method;
    std::string path;  // the target without its query, percent escapes decoded
    std::string body;
    std::string peer;  // the client's address, without the port (see trustedProxies)
};

using HttpHandler = std::function<PageReply(const HttpRequest&)>;
// True for a request whose handler never blocks long (see above); none: every request is handed
// to a handler thread.
using InlineRule = std::function<bool(const HttpRequest&)>;

// Called exactly once with the reply of a request answered later, from any thread; calls after
// the first are ignored.
using HttpAnswer = std::function<void(PageReply)>;
using LaterHandler = std::function<void(const HttpRequest&, HttpAnswer)>;

class HttpServer {
public:
    HttpServer(HttpLimits limits, HttpHandler handler, InlineRule runsInline = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Before Run: the requests `which` names are started by `start` and answered later.
    void AnswerLater(InlineRule which, LaterHandler start);

    // Binds and listens (port 0: any free port); false with the reason when it cannot.
    bool Bind(const std::string& host, int port, std::string& error);
    // Serves on the calling thread, `ioThreads - 1` more and the handler threads until Stop.
    void Run();
    // From any thread (a signal watcher, a test).
    void Stop();

    int port() const;

    class State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace realmtap_server
