// Tile textures and the colour tables the rasteriser reads: the embedded 64x64
// tile enlarged into two 256x256 textures, the ShadeTable (tile colour under
// 128 light levels) and the two FogTables (palette3D colour under 128 fog
// levels). All are built once in the precalculation and kept to the end.
//
// Table layout, as the rasteriser indexes them with one byte pair:
//   texture   [v * 256 + u]       tilePalette indices
//   ShadeTable[level * 256 + c]   palette3D index 0..239 for tile colour c
//   FogTable  [row * 256 + c]     palette3D index 0..239 for palette3D colour c
//                                 under fog of strength (2 * row + 1) / 256
#pragma once
#include <cstdint>

constexpr int tileSize = 64;        // the embedded tile, 64x64 tilePalette indices
constexpr int tileAltOffset = 16;   // tileTextureAlt shows the tile in the second ramp
constexpr int tableColourCount = 240;  // palette3D entries the tables may choose

extern uint8_t* tileTexture;     // 256x256, the tile in the first ramp (blob, surface)
extern uint8_t* tileTextureAlt;  // 256x256, the tile in the second ramp (both landscapes)
extern uint8_t* greyFogTable;    // fog colour (20,20,20): the engine's FogTable from start-up
extern uint8_t* blackFogTable;   // fog colour (0,0,0): installed by the curling landscape

// A width x height image of palette indices enlarged to (2*width) x (2*height)
// indices of the same palette: new pixels are the nearest colour to the mean
// of their two neighbours. Resets the colour cache; the caller brackets it in
// the scratch discipline.
void upscale2x(const uint8_t* source, int width, int height, const uint8_t* palette, uint8_t* target);

// The ShadeTable's memory (32 KiB on a 64 KiB boundary); the engine's
// shadeTable points at it from here on. First precalculation step.
void allocShadeTable();
void buildTileTextures();
// Prints two progress marks of its own, one after each pass.
void buildShadeTable();
// A new FogTable for a fog colour (6-bit components), from the high pool.
uint8_t* buildFogTable(uint8_t red, uint8_t green, uint8_t blue);
