/*
 * Turns battle records into separator-delimited text and parses such text back field by field. A
 * reader cuts its text with Split, converts the pieces with ReadInt, ReadDouble or the JSON
 * helpers, and returns nullopt when a needed piece is malformed or out of range. ReadOpponentTeam
 * is more lenient with its two JSON fields: it stores whatever ReadOpponentStat and
 * ReadOpponentCompanions return, empty or not. No state is kept between calls, so the functions
 * may be called in any order.
 */
#include "common/BattleTexts.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <sstream>

namespace battle_texts {

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The whole text must be one JSON object: trailing bytes after it (a record cut and glued to
// something else) do not pass.
Json ParseObject(const std::string& text) {
    // The length counts the terminating zero: the last argument makes the parser look for that
    // zero inside the given length, so without the + 1 valid texts would be refused too.
    Json json(cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, nullptr, true),
              cJSON_Delete);
    if (json && !cJSON_IsObject(json.get())) {
        json.reset();
    }
    return json;
}

// Empty pieces are kept, so n separators give n + 1 pieces and the result has at least one: "a||b"
// gives "a", "" and "b". Callers index the first piece without a check because of this. The views
// point into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
}

std::optional<double> ReadDouble(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // Reaching the end matters because from_chars stops quietly at the first foreign character, as
    // in "1.5x". The finite test is needed because it also reads "inf" and "nan".
    if (error != std::errc() || at != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A JSON number member; `required` false gives 0 for an absent member.
std::optional<double> Number(const cJSON* object, const char* key, bool required = true) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (item == nullptr) {
        return required ? std::nullopt : std::optional<double>(0);
    }
    if (!cJSON_IsNumber(item) || !std::isfinite(item->valuedouble)) {
        return std::nullopt;
    }
    return item->valuedouble;
}

// A whole JSON number in [low, high].
std::optional<int> Whole(const cJSON* object, const char* key, int low, int high,
                         bool required = true) {
    const std::optional<double> value = Number(object, key, required);
    // The range test comes before the cast, which would be undefined for a double that does not
    // fit an int. 3.0 passes and 3.5 does not. An optional absent member arrives as 0 and must
    // still lie within the bounds.
    if (!value || *value != std::floor(*value) || *value < low || *value > high) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

bool Flag(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    // Accepts both true and a non-zero number. An absent member gives a null item, for which both
    // cJSON tests answer false.
    return cJSON_IsTrue(item) || (cJSON_IsNumber(item) && item->valuedouble != 0);
}

std::string ToText(double value) {
    // Six significant digits, the default stream form the device has always written.
    std::ostringstream text;
    // Larger values lose digits and take an exponent: 1234567 becomes "1.23457e+06", which
    // ReadDouble reads back as 1234570.
    text << value;
    return text.str();
}

std::optional<OpponentStat> StatFrom(const cJSON* json) {
    OpponentStat stat;
    const auto image = Whole(json, "nImgId", 0, 10);
    const auto step = Whole(json, "nStep", 0, INT_MAX);
    const auto grade = Whole(json, "nGrade", 1, 7);
    const auto hp = Number(json, "nHPMax");
    const auto attack = Number(json, "nAttack");
    // The empty tests stand first so that no missing value is dereferenced.
    if (!image || !step || !grade || !hp || !attack || *hp <= 0 || *attack < 0) {
        return std::nullopt;
    }
    stat.imageId = *image;
    stat.step = *step;
    stat.grade = *grade;
    stat.hpMax = *hp;
    stat.attack = *attack;
    return stat;
}

}  // namespace

// ---------------------------------------------------------------- shared pieces

std::string FieldText(std::string text) {
    for (char& c : text) {
        // These are single-byte characters that never occur inside a multi-byte UTF-8 sequence, so
        // replacing them byte by byte leaves other letters whole.
        if (c == '|' || c == ':' || c == '#') {
            c = ' ';
        }
    }
    return text;
}

std::optional<int> ReadInt(std::string_view text) {
    // The longest 32-bit value, "-2147483648", has 11 characters, so the limit only cuts off
    // overlong input; from_chars itself reports a shorter number that overflows. A leading blank
    // or '+' is refused too.
    if (text.empty() || text.size() > 12) {
        return std::nullopt;
    }
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end) {
        return std::nullopt;
    }
    return value;
}

int ClampToInt(std::int64_t value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// ---------------------------------------------------------------- opponent bonus text

std::string WriteOpponentBonus(const OpponentBonus& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            text += '#';
        }
        // NaN, infinities and negative values are written as 0, since ReadOpponentBonus would
        // refuse the whole text for one of them.
        const double value = std::isfinite(values[i]) && values[i] > 0 ? values[i] : 0;
        text += ToText(value);
    }
    return text;
}

std::optional<OpponentBonus> ReadOpponentBonus(std::string_view text) {
    const std::vector<std::string_view> parts = Split(text, '#');
    // Exactly five '#' are needed: a trailing one adds a seventh, empty piece and the text is
    // refused.
    if (parts.size() != 6) {
        return std::nullopt;
    }
    OpponentBonus bonus{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::optional<double> value = ReadDouble(parts[i]);
        if (!value || *value < 0) {
            return std::nullopt;
        }
        bonus[i] = *value;
    }
    return bonus;
}

// ---------------------------------------------------------------- opponent team text

std::string WriteOpponentTeam(const OpponentTeam& team) {
    std::string name = team.name;
    for (char& c : name) {
        // Only '|' matters here, because the name is a whole field and is not split further. A ':'
        // or '#' in it survives, unlike with FieldText.
        if (c == '|') {
            c = ' ';
        }
    }
    return name + "|" + std::to_string(team.race) + "|" + std::to_string(team.level) + "|" +
           team.statData + "|" + team.skillData + "|" + team.bonusText;
}

std::optional<OpponentReply> ReadOpponentTeam(std::string_view text) {
    OpponentReply reply;
    // Must come before the field count, which would refuse this one-field text.
    if (text == kBotReply) {
        reply.bot = true;
        return reply;
    }
    const std::vector<std::string_view> fields = Split(text, '|');
    if (fields.size() != 6) {
        return std::nullopt;
    }
    const std::optional<int> race = ReadInt(fields[1]);
    const std::optional<int> level = ReadInt(fields[2]);
    const std::optional<OpponentBonus> bonus = ReadOpponentBonus(fields[5]);
    if (!race || *race < 1 || *race > 3 || !level || *level < 1 || !bonus) {
        return std::nullopt;
    }
    reply.name = std::string(fields[0]);
    reply.race = *race;
    reply.level = *level;
    reply.bonus = *bonus;
    // The pieces are copied into strings because ParseObject needs a terminating zero, which a
    // view into the middle of the text lacks.
    reply.stat = ReadOpponentStat(std::string(fields[3]));
    reply.companions = ReadOpponentCompanions(std::string(fields[4]));
    return reply;
}

std::optional<OpponentStat> ReadOpponentStat(const std::string& json) {
    // Only a text that fails to parse goes on to the repair. An object with a missing or
    // out-of-range member is refused by StatFrom at once.
    if (Json parsed = ParseObject(json)) {
        return StatFrom(parsed.get());
    }
    // Older devices sometimes wrote one broken member in the sixth place: that piece is dropped
    // and the record read once more.
    const std::vector<std::string_view> pieces = Split(json, ',');
    if (pieces.size() < 6) {
        return std::nullopt;
    }
    std::string repaired;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i == 5) {
            continue;
        }
        repaired += pieces[i];
        // Piece 4 is followed by piece 6, so its comma depends on piece 6 being there: pieces 0 to
        // 6 are joined as 0,1,2,3,4,6, while six pieces end after piece 4 without a dangling
        // comma.
        const std::size_t next = i + 1 == 5 ? i + 2 : i + 1;
        if (i < 20 && next < pieces.size()) {
            repaired += ',';
        }
    }
    if (Json parsed = ParseObject(repaired)) {
        return StatFrom(parsed.get());
    }
    return std::nullopt;
}

// An empty vector means a readable record with no active companion; nullopt means the record
// itself did not read. One bad active entry refuses the whole list.
std::optional<std::vector<OpponentCompanion>> ReadOpponentCompanions(const std::string& json) {
    Json parsed = ParseObject(json);
    if (!parsed) {
        return std::nullopt;
    }
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(parsed.get(), "arFriendList");
    if (!cJSON_IsArray(list)) {
        return std::nullopt;
    }
    std::vector<OpponentCompanion> companions;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, list) {
        // Inactive entries are skipped before their values are checked, so bad numbers in them do
        // no harm.
        if (!cJSON_IsObject(entry) || !Flag(entry, "bBuy") || !Flag(entry, "bAttackMode")) {
            continue;
        }
        OpponentCompanion companion;
        const auto raceId = Whole(entry, "nRaceId", 0, 10);
        const auto raceType = Whole(entry, "nRaceType", 1, 3);
        const auto chrLevel = Whole(entry, "nChrLevel", 0, INT_MAX);
        const auto grade = Whole(entry, "nGrade", 0, 7);
        const auto step = Whole(entry, "nStep", 0, INT_MAX);
        const auto attack = Number(entry, "nAttack");
        // The price members may be absent and then count as 0, but one that is present with a
        // wrong type or range still refuses the record.
        const auto priceType = Whole(entry, "nPriceType", 0, 3, false);
        const auto price = Number(entry, "nPrice", false);
        const auto cooltime = Number(entry, "nCooltime");
        if (!raceId || !raceType || !chrLevel || !grade || !step || !attack || *attack < 0 ||
            !priceType || !price || !cooltime || *cooltime <= 0 || *cooltime > 3600) {
            return std::nullopt;
        }
        companion.raceId = *raceId;
        companion.raceType = *raceType;
        companion.chrLevel = *chrLevel;
        companion.grade = *grade;
        companion.step = *step;
        companion.attack = *attack;
        companion.priceType = *priceType;
        companion.price = *price;
        companion.cooltime = *cooltime;
        // The name may be text or a number, and 12 becomes "12". With anything else it stays empty
        // and the entry is kept. The string is copied, so it outlives the parsed tree.
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(entry, "nName");
        if (cJSON_IsString(name)) {
            companion.name = name->valuestring;
        } else if (cJSON_IsNumber(name)) {
            companion.name = ToText(name->valuedouble);
        }
        companions.push_back(std::move(companion));
    }
    return companions;
}

// ---------------------------------------------------------------- war status text

std::string WriteWarStatus(std::int64_t secondsLeft, const std::array<std::int64_t, 3>& destroyed,
                           int leadingRace, std::int64_t warId) {
    // Capping at the 32-bit limit gives at most "596523:14:07", which ReadWarStatus adds up to
    // exactly INT_MAX and still accepts.
    const std::int64_t left = secondsLeft < 0 ? 0 : ClampToInt(secondsLeft);
    auto two = [](std::int64_t value) {
        std::string digits = value < 10 ? "0" : "";
        return digits += std::to_string(value);
    };
    // 3725 seconds give "01:02:05". Hours are not wrapped into days, so they can take more than
    // two digits.
    std::string text = two(left / 3600) + ":" + two(left / 60 % 60) + ":" + two(left % 60) + "|";
    for (std::size_t race = 0; race < destroyed.size(); ++race) {
        text += race > 0 ? ":" : "";
        text += std::to_string(std::max(0, ClampToInt(destroyed[race])));
    }
    text += '|';
    // The leading race is written as given, so the caller must pass 1 to 3 for the text to read
    // back.
    text += std::to_string(leadingRace) + "|" + std::to_string(std::max(0, ClampToInt(warId)));
    return text;
}

std::optional<WarStatus> ReadWarStatus(std::string_view text) {
    // An empty text still yields one field, so fields[0] exists; it then fails for want of three
    // clock parts.
    const std::vector<std::string_view> fields = Split(text, '|');
    WarStatus status;
    // The time left: h:m:s, all three there and none negative, the total within 32 bits.
    const std::vector<std::string_view> clock = Split(fields[0], ':');
    if (clock.size() < 3) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    const std::int64_t unit[] = {3600, 60, 1};
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> part = ReadInt(clock[i]);
        if (!part || *part < 0) {
            return std::nullopt;
        }
        // The 64-bit units keep the product from overflowing before the total is checked. Minutes
        // and seconds may exceed 59: "0:90:0" counts as 5400 seconds.
        seconds += unit[i] * *part;
    }
    if (seconds > INT_MAX) {
        return std::nullopt;
    }
    status.secondsLeft = static_cast<int>(seconds);
    // From here on a missing field leaves its member empty, but a field that is present and
    // malformed refuses the whole text. A trailing '|' counts as a present, empty field.
    if (fields.size() > 1) {
        const std::vector<std::string_view> counts = Split(fields[1], ':');
        if (counts.size() < 3) {
            return std::nullopt;
        }
        std::array<int, 3> destroyed{};
        for (int i = 0; i < 3; ++i) {
            const std::optional<int> count = ReadInt(counts[i]);
            if (!count || *count < 0) {
                return std::nullopt;
            }
            destroyed[i] = *count;
        }
        status.destroyed = destroyed;
    }
    if (fields.size() > 2) {
        const std::optional<int> race = ReadInt(fields[2]);
        if (!race || *race < 1 || *race > 3) {
            return std::nullopt;
        }
        status.leadingRace = *race;
    }
    if (fields.size() > 3) {
        const std::optional<int> id = ReadInt(fields[3]);
        if (!id || *id < 0) {
            return std::nullopt;
        }
        status.warId = *id;
    }
    return status;
}

// ---------------------------------------------------------------- war result text

std::string WriteWarResult(const WarResult& result) {
    std::string text = std::to_string(result.winner);
    for (const WarResultRow& row : result.rows) {
        text += '|';
        // The name goes through FieldText because a ':' in it would add a sixth part to the row
        // and a '|' would start a new row.
        text += std::to_string(row.race) + ":" + std::to_string(row.rank) + ":" +
                std::to_string(row.kills) + ":" + FieldText(row.name) + ":" +
                std::to_string(std::max(0, row.reward));
    }
    return text;
}

std::optional<WarResult> ReadWarResult(std::string_view text) {
    const std::vector<std::string_view> fields = Split(text, '|');
    // Split returns at least one field, so the subtraction cannot wrap. The winner takes the first
    // field and the rest are rows; "2" alone is a result without rows.
    if (fields.size() - 1 > kMaxWarResultRows) {
        return std::nullopt;
    }
    WarResult result;
    const std::optional<int> winner = ReadInt(fields[0]);
    if (!winner || *winner < 1 || *winner > 3) {
        return std::nullopt;
    }
    result.winner = *winner;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::vector<std::string_view> parts = Split(fields[i], ':');
        // A name may be empty: "1:2:3::4" still has five parts.
        if (parts.size() != 5) {
            return std::nullopt;
        }
        WarResultRow row;
        const std::optional<int> race = ReadInt(parts[0]);
        const std::optional<int> rank = ReadInt(parts[1]);
        const std::optional<int> kills = ReadInt(parts[2]);
        const std::optional<int> reward = ReadInt(parts[4]);
        // Rank and kills need only be readable integers, with no further range. A single bad row
        // discards the rows already read.
        if (!race || (*race != kOwnRowRace && (*race < 1 || *race > 3)) || !rank || !kills ||
            !reward || *reward < 0) {
            return std::nullopt;
        }
        row.race = *race;
        row.rank = *rank;
        row.kills = *kills;
        row.name = std::string(parts[3]);
        row.reward = *reward;
        result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace battle_texts
