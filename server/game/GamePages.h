#pragma once

// The game-server pages the game posts to under /game/ (form posts, plain-text replies):
//
//   InsertData.php      gameid name race level statdata frienddata buffstr g_date  -> "ok"
//   NameChk.php         name [support_name]                     -> name check reply
//   GetEnemy.php        race level gameid                       -> opponent team text
//   GetEnemyFriend.php  race level gameid                       -> the same, with companions
//   GetTime.php         -                                       -> war status text
//   InsertWarResult.php userid name myrace race destroy         -> war status text
//   GetReward.php       userid race warid                       -> gems to grant
//   GetResult.php       userid name race warid                  -> war result text
//   DeleteTempData.php  tempid                                  -> "ok"
//
// ("temp", the time the game adds to make each request unique, is accepted and ignored.)
// A malformed body, a missing or oversized field gets 400 and changes nothing; a banned player's
// writes get 403; an unknown page 404.

#include <string_view>
#include <variant>

#include "ServerContext.h"
#include "http/PageReply.h"

namespace realmtap_server {

// Largest body a game page takes; the team upload, the biggest, is two records of a few KB.
constexpr std::size_t kMaxGamePageBody = 256 * 1024;

// `page` is the file name after /game/, for example "NameChk.php".
PageReply HandleGamePage(ServerContext& context, std::string_view page, std::string_view body,
                         const std::string& peer = {});

// The team upload (InsertData.php) in two halves, for a storage that saves in the background:
// the body read and checked, to the team to save or the refusal, as HandleGamePage does; and
// the reply once SaveTeam or SaveTeamThen has said whether the team was saved.
std::variant<Team, PageReply> ReadTeamUpload(ServerContext& context, std::string_view body);
PageReply TeamUploadReply(bool saved);

}  // namespace realmtap_server
