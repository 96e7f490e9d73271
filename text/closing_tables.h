// The closing card's tables, built in the precalculation (step 12) and kept:
// the plasma's buffer and wave, and darkTable, which darkens each colour of
// closingPalette by 128 steps.
#pragma once
#include <cstdint>

constexpr int plasmaColumns = 165, plasmaRows = 205;
constexpr int plasmaWaveSize = 512;

extern uint8_t* plasmaBuffer;                 // 165 x 205 bytes, row-major, values 0..127
extern int32_t plasmaWave[plasmaWaveSize];    // entry k = mulSin(128, 8k): one period, -128..128
// 128 rows of 256: entry [r][c] is the closingPalette index nearest to colour c
// scaled by (254 - 2r) / 256; row 0 is nearly unchanged, row 127 is black.
extern uint8_t* darkTable;

// plasmaWave from the sine table.
void fillPlasmaWave();
void buildClosingTables();
