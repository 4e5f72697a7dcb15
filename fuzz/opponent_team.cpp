// Feeds arbitrary input to the game's reader of the server's opponent team text
// (common/BattleTexts), which reaches the game straight from the network: it must never crash, and
// what it accepts must stay in range and survive being written and read again.

#include <cstdio>
#include <cstdlib>

#include "FuzzBattleTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* problem = fuzz::CheckOpponentTeam(data, size)) {
        std::fprintf(stderr, "opponent_team: %s\n", problem);
        std::abort();
    }
    return 0;
}
