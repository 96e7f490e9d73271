#include "scenes/picture_scene.h"

// Not built yet: these steps and actions do nothing.
void pictureSceneStart() {}
void nextPictureSlide() {}
