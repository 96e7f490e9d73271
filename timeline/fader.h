// The palette fader: every scene comes and goes by a palette fade. It is the
// FrameHook while the show runs; once per frame it advances the software music
// clock and writes the palette for the current fade level to the DAC.
#pragma once
#include <cstdint>

extern int32_t fadeLevel;          // 0 = the fade's colour (black or white), 256 = the palette unchanged
extern int32_t fadeStep;           // +1 fading in, -1 fading out
extern int32_t fadeSpeed;          // the level moves by fadeStep * fadeSpeed a frame: 1, 2 or 4
extern uint32_t fadeEntryCount;    // entries written, from 0: 256, or 240 to spare the MaskImage colours
extern uint8_t fadeEndpointDone;   // 1 once the level-0 or level-256 state has been written
extern uint8_t fadeMode;           // 0 between black and the palette, 1 between white and the palette
extern uint8_t fadeSuspended;      // 1 = the hook does nothing at all
extern uint8_t fadePalette[768];   // the scene's palette; also what a capture writes

void fadeFrame();

// The script's fade commands.
void fadeInFromBlack();
void fadeInFromWhite();
void fadeOut();        // towards the colour the last fade-in came from
void fadeOutToBlack();

// Copies a whole palette into fadePalette; the DAC is not touched.
void setScenePalette(const uint8_t* source);
