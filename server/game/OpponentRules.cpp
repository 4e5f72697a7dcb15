#include "game/OpponentRules.h"

#include <algorithm>
#include <random>

#include "game/BotTeam.h"

namespace realmtap_server {

namespace {

std::mt19937& Generator() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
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
        std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
        std::size_t index = pick(Generator());
        if (std::optional<Team> team = context.storage.LoadTeam(candidates[index].userId)) {
            return team->name + "|" + std::to_string(team->race) + "|" +
                   std::to_string(team->level) + "|" + team->statData + "|" + team->skillData +
                   "|" + team->buffText;
        }
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return BotTeamText(race, level);
}

}  // namespace realmtap_server
