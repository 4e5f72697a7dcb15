#include "game/WarRules.h"

#include <cstdio>

namespace realmtap_server {

namespace {

// Names go into a text whose fields are split at '|' and ':'.
std::string RowName(std::string name) {
    for (char& c : name) {
        if (c == '|' || c == ':') {
            c = ' ';
        }
    }
    return name;
}

std::string Row(int race, const WarStanding& standing, const std::string& name,
                std::int64_t reward) {
    return std::to_string(race) + ":" + std::to_string(standing.rank) + ":" +
           std::to_string(standing.kills) + ":" + RowName(name) + ":" + std::to_string(reward);
}

}  // namespace

int LeadingRace(const std::array<std::int64_t, 3>& raceKills) {
    int leading = 1;
    for (int race = 2; race <= 3; ++race) {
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
        secondsLeft = (state.running->endsAt - now + 999) / 1000;
        if (secondsLeft < 0) {
            secondsLeft = 0;
        }
    }
    char clock[64];
    std::snprintf(
        clock, sizeof(clock), "%02lld:%02lld:%02lld", static_cast<long long>(secondsLeft / 3600),
        static_cast<long long>(secondsLeft / 60 % 60), static_cast<long long>(secondsLeft % 60));
    const auto& kills = state.raceKills;
    return std::string(clock) + "|" + std::to_string(kills[0]) + ":" + std::to_string(kills[1]) +
           ":" + std::to_string(kills[2]) + "|" + std::to_string(LeadingRace(kills)) + "|" +
           std::to_string(state.last ? state.last->id : 0);
}

std::string WarResultText(const WarStandings& standings, const std::string& askerName) {
    int winner = LeadingRace(standings.raceKills);
    std::string text = std::to_string(winner);
    if (standings.own) {
        text +=
            "|" + Row(-1, *standings.own, standings.own->name, WarReward(*standings.own, winner));
    } else {
        WarStanding none;
        text += "|" + Row(-1, none, askerName, 0);
    }
    for (const WarStanding& standing : standings.top) {
        text += "|" + Row(standing.race, standing, standing.name, WarReward(standing, winner));
    }
    return text;
}

}  // namespace realmtap_server
