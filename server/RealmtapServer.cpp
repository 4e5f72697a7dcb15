#include "RealmtapServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/GamePages.h"
#include "platform/PlatformEndpoint.h"

namespace realmtap_server {

std::int64_t SystemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

// The HTTP library listens with a backlog of 5 connections, fixed when it was built. When more
// clients than that connect in the same moment (a load balancer opening its pool, players
// returning at a hot-time gift) the kernel drops the rest of their SYNs and each waits a second
// to try again. Calling listen() again on the bound socket raises the backlog; the socket is
// found among the process's descriptors as the one listening on our port.
void WidenListenBacklog(int port) {
    for (int fd = 0; fd < 4096; ++fd) {
        int listening = 0;
        socklen_t size = sizeof(listening);
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) {
            continue;
        }
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            continue;
        }
        int boundPort = -1;
        if (address.ss_family == AF_INET) {
            boundPort = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        } else if (address.ss_family == AF_INET6) {
            boundPort = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        }
        if (boundPort == port) {
            ::listen(fd, SOMAXCONN);
        }
    }
}

void Send(httplib::Response& res, const PageReply& reply) {
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
}

// A storage failure answers 503 and is logged; the request changed nothing (each storage
// operation is one transaction).
template <typename Handler>
void Guarded(httplib::Response& res, Handler&& handler) {
    try {
        Send(res, handler());
    } catch (const StorageError& error) {
        std::fprintf(stderr, "storage error: %s\n", error.what());
        Send(res, Refuse(503, "storage unavailable"));
    }
}

// The body is read here rather than by httplib: for a form-encoded body httplib would also
// decode it into parameters (work thrown away, since the handlers decode strictly themselves)
// and refuse any form over 8 KB, far less than a team or a backup.
bool ReadBody(const httplib::ContentReader& reader, httplib::Response& res, std::string& body) {
    bool complete = reader([&](const char* data, std::size_t length) {
        body.append(data, length);
        return true;
    });
    if (!complete && res.status < 400) {
        res.status = 400;  // httplib has set 413 itself for a body over the limit
    }
    return complete;
}

// A request's path as the log may show it: httplib has decoded it, so a client could write a
// line break or a terminal escape into the log through "%0A" or "%1B". Control bytes are shown
// as \xNN instead, and one request stays one log line.
std::string Printable(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0f]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

RealmtapServer::RealmtapServer(const ServerConfig& config, Storage& storage)
    : context_{config, storage, SystemNowMs}, http_(std::make_unique<httplib::Server>()) {
    int threads = config.threads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http_->set_keep_alive_max_count(1000000);
    http_->set_keep_alive_timeout(5);
    // Headers and body go out in separate writes; without this each reply waits out the
    // client's delayed acknowledgement (40 ms).
    http_->set_tcp_nodelay(true);
    http_->set_payload_max_length(config.maxBodyBytes);
    Route();
}

RealmtapServer::~RealmtapServer() {
    Stop();
}

void RealmtapServer::Route() {
    http_->Post(
        R"(/game/([A-Za-z0-9_]+\.php))", [this](const httplib::Request& req, httplib::Response& res,
                                                const httplib::ContentReader& reader) {
            std::string body;
            if (ReadBody(reader, res, body)) {
                Guarded(res, [&] { return HandleGamePage(context_, req.matches[1].str(), body); });
            }
        });
    http_->Post("/platform", [this](const httplib::Request&, httplib::Response& res,
                                    const httplib::ContentReader& reader) {
        std::string body;
        if (ReadBody(reader, res, body)) {
            Guarded(res, [&] { return HandlePlatformRequest(context_, body); });
        }
    });
    // For load balancers: 200 while the database answers, 503 while it does not, so that a
    // balancer stops sending players to a process that can only refuse them.
    http_->Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        Send(res, context_.storage.Answers() ? PageReply{200, "ok\n"}
                                             : Refuse(503, "storage unavailable"));
    });
    // httplib's own refusals (no such route, a body over the limit) get a readable reason.
    httplib::Server::HandlerWithResponse errorHandler = [](const httplib::Request&,
                                                           httplib::Response& res) {
        if (!res.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        const char* reason = res.status == 404   ? "no such page"
                             : res.status == 413 ? "request body too large"
                             : res.status == 405 ? "method not allowed"
                                                 : "bad request";
        res.set_content(std::string(reason) + "\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    };
    http_->set_error_handler(errorHandler);
    http_->set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
            std::string what = "unknown";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "internal error on %s: %s\n", Printable(req.path).c_str(),
                         what.c_str());
            res.status = 500;
            res.set_content("internal error\n", "text/plain; charset=utf-8");
        });
    // Refusals are logged by path and reason only: bodies carry sealed data and saves.
    http_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        if (res.status >= 400) {
            std::fprintf(stderr, "refused %s %s: %d %s", Printable(req.method).c_str(),
                         Printable(req.path).c_str(), res.status,
                         res.body.size() < 200 ? res.body.c_str() : "\n");
        }
    });
}

bool RealmtapServer::Bind(std::string& error) {
    const ServerConfig& config = context_.config;
    if (config.listenPort == 0) {
        port_ = http_->bind_to_any_port(config.listenHost.c_str());
    } else if (http_->bind_to_port(config.listenHost.c_str(), config.listenPort)) {
        port_ = config.listenPort;
    } else {
        port_ = -1;
    }
    if (port_ <= 0) {
        error = "cannot listen on " + config.listenHost + ":" + std::to_string(config.listenPort);
        return false;
    }
    WidenListenBacklog(port_);
    return true;
}

void RealmtapServer::Run() {
    http_->listen_after_bind();
}

void RealmtapServer::Stop() {
    http_->stop();
}

std::string RealmtapServer::Url() const {
    return "http://" + context_.config.listenHost + ":" + std::to_string(port_);
}

}  // namespace realmtap_server
