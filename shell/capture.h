// Screenshot capture: the VisibleScreen with a palette as "capture.tga" in the
// current folder (replacing an earlier one). The show passes the fader's
// full-brightness palette, so a capture during a fade has the scene's colours.
#pragma once
#include <cstddef>
#include <cstdint>

// The capture's name, in the current folder.
inline constexpr char captureName[] = "capture.tga";
constexpr size_t captureFileSize = 64786;  // 18-byte header, 768-byte colour map, 64000 pixels

// palette6: 256 entries of 6-bit red, green, blue (768 bytes).
void captureScreen(const uint8_t* palette6);
// The file's bytes for a picture and a 6-bit palette.
void buildCaptureImage(const uint8_t* screen, const uint8_t* palette6, uint8_t* out);
