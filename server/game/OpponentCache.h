#pragma once

// The opponent search's answers, kept for a short while in this process. The search is the page
// asked most often, and players near one level ask the same question over and over; the answer
// may be a little old without harm, the same as when it is read on a standby: a team uploaded,
// changed, deleted or banned within the last `maxAgeMs` may be missed or still be offered.
// Once an entry is `maxAgeMs` old, the first asker to find it reloads it while the others are
// still served the old one, so that a popular search expiring costs one read, not one per asker
// arriving meanwhile; an entry twice that old is never served (each asker then reads).
//
// An entry holds, for one search (race, level window, fighters), the teams that fit it as the
// storage had them when the entry was loaded, one more each way than a search offers; the asker
// is left out only when a pick is made, so every asker of a level shares one entry and still
// gets exactly the candidates the storage would give them (at the time of the load). The
// entries' texts together stay under `maxBytes`: past it, the expired ones go, and if that is
// not enough, all of them. A search of levels no one else asks costs what it costs without the
// cache.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/Storage.h"

namespace realmtap_server {

// The opponent page's reply for a stored team, as the game reads it.
std::string OpponentTeamText(const Team& team);

class OpponentCache {
public:
    explicit OpponentCache(std::int64_t maxAgeMs, std::size_t maxBytes = 64 * 1024 * 1024);

    // The reply text of the candidate numbered `choice` (modulo their count) among those `query`
    // finds for its asker, at most maxAgeMs old at `nowMs`; none when no team fits. Reads
    // `storage` when its entry is missing or too old.
    std::optional<std::string> Pick(Storage& storage, const OpponentQuery& query,
                                    std::uint32_t choice, std::int64_t nowMs);

    std::size_t bytes() const;

private:
    struct Candidate {
        std::string userId;
        std::string text;
    };
    struct Entry {
        std::int64_t loadedAtMs = 0;
        std::vector<Candidate> above;  // at or above the level, nearest first
        std::vector<Candidate> below;  // below the level, nearest first
        std::size_t bytes = 0;
        mutable std::atomic<bool> reloading{false};  // an asker is loading its successor
    };
    struct Key {
        int race, level, levelWindow, minFighters, limit;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    std::shared_ptr<const Entry> Load(Storage& storage, const OpponentQuery& query,
                                      std::int64_t nowMs) const;
    void Keep(const Key& key, std::shared_ptr<const Entry> entry, std::int64_t nowMs);

    const std::int64_t maxAgeMs_;
    const std::size_t maxBytes_;
    mutable std::shared_mutex mutex_;
    std::unordered_map<Key, std::shared_ptr<const Entry>, KeyHash> entries_;
    std::size_t bytes_ = 0;
};

}  // namespace realmtap_server
