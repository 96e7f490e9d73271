// The frame pipeline of runs that keep pictures (headless, with --png or
// --video): the main thread runs the script and the scenes' logic in order,
// and hands each 3D frame's drawing to a worker thread, which draws it into a
// FrameSlot of its own, a 320x200 screen buffer from a ring. The frames reach
// the frame sinks in order, on one output thread, as they are finished.
//
// Hand-over: a slot is written only by the main thread while it is open (its
// steps recorded), then only by the worker that draws it, then read only.
// Opening, closing, drawing and releasing go through one lock; a slot's
// pixels and steps are handed over with it (the lock orders them), so no
// pixel is ever shared while it is written.
//
// Only the main thread calls these (the steps run on the workers).
#pragma once
#include <cstddef>
#include <cstdint>

struct FrameSlot;
// One drawing step, run by a worker on the slot's pixels with the bytes the
// main thread recorded for it.
using FrameStep = void (*)(uint8_t* pixels, const uint8_t* data);

// Whether this run draws through the pipeline: headless, a frame sink that
// keeps pictures (framePipelineAllow, when the sinks open), and at least two
// threads (MORVIK_THREADS, else the cores) that could start. Decided on the
// first call, which starts the threads: call it first once the show runs.
bool framePipelineOn();
void framePipelineAllow(bool picturesKept);

// A free slot with no steps yet (waits while all are in use), held once.
FrameSlot* frameSlotOpen();
// Records a step: returns room for `bytes` of its data, which the caller
// fills before recording the next step or closing the slot.
uint8_t* frameSlotStep(FrameSlot* slot, FrameStep step, size_t bytes);
// The slot's steps are complete: a worker draws them, in order.
void frameSlotClose(FrameSlot* slot);
// Waits until the closed slot is drawn; its pixels are then final.
const uint8_t* frameSlotPixels(FrameSlot* slot);
// Lets go of a slot; it goes back to the ring when its last holder (the
// opener, the screen showing it, a frame taken from it) has let go.
void frameSlotRelease(FrameSlot* slot);

// The VisibleScreen is the picture of this closed slot from now on, not the
// video memory (the slot is held until the screen shows something else).
void showFrameSlot(FrameSlot* slot);
// The VisibleScreen in the video memory again: a slot's picture shown until
// now is copied there first. Call before the video memory is read or written.
void settleVisibleScreen();

// The frame sinks' hand-over (platform/outputs/frame_sinks.h): frame `frame`
// as the VisibleScreen shows it now, with the DAC's palette, goes to
// `deliver` on the output thread, after every frame taken before it.
using FrameDelivery = void (*)(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6);
void framePipelineTake(uint32_t frame, const uint8_t* palette6, FrameDelivery deliver);
// Waits until every frame taken so far has been delivered, and every closed
// slot drawn.
void framePipelineFinish();
