// The driver's access to the GF1's port block, all through the port bus of
// platform/card_ports.h: register select and data, card memory, the delay.
// Shared by the driver and the card-memory upload.
#pragma once
#include <cstdint>

#include "gus/device_select.h"
#include "platform/card_ports.h"

// Port offsets from gusPort.
constexpr uint16_t gusMixControl = 0x000;     // write: 0x0B during reset, then 0x09 (line out on)
constexpr uint16_t gusIrqStatus = 0x006;      // read: interrupt status
constexpr uint16_t gusTimerControl = 0x008;   // write: timer control index (4)
constexpr uint16_t gusTimerData = 0x009;      // write: 1 = start timer 1
constexpr uint16_t gusIrqDmaLatch = 0x00B;    // write: interrupt/DMA control latch
constexpr uint16_t gusRegisterControl = 0x00F;
constexpr uint16_t gusMidiControl = 0x100;    // write: 3 = reset
constexpr uint16_t gusVoiceSelect = 0x102;
constexpr uint16_t gusRegisterSelect = 0x103;
constexpr uint16_t gusData16 = 0x104;         // 16-bit registers
constexpr uint16_t gusData8 = 0x105;          // 8-bit registers
constexpr uint16_t gusDramData = 0x107;       // card memory byte

// GF1 registers.
constexpr uint8_t regVoiceControl = 0x00;     // 2 = stop, 8 = run with forward loop (| 4: 16-bit data)
constexpr uint8_t regFrequency = 0x01;
constexpr uint8_t regLoopStartHigh = 0x02;    // 0x03 low
constexpr uint8_t regEndHigh = 0x04;          // 0x05 low
constexpr uint8_t regRampRate = 0x06;
constexpr uint8_t regRampStart = 0x07;
constexpr uint8_t regRampEnd = 0x08;
constexpr uint8_t regVolume = 0x09;
constexpr uint8_t regPositionHigh = 0x0A;     // 0x0B low
constexpr uint8_t regPan = 0x0C;
constexpr uint8_t regRampControl = 0x0D;      // 2 = stop, 0 = increase, 0x40 = decrease
constexpr uint8_t regActiveVoices = 0x0E;     // 0xC0 + (voices - 1)
// The emulated card's player mode (platform/gf1_card.h), beyond the chip.
constexpr uint8_t regFineFrequency = 0x10;    // 16 more fraction bits below the frequency word
constexpr uint8_t regFinePan = 0x11;          // pan 0..64, constant power, centre exact
constexpr uint8_t regFrameTimer = 0x12;       // interrupt after this many card frames, 0 = off
constexpr uint8_t regDmaControl = 0x41;
constexpr uint8_t regDramLow = 0x43;          // card memory address, low 16 bits
constexpr uint8_t regDramHigh = 0x44;         // card memory address, bits 19..16
constexpr uint8_t regTimerControl = 0x45;     // 0 = timer interrupts off, 4 = timer 1 on
constexpr uint8_t regTimer1Count = 0x46;
constexpr uint8_t regSamplingControl = 0x49;
constexpr uint8_t regReset = 0x4C;            // 0 hold, 1 run quiet, 7 run with DAC and interrupts
constexpr uint8_t regReadVolume = 0x89;
constexpr uint8_t regIrqSource = 0x8F;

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
    gusOut(gusTimerControl, 4);
    gusOut(gusTimerData, 1);
}
// Arms the 4-ms music clock: timer 1 interrupts on (register 0x45 = 4), timer 1
// started. At start-up, and after a sample upload, which takes the register
// port away from the timer.
inline void armTimer1() {
    setRegister8(regTimerControl, 4);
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
