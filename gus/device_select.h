// Sound device selection: the ULTRASND environment variable names a Gravis
// Ultrasound's base port and interrupt; without it the show runs silently and
// the scene script follows its own clock.
#pragma once
#include <cstdint>

extern uint8_t soundOff;  // 1 when the show runs without music
// The card's base port (0x240 for "240") and interrupt number as read from
// ULTRASND; set in one place, by soundInit, which selectSoundDevice calls with them.
extern uint16_t gusPort;
extern uint8_t gusIrq;

struct UltrasndValue {
    uint16_t port;
    uint8_t irq;
};

// Reads the four numbers of an ULTRASND value (port, two DMA channels,
// interrupt). Missing numbers read as 0.
UltrasndValue readUltrasnd(const char* value);
// The value of the first environment entry named exactly "ULTRASND", or nullptr.
const char* findUltrasnd(const char* const* environment);

void selectSoundDevice();
