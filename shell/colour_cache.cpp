#include "shell/colour_cache.h"

// Not built yet: these steps and actions do nothing.
void initColourCache() {}
