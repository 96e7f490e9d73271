// Writable copies of the embedded art that the 3D scenes change at run time:
// allocImageColour writes the logo's colour into an entry of the palette from
// 240 up, and that entry's number into the logo. The opening scene hands out
// entry 240; the blob scene draws the logo with it without asking again.
#pragma once
#include <cstdint>

#include "shell/mask_image.h"

extern uint8_t scenePalette3D[768];  // palette3D, entries 240.. filled at run time
extern MaskImage sceneCornerLogo[];  // cornerLogo, 99x14, its colourIndex filled at run time
