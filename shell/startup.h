// The program's start-up and shutdown, in their fixed order.
#pragma once

// Runs the whole program: banner, device line, precalculation behind the
// progress bar, the music, the show, and shutdown.
void runProgram();
