// The bump-lit backdrop: backdropImage in relief, lit by the round light of
// radialGlow600. The picture scene shows it as its background and the part
// title as a reflection. Built in the precalculation (step 8), after
// backdropImage and radialGlow600, and kept.
#pragma once
#include <cstdint>

#include "scenes/backdrop.h"  // BumpedPicture itself, with the other shared 2D images

// Entry (x, y) is a linear index into radialGlow600 (600x600): the pixel's own
// position shifted by eight times the backdrop's slope there, across and down.
extern int32_t* reliefMap;      // 320x200

void buildReliefMap();
void buildBumpedPicture();
