#pragma once

// The check behind the server_team_records fuzz target, shared with the unit tests that hold the
// upload's record scan (game/TeamRecords) against the tree parser the records were always read
// with: on any bytes, both must accept and refuse the same texts and count the same fighters.
// The scan is written to match cJSON's leniencies exactly, so only a differential run can show
// a byte sequence where the two part.

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "game/TeamRecords.h"

namespace fuzz {

inline bool IsSetInTree(const cJSON* item) {
    return cJSON_IsTrue(item) || (cJSON_IsNumber(item) && item->valuedouble != 0);
}

// The records' reading before the scan: a cJSON tree of the text. `isObject` tells whether the
// text was read as a JSON object; the fighters are counted only then.
inline std::optional<int> TreeFighters(std::string_view text, bool* isObject) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(
        cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    *isObject = json && cJSON_IsObject(json.get());
    if (!*isObject) {
        return std::nullopt;
    }
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(json.get(), "arFriendList");
    int fighters = 0;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, list) {
        if (IsSetInTree(cJSON_GetObjectItemCaseSensitive(entry, "bBuy")) &&
            IsSetInTree(cJSON_GetObjectItemCaseSensitive(entry, "bAttackMode"))) {
            ++fighters;
        }
    }
    return fighters;
}

inline const char* CheckTeamRecords(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool isObject = false;
    const std::optional<int> expected = TreeFighters(text, &isObject);
    if (realmtap_server::IsJsonObjectText(text) != isObject) {
        return "the scan and the tree parser disagree on whether the text is a JSON object";
    }
    if (realmtap_server::FightersOf(text) != expected) {
        return "the scan and the tree parser count different fighters";
    }
    return nullptr;
}

}  // namespace fuzz
