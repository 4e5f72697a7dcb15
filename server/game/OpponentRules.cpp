#include "game/OpponentRules.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "game/BotTeam.h"
#include "game/OpponentCache.h"

namespace realmtap_server {

namespace {

// One generator for the process, seeded from the setting when it is given: requests that come
// one after the other then get the same choices run after run.
std::uint32_t DrawChoice(const ServerConfig& config) {
    static std::mutex mutex;
    static std::mt19937 generator;
    static bool seeded = false;
    std::lock_guard lock(mutex);
    if (!seeded) {
        generator.seed(config.opponentSeed != 0 ? config.opponentSeed : std::random_device{}());
        seeded = true;
    }
    return static_cast<std::uint32_t>(generator());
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
    const std::uint32_t choice = DrawChoice(context.config);
    if (context.opponents != nullptr) {
        if (std::optional<std::string> text =
                context.opponents->Pick(context.storage, query, choice, context.nowMs())) {
            return *text;
        }
        return BotTeamText(race, level);
    }
    // The search and the pick in one read, so the team picked is never one gone since.
    if (std::optional<Team> team = context.storage.PickOpponent(query, choice)) {
        return OpponentTeamText(*team);
    }
    return BotTeamText(race, level);
}

}  // namespace realmtap_server
