#include "RealmtapServer.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/GamePages.h"
#include "http/RefusalLog.h"
#include "platform/PlatformEndpoint.h"

namespace realmtap_server {

std::int64_t SystemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

// A storage failure answers 503 and is logged; the request changed nothing (each storage
// operation is one transaction).
template <typename Handler>
PageReply Guarded(Handler&& handler) {
    try {
        return handler();
    } catch (const StorageError& error) {
        std::fprintf(stderr, "storage error: %s\n", error.what());
        return Refuse(503, "storage unavailable");
    }
}

// The page of a game path, "/game/NAME.php" with NAME of letters, digits and '_'; empty for
// any other path.
std::string GamePageName(std::string_view path) {
    constexpr std::string_view prefix = "/game/", suffix = ".php";
    if (path.size() <= prefix.size() + suffix.size() || path.substr(0, prefix.size()) != prefix ||
        path.substr(path.size() - suffix.size()) != suffix) {
        return {};
    }
    std::string_view name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return {};
        }
    }
    return std::string(path.substr(prefix.size()));
}

// Refusals are logged by path and reason only: bodies carry sealed data and saves.
PageReply Logged(const HttpRequest& request, PageReply reply) {
    if (reply.status >= 400) {
        LogRefusal("refused " + request.method + " " + request.path + ": " +
                   std::to_string(reply.status) + " " +
                   (reply.body.size() < 200 ? reply.body.substr(0, reply.body.find('\n')) : ""));
    }
    return reply;
}

// The reply to a write that failed in the background, as a handler's failure is answered.
PageReply FailedWrite(const std::exception_ptr& error) {
    try {
        return Guarded([&]() -> PageReply { std::rethrow_exception(error); });
    } catch (const std::exception& other) {
        LogRefusal(std::string("internal error on a team upload: ") + other.what());
        return PageReply{500, "internal error\n"};
    }
}

}  // namespace

HttpLimits HttpLimitsOf(const ServerConfig& config) {
    HttpLimits limits;
    limits.threads = config.threads;
    limits.ioThreads = config.ioThreads;
    limits.queueLength = config.queueLength;
    limits.maxHeaderBytes = config.maxHeaderBytes;
    limits.maxHeaders = config.maxHeaders;
    limits.maxBodyBytes = config.maxBodyBytes;
    limits.idleSeconds = config.idleSeconds;
    limits.headerSeconds = config.headerSeconds;
    limits.bodySeconds = config.bodySeconds;
    limits.writeSeconds = config.writeSeconds;
    limits.maxConnectionsPerAddress =
        config.connectionsPerAddress > 0 ? config.connectionsPerAddress : INT32_MAX;
    limits.maxConnections = config.maxConnections;
    limits.bufferBudgetBytes = config.bufferBudgetBytes;
    limits.trustedProxies = config.trustedProxies;
    return limits;
}

InlineRule InlineRuleOf(const ServerConfig& config) {
    if (config.storage != "sqlite") {
        return {};
    }
    return [](const HttpRequest& request) {
        return request.method == "POST" &&
               (request.path == "/game/GetEnemy.php" || request.path == "/game/GetEnemyFriend.php");
    };
}

InlineRule AnsweredLaterRuleOf(const ServerConfig& config) {
    if (config.storage != "sqlite") {
        return {};
    }
    return [](const HttpRequest& request) {
        return request.method == "POST" && request.path == "/game/InsertData.php";
    };
}

RealmtapServer::RealmtapServer(const ServerConfig& config, Storage& storage)
    : rateLimiter_(config.rateLimits),
      opponentCache_(config.opponentCacheMs > 0
                         ? std::make_unique<OpponentCache>(config.opponentCacheMs)
                         : nullptr),
      context_{config, storage, SystemNowMs, &rateLimiter_, opponentCache_.get()},
      http_(std::make_unique<HttpServer>(
          HttpLimitsOf(config), [this](const HttpRequest& request) { return Route(request); },
          InlineRuleOf(config))) {
    if (InlineRule later = AnsweredLaterRuleOf(config)) {
        http_->AnswerLater(later, [this](const HttpRequest& request, HttpAnswer answer) {
            StartTeamUpload(request, std::move(answer));
        });
    }
}

// On the connection's thread: the upload is read and checked here, and answered by the
// storage's commit thread once its group commit is durable. No thread sleeps on that commit.
void RealmtapServer::StartTeamUpload(const HttpRequest& request, HttpAnswer answer) {
    std::variant<Team, PageReply> read = ReadTeamUpload(context_, request.body);
    if (PageReply* refusal = std::get_if<PageReply>(&read)) {
        answer(Logged(request, std::move(*refusal)));
        return;
    }
    context_.storage.SaveTeamThen(
        std::move(std::get<Team>(read)),
        [answer = std::move(answer), request = HttpRequest{request.method, request.path, {}, {}}](
            std::exception_ptr error, bool saved) {
            answer(Logged(request, error ? FailedWrite(error) : TeamUploadReply(saved)));
        });
}

RealmtapServer::~RealmtapServer() {
    Stop();
}

PageReply RealmtapServer::Route(const HttpRequest& request) {
    PageReply reply;
    const std::string page = GamePageName(request.path);
    const bool isGamePage = !page.empty();
    // For load balancers: 200 while the database answers, 503 while it does not, so that a
    // balancer stops sending players to a process that can only refuse them.
    if (request.method == "GET" && request.path == "/health") {
        return context_.storage.Answers() ? PageReply{200, "ok\n"}
                                          : Refuse(503, "storage unavailable");
    }
    // Only posts are served; anything else is "no such page", as the game has always seen it.
    if (request.method != "POST" || (!isGamePage && request.path != "/platform")) {
        reply = Refuse(404, "no such page");
    } else if (isGamePage) {
        reply = Guarded([&] { return HandleGamePage(context_, page, request.body, request.peer); });
    } else {
        reply =
            Guarded([&] { return HandlePlatformRequest(context_, request.body, request.peer); });
    }
    return Logged(request, std::move(reply));
}

bool RealmtapServer::Bind(std::string& error) {
    const ServerConfig& config = context_.config;
    if (!http_->Bind(config.listenHost, config.listenPort, error)) {
        port_ = -1;
        return false;
    }
    port_ = http_->port();
    return true;
}

void RealmtapServer::Run() {
    http_->Run();
}

void RealmtapServer::Stop() {
    http_->Stop();
}

std::string RealmtapServer::Url() const {
    return "http://" + context_.config.listenHost + ":" + std::to_string(port_);
}

}  // namespace realmtap_server
