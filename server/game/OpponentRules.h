#pragma once

// How an opponent is picked: among the latest teams of other, unbanned players of the race
// asked for, whose level is within max(20, level / 5) of the level asked for (and, for the friend
// battle, who have at least one companion in attack mode), up to 5 nearest at or above the level
// and 5 nearest below it are candidates, and one is chosen at random. The asker's own team is
// never chosen. When none fits, a built-in bot team of the race and level asked for is served.

#include <string>

#include "ServerContext.h"

namespace realmtap_server {

int OpponentLevelWindow(int level);

// The opponent team text for the asker.
std::string PickOpponentText(ServerContext& context, const std::string& askerId, int race,
                             int level, bool friendBattle);

}  // namespace realmtap_server
