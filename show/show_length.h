// The show's length in frames, known before it runs: for the --video progress line.
#pragma once
#include <cstdint>

// The silent show's length: it follows the soft clock (one row every 6
// frames), so it is known from the script alone.
uint32_t silentShowFrames();
// This run's length as it will be: the run itself, in a copy of the process,
// headless and keeping no picture, sound or file (so nothing is drawn or
// mixed: a fraction of a second), with the same card, position, presses of
// Escape and --max-frames. 0 when it cannot be known. Call it before any
// thread is started and any output is opened.
uint32_t expectedRunFrames();
