// The machine's sound device as the driver sees it: whether the show has one,
// the card's port and interrupt line (chosen by selectSoundDevice, set by
// soundInit, gus/device_select.h) and whether the driver is ready (gus/driver.h).
#pragma once
#include <cstdint>

extern uint8_t soundOff;    // 1 when the show runs without music
// The card's base port (0x240 for "240") and interrupt number as read from
// ULTRASND; set in one place, by soundInit, which selectSoundDevice calls with them.
extern uint16_t gusPort;
extern uint8_t gusIrq;
extern uint8_t soundReady;  // 1 after soundInit; musicStart and soundShutdown do nothing while 0
