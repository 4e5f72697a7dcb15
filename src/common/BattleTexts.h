#pragma once

// The texts the game server answers for the battle modes, written by the reference server and read
// by the game through the same code, so the two cannot drift apart:
//
//   opponent team   "AI", or  name|race|level|StatData JSON|SkillData JSON|bonus text
//   bonus text      six decimal numbers joined by '#'
//   war status      h:m:s|human:elf:demon destroy counts|leading race|war id
//   war result      winner|race:rank:kills:name:reward|...   (race -1 marks the asker's own row)
//
// Readers are strict about what they accept and never trust a length or a number: a text that is
// cut short, has a field that is not a number, a number outside its range (every integer must fit
// in 32 bits), or a record that is not the JSON object it should be, is refused (nullopt), and the
// caller ends what it was doing cleanly. Writers keep their numbers inside what the readers
// accept (counts saturate at the 32-bit limit) and keep the separators out of free texts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace battle_texts {

// ---------------------------------------------------------------- opponent bonus text

using OpponentBonus = std::array<double, 6>;

std::string WriteOpponentBonus(const OpponentBonus& values);
// Six finite numbers, none negative.
std::optional<OpponentBonus> ReadOpponentBonus(std::string_view text);

// ---------------------------------------------------------------- opponent team text

// The reply that asks the game to use an opponent of its own making.
inline constexpr std::string_view kBotReply = "AI";

struct OpponentTeam {
    std::string name;
    int race = 1;
    int level = 1;
    std::string statData;   // the opponent's StatData record as JSON text
    std::string skillData;  // the opponent's SkillData record as JSON text
    std::string bonusText;
};

// Separators in the name become blanks; the records and the bonus text must not hold '|' (the
// server refuses such uploads).
std::string WriteOpponentTeam(const OpponentTeam& team);

// The opponent's character, from its StatData record.
struct OpponentStat {
    int imageId = 0;  // 0..10
    int step = 0;
    int grade = 1;  // 1..7
    double hpMax = 0;
    double attack = 0;
};

// One companion of the opponent in attack mode, from its SkillData record.
struct OpponentCompanion {
    int raceId = 0;    // 0..10
    int raceType = 1;  // 1..3
    int chrLevel = 1;
    int grade = 1;
    int step = 0;
    std::string name;
    double attack = 0;
    int priceType = 0;
    double price = 0;
    double cooltime = 0;
};

struct OpponentReply {
    bool bot = false;  // the reply was "AI": nothing else is set
    std::string name;
    int race = 1;
    int level = 1;
    OpponentBonus bonus{};
    // Empty when the StatData or SkillData field did not read: the game asks for another
    // opponent then.
    std::optional<OpponentStat> stat;
    std::optional<std::vector<OpponentCompanion>> companions;
};

// nullopt when the text is not an opponent team text at all (fields missing, race, level or bonus
// out of range); a reply whose records do not read comes back with `stat` or `companions` empty.
std::optional<OpponentReply> ReadOpponentTeam(std::string_view text);

// The StatData record, repaired once where it does not parse: split at commas, the sixth piece
// dropped, joined again. HP must be above 0 and every number finite.
std::optional<OpponentStat> ReadOpponentStat(const std::string& json);
// The companions with both "bBuy" and "bAttackMode" set, in list order.
std::optional<std::vector<OpponentCompanion>> ReadOpponentCompanions(const std::string& json);

// ---------------------------------------------------------------- war status text

struct WarStatus {
    // Each member is empty when its field is absent (the game then keeps what it has).
    std::optional<int> secondsLeft;
    std::optional<std::array<int, 3>> destroyed;  // race 1, 2, 3
    std::optional<int> leadingRace;               // 1..3
    std::optional<int> warId;                     // 0 before the first war
};

std::string WriteWarStatus(std::int64_t secondsLeft, const std::array<std::int64_t, 3>& destroyed,
                           int leadingRace, std::int64_t warId);
// The time field must be there; the others may be absent. Parts after the third of the first two
// fields and fields after the fourth are ignored.
std::optional<WarStatus> ReadWarStatus(std::string_view text);

// ---------------------------------------------------------------- war result text

inline constexpr int kOwnRowRace = -1;

struct WarResultRow {
    int race = 0;  // 1..3, or kOwnRowRace
    int rank = 0;
    int kills = 0;
    std::string name;
    int reward = 0;  // gems, not negative
};

struct WarResult {
    int winner = 1;
    std::vector<WarResultRow> rows;  // in the order received
};

// Rows beyond this many are not a real result.
inline constexpr std::size_t kMaxWarResultRows = 1000;

std::string WriteWarResult(const WarResult& result);
std::optional<WarResult> ReadWarResult(std::string_view text);

// ---------------------------------------------------------------- shared pieces

// `text` with every '|', ':' and '#' replaced by a blank, so that it can stand in a field.
std::string FieldText(std::string text);
// A whole decimal integer that fits in 32 bits ("-" allowed), or nullopt.
std::optional<int> ReadInt(std::string_view text);
// Saturated to the 32-bit range.
int ClampToInt(std::int64_t value);

}  // namespace battle_texts
