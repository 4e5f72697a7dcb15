#include "game/OpponentRules.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "common/BattleTexts.h"
#include "game/BotTeam.h"

namespace realmtap_server {

namespace {

// One generator for the process, seeded from the setting when it is given: requests that come
// one after the other then get the same choices run after run.
std::size_t PickIndex(const ServerConfig& config, std::size_t count) {
    static std::mutex mutex;
    static std::mt19937 generator;
    static bool seeded = false;
    std::lock_guard lock(mutex);
    if (!seeded) {
        generator.seed(config.opponentSeed != 0 ? config.opponentSeed : std::random_device{}());
        seeded = true;
    }
    std::uniform_int_distribution<std::size_t> pick(0, count - 1);
    return pick(generator);
}

}  // namespace

int OpponentLevelWindow(int level) {
    return std::max(20, level / 5);
}

std::string PickOpponentText(ServerContext& context, const std::string& askerId, int race,
                             int level, bool friendBattle) {
    OpponentQuery query;
    query.askerId = askerId;
    query.race = race;
    query.level = level;
    query.levelWindow = OpponentLevelWindow(level);
    query.minFighters = friendBattle ? 1 : 0;
    query.limit = 5;
    std::vector<OpponentCandidate> candidates = context.storage.FindOpponents(query);
    // A candidate whose team went away since (a temporary id deleted) is skipped.
    while (!candidates.empty()) {
        std::size_t index = PickIndex(context.config, candidates.size());
        if (std::optional<Team> team = context.storage.LoadTeam(candidates[index].userId)) {
            return battle_texts::WriteOpponentTeam({team->name, team->race, team->level,
                                                    team->statData, team->skillData,
                                                    team->buffText});
        }
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return BotTeamText(race, level);
}

}  // namespace realmtap_server
