#include "scenes/tile_tables.h"

#include "shell/progress.h"

// Not built yet: only the shade step's two progress marks are printed.
void allocShadeTable() {}
void buildTileTextures() {}
void buildShadeTable() {
    printProgressMark();
    printProgressMark();
}
uint8_t* buildFogTable(uint8_t, uint8_t, uint8_t) { return nullptr; }
