#pragma once

#include <string>

namespace realmtap_server {

// What a handler answers: the HTTP status and a plain-text body. Refusals carry a short reason
// a developer can read ("missing field: gameid").
struct PageReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
};

inline PageReply Refuse(int status, std::string reason) {
    return PageReply{status, std::move(reason) + "\n"};
}

}  // namespace realmtap_server
