#pragma once

// The admin commands, run as a second process on the server's own storage while the server
// runs (every piece of state is in the storage, so the server sees the change at its next
// request):
//
//   coupon add CODE ITEM [--uses N]   a coupon for ITEM (TYPE_AMOUNT, e.g. Gem_100); N players
//                                     may redeem it (default: any number), each once
//   mail send USERID ITEM [MESSAGE]   a gift mail (TYPE_AMOUNT, 10gem, speed, power, ad_boost,
//                                     package1..3)
//   ban USERID, unban USERID
//   war start, war end
//   players                           the most recently active players
//
// Exit status: 0 done, 1 refused (a coupon that exists, no war to end, ...), 2 bad usage.

#include <ostream>
#include <string>
#include <vector>

#include "ServerConfig.h"
#include "storage/Storage.h"

namespace realmtap_server {

int RunAdminCommand(const ServerConfig& config, Storage& storage,
                    const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

extern const char* const kAdminUsage;

}  // namespace realmtap_server
