// The browser back end's own interface (only platform/ and the page's main see
// it). The page's JavaScript (platform/web/page.js) draws, plays and downloads;
// these are the calls the show's side makes into it and the state it shares.
#pragma once
#include <cstdint>

// Yield to the browser until its next animation frame (the page repaints).
void webWaitAnimationFrame();
// In a long run on virtual time (still mode, --from's fast-forward): yields to
// the browser for a moment once every tenth of a second, so the tab stays
// responsive and the page can show what it is doing.
void webKeepAlive();
// Never returns to the caller: the still mode's last word.
void webStopHere();

// Still mode (morvik.html?frame=N): the frame to show and stop at; 0 otherwise.
extern uint32_t webStillFrame;

// Whether the show holds the interrupt lock: the card's interrupt must not run.
bool webInterruptsDisabled();
