#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ServerConfig.h"
#include "game/OpponentCache.h"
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
    OpponentCache* opponents = nullptr;   // none: every opponent search reads the storage
};

// True when a request of `kind` from `peer` may go on: within its rate limit, or no limits set.
// This process's own budget is asked first, so a flood from one address is turned away here
// and reaches the database at most at the limit's pace; the storage's shared budget then holds
// the limit across every process serving the same database.
inline bool WithinRate(ServerContext& context, RateKind kind, const std::string& peer) {
    if (context.rateLimiter == nullptr) {
        return true;
    }
    const int perMinute = context.rateLimiter->PerMinute(kind);
    if (perMinute <= 0) {
        return true;
    }
    if (!context.rateLimiter->Allow(kind, peer, context.nowMs())) {
        return false;
    }
    const char* kindName = kind == RateKind::NameCheck ? "name_check"
                           : kind == RateKind::Coupon  ? "coupon"
                                                       : "lookup";
    return context.storage.TakeSharedRateToken(std::string(kindName) + " " + RateKey(peer),
                                               perMinute);
}

// The system clock in milliseconds since the epoch.
std::int64_t SystemNowMs();

}  // namespace realmtap_server
