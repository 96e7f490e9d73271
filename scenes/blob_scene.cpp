#include "scenes/blob_scene.h"

// Not built yet: these steps and actions do nothing.
void blobSceneStart() {}
void blobLogoOn() {}
void blobSceneEnd() {}
