/*
 * Counts requests in token buckets, one table per kind, keyed by the client's address or network.
 * No timer refills them: Allow works out the refill from the time since the bucket's last use,
 * then takes one token or refuses. The caller supplies the clock, and one mutex guards all the
 * tables.
 */
#include "http/RateLimiter.h"

#include <arpa/inet.h>

#include <algorithm>

namespace realmtap_server {

std::string RateKey(const std::string& address) {
    in6_addr v6{};
    // Text that is not a valid IPv6 address is used as the key unchanged.
    if (address.find(':') == std::string::npos ||
        ::inet_pton(AF_INET6, address.c_str(), &v6) != 1) {
        return address;
    }
    // An IPv4 address written as IPv6 (::ffff:a.b.c.d) is that IPv4 address.
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(kMapped, kMapped + 12, v6.s6_addr)) {
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, v6.s6_addr + 12, text, sizeof(text));
        return text;
    }
    // Clearing the last eight bytes gives every address of one network the same key.
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
    char text[INET6_ADDRSTRLEN];
    ::inet_ntop(AF_INET6, &v6, text, sizeof(text));
    return std::string(text) + "/64";
}

int RateLimiter::PerMinute(RateKind kind) const {
    switch (kind) {
        case RateKind::NameCheck:
            return limits_.nameChecksPerMinute;
        case RateKind::Coupon:
            return limits_.couponsPerMinute;
        case RateKind::Lookup:
            return limits_.lookupsPerMinute;
    }
    return 0;
}

// Allow calls this with mutex_ held. Dropping a full bucket loses nothing, since a new one starts
// full: at 20 a minute, one left with 5 tokens can go after 45 seconds.
void RateLimiter::DropRefilled(std::unordered_map<std::string, Bucket>& buckets, int perMinute,
                               std::int64_t nowMs) {
    for (auto it = buckets.begin(); it != buckets.end();) {
        const double refilled =
            it->second.tokens + (nowMs - it->second.updatedMs) * perMinute / 60000.0;
        it = refilled >= perMinute ? buckets.erase(it) : std::next(it);
    }
}

bool RateLimiter::Allow(RateKind kind, const std::string& address, std::int64_t nowMs) {
    const int perMinute = PerMinute(kind);
    if (perMinute <= 0) {
        return true;
    }
    auto& buckets = buckets_[static_cast<int>(kind)];
    const std::string key = RateKey(address);
    std::lock_guard lock(mutex_);
    auto it = buckets.find(key);
    if (it == buckets.end()) {
        if (buckets.size() >= kMaxTrackedAddresses) {
            DropRefilled(buckets, perMinute, nowMs);
            if (buckets.size() >= kMaxTrackedAddresses) {
                return true;
            }
        }
        it = buckets.emplace(key, Bucket{static_cast<double>(perMinute), nowMs}).first;
    }
    Bucket& bucket = it->second;
    // A clock reading older than the last update counts as no time passed, so it cannot take
    // tokens away.
    const std::int64_t elapsed = std::max<std::int64_t>(0, nowMs - bucket.updatedMs);
    // Fractions are kept, so at 10 a minute three seconds add half a token; the cap stops idle
    // time from saving up more than one minute's budget.
    bucket.tokens = std::min<double>(perMinute, bucket.tokens + elapsed * perMinute / 60000.0);
    bucket.updatedMs = nowMs;
    if (bucket.tokens < 1) {
        return false;
    }
    bucket.tokens -= 1;
    return true;
}

}  // namespace realmtap_server
