/*
 * Works out who leads a race war and what each player earns, and passes both to battle_texts to be
 * written as the status and result texts. Nothing here keeps state or pays gems: each result
 * follows from the arguments. Both texts take the leader from LeadingRace, and the result text
 * feeds it to WarReward, so the winner named and the doubled rewards agree.
 */
#include "game/WarRules.h"

#include <algorithm>

#include "common/BattleTexts.h"

namespace realmtap_server {

namespace {

battle_texts::WarResultRow Row(int race, const WarStanding& standing, const std::string& name,
                               std::int64_t reward) {
    return {race, battle_texts::ClampToInt(standing.rank), battle_texts::ClampToInt(standing.kills),
            name, battle_texts::ClampToInt(reward)};
}

}  // namespace

int LeadingRace(const std::array<std::int64_t, 3>& raceKills) {
    int leading = 1;
    for (int race = 2; race <= 3; ++race) {
        // Only strictly more kills take the lead, so {5, 7, 7} gives race 2 and all zeros give
        // race 1.
        if (raceKills[race - 1] > raceKills[leading - 1]) {
            leading = race;
        }
    }
    return leading;
}

std::int64_t WarReward(const WarStanding& standing, int winningRace) {
    if (standing.kills <= 0) {
        return 0;
    }
    std::int64_t gems = standing.rank == 1    ? 100
                        : standing.rank == 2  ? 60
                        : standing.rank == 3  ? 40
                        : standing.rank <= 10 ? 20
                                              : 10;
    return standing.race == winningRace ? gems * 2 : gems;
}

std::string WarStatusText(const WarState& state, std::int64_t now) {
    std::int64_t secondsLeft = 0;
    if (state.running) {
        // Milliseconds are rounded up to seconds: 1 ms left gives (1 + 999) / 1000 = 1. Past the
        // end the result stays 0.
        secondsLeft = std::max<std::int64_t>(0, (state.running->endsAt - now + 999) / 1000);
    }
    return battle_texts::WriteWarStatus(secondsLeft, state.raceKills, LeadingRace(state.raceKills),
                                        state.last ? state.last->id : 0);
}

std::string WarResultText(const WarStandings& standings, const std::string& askerName) {
    battle_texts::WarResult result;
    result.winner = LeadingRace(standings.raceKills);
    if (standings.own) {
        // The marker replaces the race in this row only; the reward still uses the asker's real
        // race.
        result.rows.push_back(Row(battle_texts::kOwnRowRace, *standings.own, standings.own->name,
                                  WarReward(*standings.own, result.winner)));
    } else {
        result.rows.push_back(Row(battle_texts::kOwnRowRace, WarStanding{}, askerName, 0));
    }
    for (const WarStanding& standing : standings.top) {
        result.rows.push_back(
            Row(standing.race, standing, standing.name, WarReward(standing, result.winner)));
    }
    return battle_texts::WriteWarResult(result);
}

}  // namespace realmtap_server
