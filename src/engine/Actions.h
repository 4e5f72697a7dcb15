#pragma once

// Every action, for screens that use many of them.
#include "engine/Action.h"
#include "engine/ActionComposite.h"
#include "engine/ActionEase.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
