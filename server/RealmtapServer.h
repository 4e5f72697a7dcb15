#pragma once

// The HTTP side of the reference server: the game pages under /game/ and the platform service
// at /platform, on one address, over the event-driven HttpServer (slow, idle and flooding
// clients are bounded there; see http/HttpServer.h).

#include <memory>
#include <string>

#include "ServerContext.h"
#include "http/HttpServer.h"

namespace realmtap_server {

// The HTTP layer's limits and thread count as the config sets them.
HttpLimits HttpLimitsOf(const ServerConfig& config);

// The requests answered on their connection's own thread (see HttpServer.h): the opponent
// search on the embedded database, two short index reads of a local file in WAL mode, where a
// reader never waits for the writer or a sync. On PostgreSQL every read crosses a network and
// waits, so there every request goes to a handler thread.
InlineRule InlineRuleOf(const ServerConfig& config);

// The requests answered later (see HttpServer::AnswerLater): on the embedded database the team
// upload, read and checked on its connection's thread and answered by the storage's commit
// thread once the group commit holding it is durable (Storage::SaveTeamThen), so that no thread
// sleeps on a commit. Elsewhere none.
InlineRule AnsweredLaterRuleOf(const ServerConfig& config);

class RealmtapServer {
public:
    RealmtapServer(const ServerConfig& config, Storage& storage);
    ~RealmtapServer();
    RealmtapServer(const RealmtapServer&) = delete;
    RealmtapServer& operator=(const RealmtapServer&) = delete;

    // Binds the listen address; false with the reason when it cannot.
    bool Bind(std::string& error);
    // Serves until Stop; call after Bind.
    void Run();
    // From any thread (a signal watcher, a test).
    void Stop();

    int port() const { return port_; }
    std::string Url() const;

private:
    PageReply Route(const HttpRequest& request);
    void StartTeamUpload(const HttpRequest& request, HttpAnswer answer);

    RateLimiter rateLimiter_;
    std::unique_ptr<OpponentCache> opponentCache_;
    ServerContext context_;
    std::unique_ptr<HttpServer> http_;
    int port_ = 0;
};

}  // namespace realmtap_server
