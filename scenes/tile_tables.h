// Tile textures and the colour tables the rasteriser reads.
#pragma once
#include <cstdint>

// The ShadeTable's memory, taken in the first precalculation step.
void allocShadeTable();
void buildTileTextures();
// Prints two progress marks of its own, one after each pass.
void buildShadeTable();
// For a fog colour (6-bit components); the grey one becomes the engine's FogTable.
uint8_t* buildFogTable(uint8_t red, uint8_t green, uint8_t blue);
