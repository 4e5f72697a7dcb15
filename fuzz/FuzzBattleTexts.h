/*
 * Turns raw bytes into a string, hands it to a battle-text reader and judges what comes back. A
 * refused input passes at once with nullptr; an accepted one is tested for its ranges first and
 * then sent through the matching writer and reader. The first broken rule ends the check with a
 * fixed message, which the fuzz target prints before it aborts. The checks share no state, so
 * inputs can run in any order.
 */
#pragma once

// The checks behind the three battle-text fuzz targets (opponent_team, war_status, war_result),
// shared with the test that replays their seed corpora. Each reader must refuse an input or give
// a result inside its documented ranges that survives being written and read again unchanged.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/BattleTexts.h"

namespace fuzz {

// A bot reply passes like a refused one, with none of its other fields looked at.
inline const char* CheckOpponentTeam(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto reply = battle_texts::ReadOpponentTeam(text);
    if (!reply || reply->bot) {
        return nullptr;
    }
    if (reply->race < 1 || reply->race > 3 || reply->level < 1) {
        return "an accepted team has its race or level out of range";
    }
    for (double value : reply->bonus) {
        // NaN compares false with everything, so value < 0 alone would let it through; isfinite
        // stops it and infinity.
        if (!std::isfinite(value) || value < 0) {
            return "an accepted bonus is not a finite number of at least 0";
        }
    }
    // Written as !(hpMax > 0) so that NaN fails too. Image ids 0 to 10 pass, both ends included.
    if (reply->stat && (!(reply->stat->hpMax > 0) || !std::isfinite(reply->stat->hpMax) ||
                        reply->stat->imageId < 0 || reply->stat->imageId > 10)) {
        return "an accepted opponent has no HP or an image id out of range";
    }
    if (reply->companions) {
        for (const auto& companion : *reply->companions) {
            if (!(companion.cooltime > 0) || companion.raceType < 1 || companion.raceType > 3) {
                return "an accepted companion has no cool-down or no race";
            }
        }
    }
    const auto bonus =
        battle_texts::ReadOpponentBonus(battle_texts::WriteOpponentBonus(reply->bonus));
    if (!bonus) {
        return "a bonus written from an accepted one does not read";
    }
    return nullptr;
}

inline const char* CheckWarStatus(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto status = battle_texts::ReadWarStatus(text);
    if (!status) {
        return nullptr;
    }
    // Must come before the rewrite below, which dereferences secondsLeft.
    if (!status->secondsLeft || *status->secondsLeft < 0) {
        return "an accepted status has no time left or a negative one";
    }
    const std::array<int, 3> destroyed = status->destroyed.value_or(std::array<int, 3>{});
    const auto again = battle_texts::ReadWarStatus(battle_texts::WriteWarStatus(
        *status->secondsLeft, {destroyed[0], destroyed[1], destroyed[2]},
        status->leadingRace.value_or(1), status->warId.value_or(0)));
    // Counts and war id are compared only if the first read had them. A status without a war id is
    // written with 0, and what then reads back for it is not held against the reader.
    if (!again || again->secondsLeft != status->secondsLeft ||
        (status->destroyed && again->destroyed != status->destroyed) ||
        (status->warId && again->warId != status->warId)) {
        return "an accepted status does not survive being written and read again";
    }
    return nullptr;
}

inline const char* CheckWarResult(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto result = battle_texts::ReadWarResult(text);
    if (!result) {
        return nullptr;
    }
    if (result->winner < 1 || result->winner > 3 ||
        result->rows.size() > battle_texts::kMaxWarResultRows) {
        return "an accepted result has no winner or too many rows";
    }
    const auto again = battle_texts::ReadWarResult(battle_texts::WriteWarResult(*result));
    // Equal row counts are settled here because the loop below indexes both lists with one i.
    if (!again || again->rows.size() != result->rows.size()) {
        return "an accepted result does not survive being written and read again";
    }
    for (std::size_t i = 0; i < result->rows.size(); ++i) {
        const auto& a = result->rows[i];
        const auto& b = again->rows[i];
        // The name is compared in its FieldText form, so a name which that call alters still
        // passes if the altered form is what reads back.
        if (a.race != b.race || a.rank != b.rank || a.kills != b.kills || a.reward != b.reward ||
            battle_texts::FieldText(a.name) != b.name || a.reward < 0) {
            return "a row changed on the way through the writer";
        }
    }
    return nullptr;
}

}  // namespace fuzz
