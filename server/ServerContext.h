#pragma once

#include <cstdint>
#include <functional>

#include "ServerConfig.h"
#include "http/RateLimiter.h"
#include "storage/Storage.h"

namespace realmtap_server {

// What every request handler works with: the settings, the storage and the clock. Handlers keep
// no state of their own between requests; everything lasting is in the storage.
struct ServerContext {
    const ServerConfig& config;
    Storage& storage;
    std::function<std::int64_t()> nowMs;  // milliseconds since the epoch
    RateLimiter* rateLimiter = nullptr;   // none: no request is limited
};

// True when a request of `kind` from `peer` may go on: within its rate limit, or no limits set.
inline bool WithinRate(ServerContext& context, RateKind kind, const std::string& peer) {
    return context.rateLimiter == nullptr ||
           context.rateLimiter->Allow(kind, peer, context.nowMs());
}

// The system clock in milliseconds since the epoch.
std::int64_t SystemNowMs();

}  // namespace realmtap_server
