#pragma once

// The two JSON records of an uploaded team (the stat record and the companion list) are stored
// as the game sent them and served back as they are; the server only checks that each is read
// as a JSON object and counts the companions that fight. This is a scan over the text that
// builds nothing: no tree, no copy of the text.
//
// It accepts and refuses exactly what the tree parser the records were read with (cJSON,
// length-bounded, bytes after the value ignored) does, its leniencies included, so that no
// record stored before is refused now and none refused before is stored now: leading bytes up
// to 32 and a UTF-8 byte-order mark are skipped, numbers are what strtod reads (leading zeros
// too), a \u escape with a bad hex digit reads as U+0000, and at most 1000 arrays and objects
// nest. The unit tests hold the scan against that parser.

#include <optional>
#include <string_view>

namespace realmtap_server {

// Whether `text` is read as a JSON object.
bool IsJsonObjectText(std::string_view text);

// The companions of a companion-list record that are bought and in attack mode (a member
// "bBuy" and a member "bAttackMode", the first of each name, each true or a non-zero number)
// among the elements of its first member "arFriendList"; none when the record is not a JSON
// object.
std::optional<int> FightersOf(std::string_view companionList);

}  // namespace realmtap_server
