#include "scenes/scene_art.h"

#include <algorithm>
#include <cstring>

#include "assets/art.h"

uint8_t scenePalette3D[768];
MaskImage sceneCornerLogo[maskImageHeader + 99 * 14];

namespace {
// The embedded arrays are constant data, ready before this runs.
const bool copied = [] {
    std::memcpy(scenePalette3D, palette3D, sizeof scenePalette3D);
    // A logo of another size would be cut to the space here (the art test pins 99x14).
    std::memcpy(sceneCornerLogo, cornerLogo, std::min<unsigned long>(sizeof sceneCornerLogo, cornerLogoSize));
    return true;
}();
}
