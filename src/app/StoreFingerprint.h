#pragma once

#include <string>

#include "engine/KeyValueStore.h"

// What a recording carries of the store it started from: the SHA-256 of the store's committed
// content in its canonical encoding, as 64 hexadecimal digits. Two stores holding the same
// records have the same fingerprint whatever their files' names; any other store, another.
std::string StoreFingerprint(const engine::KeyValueStore& store);
