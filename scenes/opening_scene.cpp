#include "scenes/opening_scene.h"

// Not built yet: these steps and actions do nothing.
void openingSceneStart() {}
void openingSceneEnd() {}
