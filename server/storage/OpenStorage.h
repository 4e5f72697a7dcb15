#pragma once

#include <memory>

#include "ServerConfig.h"
#include "storage/Storage.h"

namespace realmtap_server {

// The backend the settings name ("storage"), opened and migrated to the current schema.
// Throws StorageError when it cannot be opened.
std::unique_ptr<Storage> OpenStorage(const ServerConfig& config);

}  // namespace realmtap_server
