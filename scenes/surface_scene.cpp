#include "scenes/surface_scene.h"

// Not built yet: these steps and actions do nothing.
void surfaceSceneStart() {}
void surfaceSceneRefine() {}
void surfaceSceneEnd() {}
