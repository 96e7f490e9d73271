// The 3D engine's frame pipeline.
#pragma once

// Engine start-up: the ScreenBuffer (with 320 spare bytes in front), the
// triangle pool and the camera.
void engineInit();
void bendOn();
void bendOff();
