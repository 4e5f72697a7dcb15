#pragma once

// The platform service's one endpoint (/platform). A request is the form
//     serviceName=<name>&function=<function>&data=<sealed data, URL-encoded>&length=<bytes>
// whose data opens with the shared pass phrase to a JSON object; the reply body is the sealed
// JSON reply of the function.
//
// Refused without a reply to open (plain text, nothing changed): a malformed form or a missing
// field (400), another service's name (403), data that is not a sealed message or not sealed
// with this service's pass phrase (400), a length that is not the opened text's (400).
// Answered with a sealed failure ("success": false, "info": -1, nothing changed): an unknown
// function, data that is not a JSON object, a missing or oversized member.

#include <string_view>

#include "ServerContext.h"
#include "http/PageReply.h"

namespace realmtap_server {

PageReply HandlePlatformRequest(ServerContext& context, std::string_view body,
                                const std::string& peer = {});

}  // namespace realmtap_server
