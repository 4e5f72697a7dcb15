// Feeds arbitrary bytes to the server's scan of an uploaded team's records (game/TeamRecords),
// which reads what any client sends, beside the tree parser it replaced: the two must never part.

#include <cstdio>
#include <cstdlib>

#include "FuzzTeamRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* problem = fuzz::CheckTeamRecords(data, size)) {
        std::fprintf(stderr, "server_team_records: %s\n", problem);
        std::abort();
    }
    return 0;
}
