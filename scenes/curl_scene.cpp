#include "scenes/curl_scene.h"

// Not built yet: these steps and actions do nothing.
void curlSceneStart() {}
