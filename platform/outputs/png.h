// PNG writers for frame dumps and asset exports. Each file is written whole or
// not at all (platform/outputs/files.h); `why` receives the reason of a failure.
#pragma once
#include <cstdint>
#include <string>

// An 8-bit indexed PNG. palette6 holds `entries` entries of 6-bit red, green,
// blue; each component c is written as (c << 2) | (c >> 4), so 63 becomes 255.
bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels, int pitch,
                     const uint8_t* palette6, int entries, std::string* why = nullptr);
// A 24-bit RGB PNG, 3 bytes a pixel.
bool writeRgbPng(const std::string& path, int width, int height, const uint8_t* rgb, std::string* why = nullptr);
