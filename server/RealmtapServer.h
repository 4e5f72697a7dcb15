#pragma once

// The HTTP side of the reference server: the game pages under /game/ and the platform service
// at /platform, on one address, over cpp-httplib's thread pool (one thread per open connection,
// so keep-alive clients never queue behind each other).

#include <memory>
#include <string>

#include "ServerContext.h"

namespace httplib {
class Server;
}

namespace realmtap_server {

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
    void Route();

    ServerContext context_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
};

}  // namespace realmtap_server
