#include "text/closing_scene.h"

// Not built yet: these steps and actions do nothing.
void composeClosingPicture() {}
void closingRevealStart() {}
void closingVanishStart() {}
