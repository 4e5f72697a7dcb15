#pragma once

#include <string>

namespace realmtap_server {

// 128 random bits as hex: a mail id nobody can guess, since deleting a mail is what grants it.
// Throws StorageError when the system has no random bytes to give.
std::string NewMailId();

}  // namespace realmtap_server
