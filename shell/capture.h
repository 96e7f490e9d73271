// Screenshot capture: the VisibleScreen with the fader's full-brightness
// palette, as "capture.tga" in the current folder (replacing an earlier one).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t captureFileSize = 64786;  // 18-byte header, 768-byte colour map, 64000 pixels

void captureScreen();
// The file's bytes for a picture and a 6-bit palette.
void buildCaptureImage(const uint8_t* screen, const uint8_t* palette6, uint8_t* out);
