// The yardstick of bench/server_load.sh: the server's own HTTP layer (http/HttpServer, with the
// limits and thread count read from the same config file) answering every post with a fixed
// reply and no storage, so the ratio of the two shows what the pages and the storage cost. The
// requests the server answers on the connection's thread (InlineRuleOf: the same config) are
// answered there here too, those it answers later (AnsweredLaterRuleOf) go the same way and are
// answered at once, and the others go through the handler threads the same way.
//
//   bench_minimal_server --config FILE      prints "listening on http://HOST:PORT" like the server

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>

#include "RealmtapServer.h"
#include "ServerConfig.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--config") {
        std::fprintf(stderr, "usage: bench_minimal_server --config FILE\n");
        return 2;
    }
    realmtap_server::ServerConfig config;
    std::string error;
    if (!realmtap_server::LoadServerConfig(argv[2], false, config, error)) {
        std::fprintf(stderr, "bench_minimal_server: %s\n", error.c_str());
        return 2;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // About the size of an opponent reply.
    const std::string reply = "1|Seed 1|2|250|" + std::string(400, 'x');
    realmtap_server::HttpServer http(
        realmtap_server::HttpLimitsOf(config),
        [&](const realmtap_server::HttpRequest& request) {
            if (request.method != "POST") {
                return realmtap_server::Refuse(404, "no such page");
            }
            return realmtap_server::PageReply{200, reply};
        },
        realmtap_server::InlineRuleOf(config));
    // What the server answers later (its team upload on SQLite, from the commit) is answered
    // here through the same path at once.
    if (realmtap_server::InlineRule later = realmtap_server::AnsweredLaterRuleOf(config)) {
        http.AnswerLater(
            later, [&](const realmtap_server::HttpRequest&, realmtap_server::HttpAnswer answer) {
                answer(realmtap_server::PageReply{200, reply});
            });
    }
    if (!http.Bind(config.listenHost, config.listenPort, error)) {
        std::fprintf(stderr, "bench_minimal_server: %s\n", error.c_str());
        return 1;
    }
    std::thread watcher([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        http.Stop();
    });
    std::printf("listening on http://%s:%d\n", config.listenHost.c_str(), http.port());
    std::fflush(stdout);
    http.Run();
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    return 0;
}
