// The 70.086 Hz frame clock that replaces the retrace-locked interval timer
// (the rate is in platform/frame_rate.h).
//
// The frame interrupt is delivered on the main thread inside
// waitForFrameInterrupts, once for every frame period that has passed, so no
// frame is ever lost. Desktop: wall-clock time. Headless: virtual time, one frame
// period per call, as fast as the machine runs.
#pragma once
#include <cstdint>

#include "platform/frame_rate.h"

using FrameInterrupt = void (*)();

void startFrameClock(FrameInterrupt interrupt);
void stopFrameClock();
// Returns once at least one frame interrupt has been delivered. Also delivers key
// events, and hands the shown picture to the frame sinks.
void waitForFrameInterrupts();
// Frames delivered since startFrameClock.
uint32_t framesDelivered();

// --from: from now on the clock runs on virtual time, one frame period per
// wait as headless runs do, and its frames and sound are neither shown, heard
// nor written, until `reached` (asked after each frame interrupt) returns true.
// That frame is the first one shown, with the sound of its own frame period;
// the clock then goes on as usual (desktop: real time from that frame on).
// Frame numbers still count from the start, so traces, --at and --press name
// the same frames as in a run from the beginning. Until `near` returns true
// (asked likewise; it must, some frame periods before `reached` does) the
// card only keeps time; from the next period on it mixes again, so that the
// period at the position, the first one heard, is whole.
void fastForwardUntil(bool (*reached)(), bool (*near)());

// What the run asks of the show's main loop. The music position it is to
// start at (--from ORDER,ROW): false to start at the beginning.
bool startPosition(uint32_t& order, uint32_t& row);
// Which frames anybody sees or keeps: none (a headless run without --png,
// --video or a scripted S capture; in the page, outside the still mode), the
// frames shown (a window, --png, --video), or every frame, those passed over
// by --from too (a scripted S capture writes the picture of its frame
// wherever that falls).
enum class PicturesKept : uint8_t { none, shown, all };
PicturesKept picturesKept();
