#pragma once

// How a race war is scored and paid, on top of what the storage records.
//
// - A race's destroy count is the number of gods its players killed in the war; the leading race
//   (and, once the war is over, the winner) is the race with the most, a tie going to the lower
//   race number (Human 1, Elf 2, Demon 3).
// - Players are ranked within their race by kills; a tie goes to whoever reached the total first.
// - Reward in gems for a player who killed at least one god: rank 1: 100, rank 2: 60, rank 3: 40,
//   ranks 4 to 10: 20, any other rank: 10; doubled for the players of the winning race. It is paid
//   once per player and war, only after the war has ended.

#include <array>
#include <cstdint>
#include <string>

#include "storage/Storage.h"

namespace realmtap_server {

constexpr int kWarResultRowsPerRace = 10;
// Kills one report may carry: a 30-second battle kills a handful of gods; a bigger number is
// not a real report.
constexpr int kMaxKillsPerReport = 1000;

int LeadingRace(const std::array<std::int64_t, 3>& raceKills);
std::int64_t WarReward(const WarStanding& standing, int winningRace);

// "HH:MM:SS|human:elf:demon|leading race|war id": the running war with its time left, or the
// last war with no time left, or "00:00:00|0:0:0|1|0" before the first war.
std::string WarStatusText(const WarState& state, std::int64_t now);

// "winner|-1:rank:kills:name:reward|race:rank:kills:name:reward|...": the asker's own row first
// (rank and kills 0 when the asker did not score), then the best rows of race 1, 2 and 3.
std::string WarResultText(const WarStandings& standings, const std::string& askerName);

}  // namespace realmtap_server
