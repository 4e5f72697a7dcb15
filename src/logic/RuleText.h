#pragma once

#include <string>

// Texts the rules put into the inbox, notices and names.
namespace RuleText {

// The localized text of `key`; `fallback` when the host has none (or answers empty).
std::string Local(const std::string& key, const std::string& fallback);

// `format` with its first conversion replaced by `value` (QuillCommon::FormatOne).
std::string FormatInt(const std::string& format, int value);

// The grade text shown for a companion or the player: the letter of `grade` (GRADE_F .. GRADE_S,
// empty outside them), then step / 11 when that is above 0 ("S", "F2"). The rules' notices and
// the screens' grade labels both print it this way.
std::string Grade(int grade, int step);

// The word of a race in image names and text keys ("human1", "demon-3.png"): "human", "demon",
// and "elf" for every other value.
const char* RaceWord(int race);

// The picture of an enemy of `race` with image id `id`: "elf-4.png".
std::string EnemyImageName(int race, int id);

}  // namespace RuleText
