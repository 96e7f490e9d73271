// Sound device selection: the ULTRASND environment variable names a Gravis
// Ultrasound's base port and interrupt; without it the show runs silently and
// the scene script follows its own clock.
#pragma once
#include <cstdint>

#include "gus/sound_device.h"  // soundOff, gusPort, gusIrq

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
