/*
 * Builds a bot's opponent text from race and level alone, keeping no state of its own. The level
 * is raised to at least 1, stats and three companions are written out as JSON, and
 * WriteOpponentTeam joins them with the bot's name. Only numbers are spliced into the JSON, so
 * nothing needs escaping.
 */
#include "game/BotTeam.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/BattleTexts.h"

namespace realmtap_server {

namespace {

const char* BotName(int race) {
    switch (race) {
        case 1:
            return "Training Knight";
        case 3:
            return "Training Fiend";
        // Race 2, and any value outside 1 to 3.
        default:
            return "Training Ranger";
    }
}

std::string Companion(int index, int race, std::int64_t level) {
    // Grade climbs every 10 levels and wraps after 7, just as nStep rises: level 70 is grade 7,
    // step 0; level 71 is grade 1, step 1.
    std::int64_t grade = ((level - 1) / 10) % 7 + 1;
    return "{\"nItemId\":" + std::to_string(index) + ",\"nRaceId\":" + std::to_string(index) +
           ",\"nRaceType\":" + std::to_string(race) +
           ",\"nChrLevel\":" + std::to_string(std::max<std::int64_t>(1, level / 2)) +
           ",\"nGrade\":" + std::to_string(grade) +
           ",\"nStep\":" + std::to_string((level - 1) / 70) +
           ",\"nReborn\":0,\"nName\":" + std::to_string(index) +
           ",\"nAttack\":" + std::to_string(3 * level) +
           ",\"bBuy\":true,\"bAttackMode\":true,\"nPriceType\":1,\"nPrice\":0,\"nCooltime\":4}";
}

}  // namespace

std::string BotTeamText(int race, int level) {
    // 64 bits, since 200 * lv overflows an int at high levels.
    std::int64_t lv = std::max(1, level);
    std::int64_t grade = ((lv - 1) / 10) % 7 + 1;
    std::int64_t hp = 200 * lv - 100;
    std::string stat = "{\"nImgId\":" + std::to_string(lv % 11) +
                       ",\"nClass\":0,\"nStep\":" + std::to_string((lv - 1) / 70) +
                       ",\"nGrade\":" + std::to_string(grade) +
                       ",\"nHPMax\":" + std::to_string(hp) + ",\"nHPNow\":" + std::to_string(hp) +
                       ",\"nLevel\":" + std::to_string(lv) +
                       ",\"nAttack\":" + std::to_string(10 * lv) + ",\"nReborn\":0}";
    // One companion of each race, the bot's own race first.
    int other1 = race % 3 + 1;
    // Race 3 gives 1, then 2, so races 1 to 3 never repeat.
    int other2 = other1 % 3 + 1;
    std::string skill = "{\"arFriendList\":[" + Companion(0, race, lv) + "," +
                        Companion(1, other1, lv) + "," + Companion(2, other2, lv) +
                        "],\"bFirstFriend\":true,\"bPatch\":false,\"nFrGenId\":3}";
    return battle_texts::WriteOpponentTeam({BotName(race), race, static_cast<int>(lv), stat, skill,
                                            battle_texts::WriteOpponentBonus({})});
}

}  // namespace realmtap_server
