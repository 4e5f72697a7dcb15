#pragma once

// The platform-service client lives in its own library (realmtap_platform) so that it builds
// without the game rules; this header keeps the short include path.
#include "net/platform/MadLumenRest.h"
