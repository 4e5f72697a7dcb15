// What checking an uploaded team's two records costs: the scan the server uses (TeamRecords)
// against building cJSON trees of them, as the upload did before, on the full team that
// bench/server_mixed.lua uploads (a stat record and ten companions).
//
//   build/release/bench/bench_server_records

#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

#include <string>

#include "game/TeamRecords.h"

namespace {

// Puts a comma before each entry but the first. Race types cycle by i % 3 + 1: entry 0 gets 1,
// entry 2 gets 3 and entry 9 gets 1 again. Each entry has bBuy and bAttackMode true, so a count of
// fighters comes to 10.
std::string Companions() {
    std::string list;
    for (int i = 0; i < 10; ++i) {
        list += std::string(i ? "," : "") + "{\"nItemId\":" + std::to_string(i) +
                ",\"nRaceId\":" + std::to_string(i) +
                ",\"nRaceType\":" + std::to_string(i % 3 + 1) +
                ",\"nChrLevel\":40,\"nGrade\":3,\"nStep\":1,\"nReborn\":0,\"nName\":" +
                std::to_string(i) +
                ",\"nAttack\":1234.5,\"bBuy\":true,\"bAttackMode\":true,\"nPriceType\":1,"
                "\"nPrice\":500,\"nCooltime\":5}";
    }
    return "{\"arFriendList\":[" + list +
           "],\"bFirstFriend\":true,\"bPatch\":false,\"nFrGenId\":10,\"TIME_FLAG\":1700000000}";
}

// Both texts are built once, before main runs, so the timed loops pay nothing for building them.
const std::string kSkill = Companions();
const std::string kStat =
    "{\"nImgId\":3,\"nClass\":0,\"nStep\":1,\"nGrade\":4,\"nHPMax\":25000,\"nHPNow\":25000,"
    "\"nLevel\":120,\"nAttack\":4100.5,\"nReborn\":0,\"TIME_FLAG\":1700000000}";

void TeamRecordsScan(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(realmtap_server::IsJsonObjectText(kStat));
        benchmark::DoNotOptimize(realmtap_server::FightersOf(kSkill));
    }
}
BENCHMARK(TeamRecordsScan);

// Parsing, counting and freeing all sit inside the timed loop, so the figure includes the
// allocations of both trees.
void TeamRecordsCjsonTrees(benchmark::State& state) {
    for (auto _ : state) {
        cJSON* stat = cJSON_ParseWithLength(kStat.data(), kStat.size());
        cJSON* skill = cJSON_ParseWithLength(kSkill.data(), kSkill.size());
        int fighters = 0;
        const cJSON* entry = nullptr;
        cJSON_ArrayForEach(entry, cJSON_GetObjectItemCaseSensitive(skill, "arFriendList")) {
            // The && yields 0 or 1, so an entry counts only when both flags are JSON true.
            fighters += cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(entry, "bBuy")) &&
                        cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(entry, "bAttackMode"));
        }
        benchmark::DoNotOptimize(fighters);
        // Freed after the count, since entry points into the skill tree; without the two deletes
        // each iteration would leak both trees.
        cJSON_Delete(stat);
        cJSON_Delete(skill);
    }
}
BENCHMARK(TeamRecordsCjsonTrees);

}  // namespace

BENCHMARK_MAIN();
