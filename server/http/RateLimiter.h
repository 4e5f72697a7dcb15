#pragma once

// Per-address rate limits for the requests that guess or look up other players' data: name
// checks (which answer a supporter's player id), coupon codes, and the functions that take a
// player id alone. Each kind has its own budget per client address and minute, refilled
// evenly (a token bucket), so a player's bursts pass and a script's stream does not.
//
// IPv6 clients are counted by their /64 network, since one machine holds a whole /64. The
// table holds at most kMaxTrackedAddresses addresses per kind; when it is full, buckets that
// have refilled are dropped, and if none has, a new address goes uncounted rather than refused
// (a flood of addresses must not lock out players).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace realmtap_server {

enum class RateKind { NameCheck, Coupon, Lookup };

struct RateLimits {
    int nameChecksPerMinute = 20;
    int couponsPerMinute = 10;
    int lookupsPerMinute = 120;
};

class RateLimiter {
public:
    static constexpr std::size_t kMaxTrackedAddresses = 100000;

    explicit RateLimiter(RateLimits limits) : limits_(limits) {}

    // True when a request of `kind` from `address` is within its budget (and takes from it).
    // A limit of 0 lets every request through.
    bool Allow(RateKind kind, const std::string& address, std::int64_t nowMs);
    // The budget of `kind` per address and minute; 0 is no limit.
    int PerMinute(RateKind kind) const;

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t updatedMs = 0;
    };
    void DropRefilled(std::unordered_map<std::string, Bucket>& buckets, int perMinute,
                      std::int64_t nowMs);

    const RateLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_[3];
};

// The part of a client address its limits are counted by: an IPv4 address whole, an IPv6
// address by its first four groups (its /64 network).
std::string RateKey(const std::string& address);

}  // namespace realmtap_server
