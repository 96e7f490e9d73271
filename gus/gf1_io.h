// The driver's access to the GF1's port block (its map: gf1/gf1_registers.h),
// all through the port bus of platform/card_ports.h: register select and
// data, card memory, the delay. Shared by the driver and the card-memory
// upload.
#pragma once
#include <cstdint>

#include "gf1/gf1_registers.h"
#include "gus/sound_device.h"
#include "platform/card_ports.h"

inline void gusOut(uint16_t offset, uint8_t value) { portOut8(static_cast<uint16_t>(gusPort + offset), value); }
inline uint8_t gusIn(uint16_t offset) { return portIn8(static_cast<uint16_t>(gusPort + offset)); }
inline void selectVoice(uint8_t voice) { gusOut(gusVoiceSelect, voice); }
inline void selectRegister(uint8_t reg) { gusOut(gusRegisterSelect, reg); }
inline void writeData8(uint8_t value) { gusOut(gusData8, value); }
inline void writeData16(uint16_t value) { portOut16(static_cast<uint16_t>(gusPort + gusData16), value); }
inline void setRegister8(uint8_t reg, uint8_t value) {
    selectRegister(reg);
    writeData8(value);
}
inline void setRegister16(uint8_t reg, uint16_t value) {
    selectRegister(reg);
    writeData16(value);
}
inline uint8_t readRegister8(uint8_t reg) {
    selectRegister(reg);
    return gusIn(gusData8);
}
inline uint16_t readRegister16(uint8_t reg) {
    selectRegister(reg);
    return portIn16(static_cast<uint16_t>(gusPort + gusData16));
}

// Starts timer 1 counting: timer control index 4, then 1 (start timer 1).
inline void startTimer1() {
    gusOut(gusTimerControl, gusTimerIndex);
    gusOut(gusTimerData, timerStart1);
}
// Arms the 4-ms music clock: timer 1 interrupts on (register 0x45 = 4), timer 1
// started. At start-up, and after a sample upload, which takes the register
// port away from the timer.
inline void armTimer1() {
    setRegister8(regTimerControl, timer1IrqOn);
    startTimer1();
}

// The card needs time between some writes: fourteen byte reads of port 0x300
// (a fixed port, not relative to the card's).
inline void cardDelay() {
    for (int i = 0; i < 14; ++i) portIn8(0x300);
}

// A card byte address A in a high/low register pair: high = A bits 19..7,
// low = A bits 6..0 at bits 15..9 (the 9 fraction bits 0).
inline void setAddress(uint8_t highRegister, uint32_t address) {
    setRegister16(highRegister, static_cast<uint16_t>((address >> 7) & 0x1FFF));
    setRegister16(static_cast<uint8_t>(highRegister + 1), static_cast<uint16_t>((address & 0x7F) << 9));
}
