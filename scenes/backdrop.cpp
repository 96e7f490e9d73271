#include "scenes/backdrop.h"

// Not built yet: these steps and actions do nothing.
void buildRadialGlow(int) {}
void buildBackdrop() {}
