#pragma once

// The functions of the platform service. Each takes the opened request data (a JSON object) and
// gives the reply object; members follow the service's convention "success", "info", "detail".
//
//   getCurrentTime   {}                          currentTime: server time in milliseconds
//   getBannedUser    userId                      banned: info 0; not banned: info 1
//   confirmCoupon    coupon, userId              granted: detail 0 and item; refused: detail 1
//                                                (used up, or the player is banned), 2 (this
//                                                player used it), 3 (no such coupon)
//   userDataBackup   uid, data                   kept as the latest backup of uid
//   userDataRestore  uid                         found: info 0, detail = the data; none: info 1
//   sendMail         senderName, recieverId, message, item
//   getMailList      userId, listCount           result: the oldest mails not yet deleted
//   deleteMail       mailId                      success true only for the call that deleted it

#include <cjson/cJSON.h>

#include <string>
#include <string_view>

#include "ServerContext.h"

namespace realmtap_server {

// Nothing when the function is unknown.
std::optional<std::string> RunPlatformFunction(ServerContext& context, std::string_view function,
                                               const cJSON& data);

}  // namespace realmtap_server
