#include "gus/device_select.h"

#include <cstring>

#include "gus/driver.h"
#include "platform/console.h"
#include "platform/environment.h"

uint8_t soundOff = 0;
uint16_t gusPort = 0;
uint8_t gusIrq = 0;

namespace {
// One number: skip everything that is not a decimal digit, then take digits
// until the first non-digit, which is consumed too. Only '0'..'9' are digits, in
// every base, so "2A0" reads as 2. The arithmetic is 32-bit and wraps.
// Departure: the PC's reader ran on past the end of a short value; this one
// stops at the end and the number reads as 0.
uint32_t readNumber(const char*& p, uint32_t base) {
    while (*p && (*p < '0' || *p > '9')) ++p;
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') value = value * base + static_cast<uint32_t>(*p++ - '0');
    if (*p) ++p;  // the character that ended the number
    return value;
}
}

UltrasndValue readUltrasnd(const char* value) {
    const char* p = value;
    UltrasndValue v;
    v.port = static_cast<uint16_t>(readNumber(p, 16));  // base port, hexadecimal
    readNumber(p, 16);                                  // playback DMA channel: not used
    readNumber(p, 16);                                  // recording DMA channel: not used
    v.irq = static_cast<uint8_t>(readNumber(p, 10));    // the card's interrupt
    return v;                                           // the MIDI interrupt is not read
}

const char* findUltrasnd(const char* const* environment) {
    for (const char* const* e = environment; *e && **e; ++e)
        if (std::strncmp(*e, "ULTRASND=", 9) == 0) return *e + 9;
    return nullptr;
}

void selectSoundDevice() {
    consoleWrite("Sound device: ");
    const char* value = findUltrasnd(processEnvironment());
    if (!value) {
        consoleWrite("No sound\r\n");
        soundOff = 1;
        return;
    }
    // Faithful: any value, even an empty one or one without numbers, means a
    // card (the emulated one answers at whatever port it names); there is no probe.
    const UltrasndValue v = readUltrasnd(value);
    // Device 1 is the Gravis Ultrasound; DMA channel 1 and rate 25000 are not
    // used by its driver. soundInit sets gusPort and gusIrq from these.
    soundInit(1, v.port, 1, v.irq, 25000);
    consoleWrite("Gravis Ultrasound\r\n");
}
