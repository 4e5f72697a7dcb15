// Feeds arbitrary input to the game's reader of the server's war status text (common/BattleTexts),
// which reaches the game straight from the network: it must never crash, and what it accepts must
// stay in range and survive being written and read again.

#include <cstdio>
#include <cstdlib>

#include "FuzzBattleTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* problem = fuzz::CheckWarStatus(data, size)) {
        std::fprintf(stderr, "war_status: %s\n", problem);
        std::abort();
    }
    return 0;
}
