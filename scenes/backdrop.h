// The backdrop image and the radial glow.
#pragma once
void buildRadialGlow(int side);
void buildBackdrop();
