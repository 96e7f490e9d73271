#include "show/startup.h"

#include "assets/show_module.h"
#include "engine3d/math.h"
#include "engine3d/pipeline.h"
#include "engine3d/rasteriser.h"
#include "gus/device_select.h"
#include "gus/driver.h"
#include "music/player.h"
#include "platform/console.h"
#include "platform/outputs/trace.h"
#include "platform/vga.h"
#include "scenes/backdrop.h"
#include "scenes/tile_tables.h"
#include "shell/colour_cache.h"
#include "shell/frame_timer.h"
#include "shell/keyboard.h"
#include "shell/progress.h"
#include "text/bumped_picture.h"
#include "platform/faults.h"
#include "platform/run_options.h"
#include "shell/exception_screen.h"
#include "text/closing_tables.h"
#include "timeline/fader.h"
#include "show/script.h"
#include "timeline/show_loop.h"

// The fourteen marks of the progress bar: twelve here and two inside the
// shade table step. Each step uses memory and results of the ones before it.
void precalculate() {
    if (runOptions.fault != FaultKind::none) raiseFault(runOptions.fault);  // --fault, inside step 1
    engineInit();
    allocShadeTable();
    initColourCache();
    buildSineTable();
    printProgressMark();  // 1
    buildTileTextures();
    printProgressMark();  // 2
    buildShadeTable();    // two marks inside
    printProgressMark();  // 3
    radialGlow600 = buildRadialGlow(radialGlowSide);
    printProgressMark();  // 4
    printProgressMark();  // 5: nothing else
    printProgressMark();  // 6: nothing else
    buildBackdrop();
    printProgressMark();  // 7
    buildReliefMap();
    buildBumpedPicture();
    printProgressMark();  // 8
    greyFogTable = buildFogTable(20, 20, 20);
    fogTable = greyFogTable;  // the engine's FogTable from here on
    printProgressMark();      // 9
    printProgressMark();      // 10: nothing else
    blackFogTable = buildFogTable(0, 0, 0);  // kept for the curling landscape
    printProgressMark();                     // 11
    buildClosingTables();
    printProgressMark();  // 12
}

void runProgram() {
    installExceptionScreen(&fadeSuspended);
    consoleWrite(bannerText);
    selectSoundDevice();
    installKeyboardHandler(fadePalette);  // S writes the picture in the fader's full palette

    consoleWrite(progressLine);
    consoleMoveCursor(-(progressDots + 1));  // onto the first dot
    precalculate();
    consoleMoveCursor(1);  // over the closing bracket
    consoleWrite(", done.");

    if (!soundOff) {
        // Faithful: twice, as the PC did; the second call repeats the whole load.
        musicStart(showModule, showModuleSize, 0);
        musicStart(showModule, showModuleSize, 0);
    }
    setGraphicsMode();
    installFrameTimer();
    runShow(showScript);
    traceCount(frameCount.load(), "droppedTriangles", droppedTriangles);
    traceEnd(frameCount.load(), showEnding);
    if (!soundOff) soundShutdown();
    setTextMode();
    restoreFrameTimer();
}
