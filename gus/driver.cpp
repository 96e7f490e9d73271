#include "gus/driver.h"

#include "platform/console.h"

uint8_t soundReady = 0;

// The card is not emulated yet: say so, and the music never starts.
void soundInit(uint8_t, uint16_t, uint8_t, uint8_t, uint32_t) {
    consoleWrite("(the sound card is not available yet; the show runs silent) ");
}

void soundShutdown() {}
