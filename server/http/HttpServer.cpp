#include "http/HttpServer.h"

#include "http/FormFields.h"

#include <utility>  // Asio 1.74 uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http/RefusalLog.h"
#include "http/WorkerPool.h"

namespace realmtap_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// One io_context per connection thread, each run by its thread alone, and every connection stays
// on the context it was given at accept: a connection's reads, parsing and writes happen on one
// thread with no hand-over between threads (a shared io_context run by many threads passed each
// completion to another thread and served a third as many requests). Those threads are few, about
// one per core, so that each wakes up to many ready sockets at once instead of many threads each
// waking for one. The handler runs on a handler thread (WorkerPool), and its reply is posted back
// to the connection's own context: so a handler that blocks on the storage holds back no other
// connection, and the connection threads never block.
//
// Declaration order matters: the contexts go before the acceptor and the handler threads, and
// after what sessions touch while they are destroyed (the address counts), because destroying a
// context destroys the sessions its pending handlers still own, and so does dropping a queued
// job.
class HttpServer::State {
public:
    State(HttpLimits limitsIn, HttpHandler handlerIn, InlineRule runsInlineIn)
        : limits(limitsIn),
          handler(std::move(handlerIn)),
          runsInline(std::move(runsInlineIn)),
          workers(limits.threads, limits.queueLength) {
        for (int i = 0; i < ConnectionThreads(limits.ioThreads); ++i) {
            contexts.push_back(std::make_unique<asio::io_context>(1));
            keepRunning.emplace_back(asio::make_work_guard(*contexts.back()));
        }
        acceptor.emplace(*contexts.front());
    }

    // The context of the next accepted connection, in turn.
    asio::io_context& NextContext() { return *contexts[nextContext++ % contexts.size()]; }

    // A new connection from `peer`, when neither cap is reached.
    bool Admit(const std::string& peer) {
        std::lock_guard lock(mutex);
        int& fromPeer = perAddress[peer];
        if (connections >= limits.maxConnections || fromPeer >= limits.maxConnectionsPerAddress) {
            if (fromPeer == 0) {
                perAddress.erase(peer);
            }
            return false;
        }
        ++fromPeer;
        ++connections;
        return true;
    }
    void Leave(const std::string& peer) {
        std::lock_guard lock(mutex);
        auto it = perAddress.find(peer);
        if (it != perAddress.end() && --it->second == 0) {
            perAddress.erase(it);
        }
        --connections;
    }

    // Takes `bytes` from the buffer budget; false (and nothing taken) when they do not fit.
    bool Reserve(std::size_t bytes) {
        std::size_t used = budgetUsed.load();
        do {
            if (used + bytes > limits.bufferBudgetBytes) {
                return false;
            }
        } while (!budgetUsed.compare_exchange_weak(used, used + bytes));
        return true;
    }
    void Release(std::size_t bytes) { budgetUsed -= bytes; }

    void Accept();

    // A request answered later is counted from its start until its answer is posted, so that
    // Run does not return (and the contexts are not destroyed) while an answer may still come.
    void LaterStarted() {
        std::lock_guard lock(laterMutex);
        ++laterOpen;
    }
    void LaterAnswered() {
        std::lock_guard lock(laterMutex);
        if (--laterOpen == 0) {
            laterDone.notify_all();
        }
    }
    void WaitForLaterAnswers() {
        std::unique_lock lock(laterMutex);
        laterDone.wait(lock, [&] { return laterOpen == 0; });
    }

    const HttpLimits limits;
    const HttpHandler handler;
    const InlineRule runsInline;
    InlineRule answersLater;
    LaterHandler startLater;
    std::mutex laterMutex;
    std::condition_variable laterDone;
    int laterOpen = 0;
    std::mutex mutex;
    std::unordered_map<std::string, int> perAddress;
    int connections = 0;
    std::atomic<std::size_t> budgetUsed{0};
    int port = 0;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::size_t nextContext = 0;  // the acceptor's thread alone
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    WorkerPool workers;

private:
    // The connection threads asked for, or one per core this process may run on (a process
    // pinned to two cores gets two), at most 8: beyond that the handlers, not the sockets, are
    // the work.
    static int ConnectionThreads(int asked) {
        if (asked > 0) {
            return asked;
        }
        cpu_set_t cores;
        CPU_ZERO(&cores);
        const int usable = sched_getaffinity(0, sizeof(cores), &cores) == 0
                               ? CPU_COUNT(&cores)
                               : static_cast<int>(std::thread::hardware_concurrency());
        return std::clamp(usable, 1, 8);
    }
};

namespace {

// The path of a request target: the query cut off, percent escapes decoded ('+' stays itself in
// a path). A malformed escape stays as it was written.
std::string DecodedPath(std::string_view target) {
    target = target.substr(0, target.find('?'));
    std::string path;
    path.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        int high = -1, low = -1;
        if (target[i] == '%' && i + 2 < target.size()) {
            high = HexValue(target[i + 1]);
            low = HexValue(target[i + 2]);
        }
        if (high >= 0 && low >= 0) {
            path.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            path.push_back(target[i]);
        }
    }
    return path;
}

// One connection, from accept to close. Every step is an asynchronous operation under a
// deadline; the session lives as long as one of its operations is pending.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer::State& state, tcp::socket socket, std::string peer)
        : state_(state),
          stream_(std::move(socket)),
          buffer_(std::max<std::size_t>(16 * 1024, 2 * state.limits.maxHeaderBytes)),
          peer_(std::move(peer)) {}

    ~Session() {
        state_.Release(reserved_);
        state_.Leave(peer_);
    }

    void Start() { WaitForRequest(); }

private:
    using Seconds = std::chrono::seconds;
    const HttpLimits& limits() const { return state_.limits; }

    // Idle phase: the first byte of the next request (bytes already buffered skip it).
    void WaitForRequest() {
        if (buffer_.size() > 0) {
            ReadHeader();
            return;
        }
        stream_.expires_after(Seconds(limits().idleSeconds));
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (ec) {
                                        return;  // closed, reset or idle too long: the session ends
                                    }
                                    self->buffer_.commit(n);
                                    self->ReadHeader();
                                });
    }

    void ReadHeader() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits().maxHeaderBytes));
        parser_->body_limit(limits().maxBodyBytes);
        stream_.expires_after(Seconds(limits().headerSeconds));
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            Refuse(431, "request header too large (at most " +
                            std::to_string(limits().maxHeaderBytes) + " bytes)");
            return;
        }
        // The parser compares a Content-Length with the body limit as soon as it reads it.
        if (ec == http::error::body_limit) {
            Refuse(413, BodyTooLarge());
            return;
        }
        if (ec == beast::error::timeout) {
            Refuse(408, "request header not complete in time");
            return;
        }
        if (ec) {
            if (ec != http::error::end_of_stream && ec != asio::error::eof &&
                ec != asio::error::connection_reset && ec != asio::error::operation_aborted) {
                Refuse(400, "malformed request");
            }
            return;
        }
        const auto& head = parser_->get();
        if (std::distance(head.begin(), head.end()) > limits().maxHeaders) {
            Refuse(431,
                   "too many header fields (at most " + std::to_string(limits().maxHeaders) + ")");
            return;
        }
        boost::optional<std::uint64_t> length = parser_->content_length();
        if (length && *length > limits().maxBodyBytes) {
            Refuse(413, BodyTooLarge());
            return;
        }
        std::size_t body = length               ? static_cast<std::size_t>(*length)
                           : parser_->chunked() ? limits().maxBodyBytes
                                                : 0;
        if (!Hold(body)) {
            Refuse(503, "server busy");
            return;
        }
        if (beast::iequals(head[http::field::expect], "100-continue") && !parser_->is_done()) {
            auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                         head.version());
            stream_.expires_after(Seconds(limits().writeSeconds));
            http::async_write(stream_, *go,
                              [self = shared_from_this(), go](beast::error_code ec, std::size_t) {
                                  if (!ec) {
                                      self->ReadBody();
                                  }
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        if (parser_->is_done()) {
            Serve();
            return;
        }
        stream_.expires_after(Seconds(limits().bodySeconds));
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec == http::error::body_limit) {
                    self->Refuse(413, self->BodyTooLarge());
                } else if (ec == beast::error::timeout) {
                    self->Refuse(408, "request body not complete in time");
                } else if (ec == http::error::bad_chunk || ec == http::error::bad_chunk_extension) {
                    self->Refuse(400, "malformed chunked body");
                } else if (!ec) {
                    self->Serve();
                }
            });
    }

    // The request goes to a handler thread, and its reply comes back to this connection's
    // thread; or, named by the inline rule, it is handled here and now.
    void Serve() {
        http::request<http::string_body> message = parser_->release();
        parser_.reset();
        HttpRequest request;
        request.method = std::string(message.method_string());
        request.path =
            DecodedPath(std::string_view(message.target().data(), message.target().size()));
        request.body = std::move(message.body());
        request.peer = ClientAddress(message);
        const unsigned version = message.version();
        const bool keepAlive = message.keep_alive();
        if (state_.runsInline && state_.runsInline(request)) {
            Answer(Handle(request), version, keepAlive);
            return;
        }
        if (state_.answersLater && state_.answersLater(request)) {
            StartLater(request, version, keepAlive);
            return;
        }
        const bool queued = state_.workers.TryPost(
            [self = shared_from_this(), request = std::move(request), version, keepAlive] {
                PageReply reply = self->Handle(request);
                asio::post(self->stream_.get_executor(),
                           [self, reply = std::move(reply), version, keepAlive] {
                               self->Answer(reply, version, keepAlive);
                           });
            });
        if (!queued) {
            // The request was read whole, so the connection can go on after the refusal.
            LogRefusal("refused " + peer_ + ": 503 every handler thread busy and " +
                       std::to_string(limits().queueLength) + " requests waiting");
            Answer(PageReply{503, "server busy\n"}, version, keepAlive);
        }
    }

    // A request's answer to come: sent once, from any thread, to the connection's thread. One
    // dropped unsent (a handler that lost it) still answers, 500, so that the connection is not
    // left waiting. It is counted until it is gone, with its hold on the session: Run returns
    // only after, since the session's end touches the server's state.
    class Later {
    public:
        Later(std::shared_ptr<Session> session, unsigned version, bool keepAlive)
            : session_(std::move(session)), version_(version), keepAlive_(keepAlive) {
            session_->state_.LaterStarted();
        }
        Later(const Later&) = delete;
        Later& operator=(const Later&) = delete;
        ~Later() {
            Send(PageReply{500, "internal error\n"});
            HttpServer::State& state = session_->state_;
            session_.reset();
            state.LaterAnswered();
        }

        void Send(PageReply reply) {
            if (sent_.exchange(true)) {
                return;
            }
            try {
                asio::post(session_->stream_.get_executor(),
                           [self = session_, reply = std::move(reply), version = version_,
                            keepAlive = keepAlive_] { self->Answer(reply, version, keepAlive); });
            } catch (const std::exception&) {
                // Not even the memory to post the reply: this connection gets none.
            }
        }

    private:
        std::shared_ptr<Session> session_;
        const unsigned version_;
        const bool keepAlive_;
        std::atomic<bool> sent_{false};
    };

    void StartLater(const HttpRequest& request, unsigned version, bool keepAlive) {
        auto later = std::make_shared<Later>(shared_from_this(), version, keepAlive);
        try {
            state_.startLater(request, [later](PageReply reply) { later->Send(std::move(reply)); });
        } catch (const std::exception& error) {
            LogRefusal("internal error on " + PrintableText(request.path) + ": " + error.what());
            later->Send(PageReply{500, "internal error\n"});
        }
    }

    // On a handler thread (or inline): touches nothing of the connection.
    PageReply Handle(const HttpRequest& request) const {
        try {
            return state_.handler(request);
        } catch (const std::exception& error) {
            LogRefusal("internal error on " + PrintableText(request.path) + ": " + error.what());
            return PageReply{500, "internal error\n"};
        }
    }

    // Back on the connection's thread.
    void Answer(PageReply reply, unsigned version, bool keepAlive) {
        // The body's bytes go back to the budget and the reply's are taken from it.
        state_.Release(reserved_);
        reserved_ = 0;
        if (!Hold(reply.body.size())) {
            reply = PageReply{503, "server busy\n"};
        }
        Reply(reply, version, keepAlive);
    }

    void Refuse(int status, const std::string& reason) {
        LogRefusal("refused " + peer_ + ": " + std::to_string(status) + " " + reason);
        parser_.reset();
        Reply(PageReply{status, reason + "\n"}, 11, false);
    }

    void Reply(const PageReply& reply, unsigned version, bool keepAlive) {
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(reply.status), version);
        response->set(http::field::content_type, reply.contentType);
        response->body() = reply.body;
        response->keep_alive(keepAlive);
        response->prepare_payload();
        stream_.expires_after(Seconds(limits().writeSeconds));
        http::async_write(
            stream_, *response,
            [self = shared_from_this(), response, keepAlive](beast::error_code ec, std::size_t) {
                self->state_.Release(self->reserved_);
                self->reserved_ = 0;
                if (ec) {
                    return;
                }
                if (keepAlive) {
                    self->WaitForRequest();
                } else {
                    self->Linger();
                }
            });
    }

    // A refused client may still be sending its request; closing now would reset the
    // connection and could destroy the reply before the client read it. So the sending side is
    // shut and what still arrives is read and dropped, for at most 2 s and 64 KiB.
    void Linger() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(Seconds(2));
        Drain(64 * 1024);
    }
    void Drain(std::size_t left) {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this(), left](
                                                           beast::error_code ec, std::size_t n) {
            if (!ec && n < left) {
                self->Drain(left - n);
            }
        });
    }

    // The peer, or behind a trusted proxy the address it forwarded for: the last one of the
    // header, the one the proxy itself added (those before it are whatever the client wrote).
    std::string ClientAddress(const http::request<http::string_body>& message) const {
        const auto& trusted = limits().trustedProxies;
        if (std::find(trusted.begin(), trusted.end(), peer_) == trusted.end()) {
            return peer_;
        }
        auto forwarded = message.find("X-Forwarded-For");
        if (forwarded == message.end()) {
            return peer_;
        }
        std::string_view list(forwarded->value().data(), forwarded->value().size());
        std::string_view last =
            list.substr(list.rfind(',') == std::string_view::npos ? 0 : list.rfind(',') + 1);
        while (!last.empty() && last.front() == ' ') {
            last.remove_prefix(1);
        }
        while (!last.empty() && last.back() == ' ') {
            last.remove_suffix(1);
        }
        beast::error_code ec;
        asio::ip::make_address(std::string(last), ec);
        return ec ? peer_ : std::string(last);
    }

    bool Hold(std::size_t bytes) {
        if (!state_.Reserve(bytes)) {
            return false;
        }
        reserved_ += bytes;
        return true;
    }

    std::string BodyTooLarge() const {
        return "request body too large (at most " + std::to_string(limits().maxBodyBytes) +
               " bytes)";
    }

    HttpServer::State& state_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string peer_;
    std::size_t reserved_ = 0;
};

}  // namespace

void HttpServer::State::Accept() {
    acceptor->async_accept(NextContext(), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) {
            return;
        }
        if (ec) {
            // Out of descriptors or memory for a moment: try again shortly rather than spin.
            acceptRetry.emplace(*contexts.front(), std::chrono::milliseconds(50));
            acceptRetry->async_wait([this](beast::error_code) { Accept(); });
            return;
        }
        beast::error_code peerError;
        tcp::endpoint remote = socket.remote_endpoint(peerError);
        std::string peer = peerError ? std::string("?") : remote.address().to_string();
        if (Admit(peer)) {
            socket.set_option(tcp::no_delay(true), peerError);
            std::make_shared<Session>(*this, std::move(socket), peer)->Start();
        } else {
            LogRefusal("refused " + peer + ": too many connections");
        }
        Accept();
    });
}

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler, InlineRule runsInline)
    : state_(std::make_unique<State>(limits, std::move(handler), std::move(runsInline))) {}

HttpServer::~HttpServer() {
    Stop();
}

bool HttpServer::Bind(const std::string& host, int port, std::string& error) {
    beast::error_code ec;
    tcp::resolver resolver(*state_->contexts.front());
    auto found = resolver.resolve(host, std::to_string(port),
                                  tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " +
                (ec ? ec.message() : std::string("no such address"));
        return false;
    }
    tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor& acceptor = *state_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        acceptor.bind(endpoint, ec);
    }
    // The kernel's largest backlog: a burst of connections (a load balancer opening its pool,
    // players returning at a hot-time gift) waits in the queue instead of retrying SYNs.
    if (!ec) {
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
        beast::error_code ignored;
        acceptor.close(ignored);
        return false;
    }
    state_->port = acceptor.local_endpoint().port();
    return true;
}

void HttpServer::Run() {
    state_->workers.Start();
    state_->Accept();
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < state_->contexts.size(); ++i) {
        threads.emplace_back([this, i] { state_->contexts[i]->run(); });
    }
    state_->contexts.front()->run();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Replies of handlers still running, and answers still to come, are posted to stopped
    // contexts and dropped with them.
    state_->workers.Stop();
    state_->WaitForLaterAnswers();
}

void HttpServer::AnswerLater(InlineRule which, LaterHandler start) {
    state_->answersLater = std::move(which);
    state_->startLater = std::move(start);
}

void HttpServer::Stop() {
    for (auto& context : state_->contexts) {
        context->stop();
    }
}

int HttpServer::port() const {
    return state_->port;
}

}  // namespace realmtap_server
