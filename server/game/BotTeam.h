#pragma once

#include <string>

namespace realmtap_server {

// The opponent team text of a built-in bot of the race and level asked for, served when no
// player's team fits, so a battle always has an opponent. Its stats follow the game's own
// generated opponent (HP 200 x level - 100, attack 10 x level) and it brings three companions
// in attack mode, so the friend battle has a team to fight too.
std::string BotTeamText(int race, int level);

}  // namespace realmtap_server
