// The screen and palette primitives every scene shares. Scenes draw either into
// the off-screen ScreenBuffer and present it once per frame, or, for still
// pictures, straight into the VisibleScreen; fades work on the palette alone.
#pragma once
#include <cstdint>

struct FrameSlot;

#include "platform/vga.h"  // screenWidthPixels, screenHeightPixels, screenSize

extern uint8_t* visibleScreen;  // the displayed frame (mode 13h's video memory)
// The current off-screen frame; a scene may redirect it. Each thread has its
// own: the main thread's is the show's; a frame worker draws into a slot of
// its own (platform/frame_pipeline.h).
extern thread_local constinit uint8_t* screenBuffer;
extern uint8_t clearColour;     // what presentFrame leaves in the ScreenBuffer
// Set while nothing drawn is ever shown (the timeline's fast-forward to a
// music position): what is drawn into the engine's own ScreenBuffer is shown
// once and cleared, so the 3D engine then skips rasterising it (a redirected
// ScreenBuffer, a picture kept for later, is drawn all the same).
extern bool framesUnseen;

// The frame pipeline (platform/frame_pipeline.h), in a run that has it: the
// engine's own ScreenBuffer (engineInit sets this) may stand for a frame
// being recorded in a slot, and the VisibleScreen for a slot being drawn.
// Then presentFrame closes the ScreenBuffer's slot, shows it and opens the
// next, filled with clearColour; a logo drawn on the ScreenBuffer
// (drawMaskImage) is recorded into its slot; engineRenderFrame records the
// frame's drawing there. Everything else reads and writes the two screens'
// bytes: settleScreens comes first, which the main loop calls before every
// script row's action, and the redirection, the capture and the show's end.
extern uint8_t* pipelinedScreenBuffer;
// The slot recording the ScreenBuffer's frame: opened (from the ScreenBuffer's
// bytes) if none is, while the ScreenBuffer is the pipelined one in a
// pipelined run; else nullptr.
FrameSlot* screenBufferSlot();
// The slot recording the ScreenBuffer's frame, if one is open and the
// ScreenBuffer is the pipelined one; else nullptr (nothing is opened).
FrameSlot* screenBufferRecording();
// Every frame in flight drawn, and both screens' bytes what they show.
void settleScreens();

// VisibleScreen and ScreenBuffer filled with 0.
void clearScreens();
// ScreenBuffer copied to the VisibleScreen, and refilled with clearColour, in one pass.
void presentFrame();
// `count` entries of 3 bytes (red, green, blue, 0..63) to the DAC from entry `first`.
void uploadPalette(uint8_t first, const uint8_t* source, uint32_t count);
// All 256 DAC entries black.
void blankPalette();
