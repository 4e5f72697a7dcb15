#pragma once

#include "engine/Node.h"
#include "engine/Scene.h"

// The scenes of the play scene's folder that the application's scenes open: the play scene
// itself, which the title enters, and the top bar, which the title shows as the play scene does.
engine::Ref<engine::Scene> MakePlayScene();
// The top bar with its one-second heartbeat.
engine::Ref<engine::Node> MakeTopLayer();
