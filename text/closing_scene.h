// The closing card: "all beauty destroy". It is composed once, kept, and the
// screen cleared again; a SceneRenderer then redraws the screen every frame
// from the kept copy, darkening each pixel by an amount read from a moving
// plasma, so that the card first emerges out of black and later sinks back
// into it, the plasma's bright patches letting the picture through first.
//
// A pixel is fully shown when its plasma value s (0..127) and closingLevel
// give s + closingLevel <= 128, and black when s + closingLevel >= 255.
#pragma once
#include <cstdint>

extern uint8_t* closingPicture;     // 320x200, the composed card (kept once made)
extern int32_t plasmaPhase[4];      // p1..p4: byte offsets into plasmaWave (entry = (phase >> 2) & 511)
extern int32_t closingLevel;        // the dissolve position
extern int32_t closingLevelStep;    // its change per elapsed frame
extern uint8_t levelRamp[256];      // entry s = closingLevel + s - 128, clamped to 0..127; rebuilt every frame

// (26,0): composes the card into the VisibleScreen, keeps it in
// closingPicture, clears the screen and has the unchanged palette written on
// the next frame.
void composeClosingPicture();
// (26,0), two frames later: the card emerges, level 256 falling by 1 a frame.
void closingRevealStart();
// (27,0): the card vanishes, level -148 rising by 2 a frame.
void closingVanishStart();
// The SceneRenderer of both: plasma, dissolve, then time for every elapsed frame.
void closingSceneRender();
