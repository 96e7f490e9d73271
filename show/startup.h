// The program's start-up and shutdown, in their fixed order.
#pragma once

// Runs the whole program: banner, device line, precalculation behind the
// progress bar, the music, the show, and shutdown.
void runProgram();

// The precalculation steps behind the progress bar, with their fourteen marks:
// the engine, the colour cache and sine table, the textures, the shade, glow,
// backdrop and relief images, the two fog tables and the closing tables.
void precalculate();
