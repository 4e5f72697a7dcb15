#include "game/OpponentCache.h"

#include <functional>
#include <mutex>
#include <utility>

#include "common/BattleTexts.h"

namespace realmtap_server {

namespace {

// An entry's bookkeeping beside its texts, counted so that many small entries are bounded too.
constexpr std::size_t kEntryOverhead = 256;

}  // namespace

std::string OpponentTeamText(const Team& team) {
    return battle_texts::WriteOpponentTeam(
        {team.name, team.race, team.level, team.statData, team.skillData, team.buffText});
}

std::size_t OpponentCache::KeyHash::operator()(const Key& key) const {
    std::size_t hash = 0;
    for (int part : {key.race, key.level, key.levelWindow, key.minFighters, key.limit}) {
        hash = hash * 1000003u ^ std::hash<int>{}(part);
    }
    return hash;
}

OpponentCache::OpponentCache(std::int64_t maxAgeMs, std::size_t maxBytes)
    : maxAgeMs_(maxAgeMs), maxBytes_(maxBytes) {}

std::size_t OpponentCache::bytes() const {
    std::shared_lock lock(mutex_);
    return bytes_;
}

std::shared_ptr<const OpponentCache::Entry> OpponentCache::Load(Storage& storage,
                                                                const OpponentQuery& query,
                                                                std::int64_t nowMs) const {
    // Every asker's search at once: no one left out, and one more each way, so that leaving the
    // asker out later still leaves `limit` each way when the storage has them.
    OpponentQuery anyone = query;
    anyone.askerId.clear();
    anyone.limit = query.limit + 1;
    auto entry = std::make_shared<Entry>();
    entry->loadedAtMs = nowMs;
    entry->bytes = kEntryOverhead;
    for (Team& team : storage.OpponentTeams(anyone)) {
        Candidate candidate{team.userId, OpponentTeamText(team)};
        entry->bytes += candidate.userId.size() + candidate.text.size() + sizeof(Candidate);
        (team.level >= query.level ? entry->above : entry->below).push_back(std::move(candidate));
    }
    return entry;
}

void OpponentCache::Keep(const Key& key, std::shared_ptr<const Entry> entry, std::int64_t nowMs) {
    std::unique_lock lock(mutex_);
    if (auto old = entries_.find(key); old != entries_.end()) {
        bytes_ -= old->second->bytes;
        entries_.erase(old);
    }
    if (bytes_ + entry->bytes > maxBytes_) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (nowMs - it->second->loadedAtMs >= maxAgeMs_ || nowMs < it->second->loadedAtMs) {
                bytes_ -= it->second->bytes;
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        if (bytes_ + entry->bytes > maxBytes_) {
            entries_.clear();
            bytes_ = 0;
        }
    }
    if (entry->bytes <= maxBytes_) {
        bytes_ += entry->bytes;
        entries_.emplace(key, std::move(entry));
    }
}

std::optional<std::string> OpponentCache::Pick(Storage& storage, const OpponentQuery& query,
                                               std::uint32_t choice, std::int64_t nowMs) {
    const Key key{query.race, query.level, query.levelWindow, query.minFighters, query.limit};
    std::shared_ptr<const Entry> entry;
    {
        std::shared_lock lock(mutex_);
        if (auto found = entries_.find(key); found != entries_.end()) {
            entry = found->second;
        }
    }
    // A clock set back makes an entry look young: it is reloaded like one too old to serve.
    const std::int64_t age = entry ? nowMs - entry->loadedAtMs : -1;
    const bool unusable = !entry || age < 0 || age >= 2 * maxAgeMs_;
    // Expired but still usable: the first asker to see it reloads it, the others are served the
    // old one meanwhile instead of each reading the same search again.
    const bool reloads = !unusable && age >= maxAgeMs_ && !entry->reloading.exchange(true);
    if (unusable || reloads) {
        try {
            std::shared_ptr<const Entry> fresh = Load(storage, query, nowMs);
            Keep(key, fresh, nowMs);
            entry = std::move(fresh);
        } catch (...) {
            if (reloads) {
                entry->reloading = false;
            }
            throw;
        }
    }
    // The search's own candidates for this asker: up to `limit` each way, the asker left out.
    std::vector<const std::string*> candidates;
    for (const auto* side : {&entry->above, &entry->below}) {
        int taken = 0;
        for (const Candidate& candidate : *side) {
            if (taken < query.limit && candidate.userId != query.askerId) {
                candidates.push_back(&candidate.text);
                ++taken;
            }
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    return *candidates[choice % candidates.size()];
}

}  // namespace realmtap_server
