// The GF1's port block and registers, with their bits: the one map that the
// emulated card (gf1_card.cpp), its voice mixer (gf1_mix.cpp) and the sound
// driver (gus/gf1_io.h) share.
#pragma once
#include <cstdint>

// Port offsets from the card's base port P (0x240 for ULTRASND=240,...).
constexpr uint16_t gusMixControl = 0x000;     // write: bits below
constexpr uint16_t gusIrqStatus = 0x006;      // read: interrupt status, bits below
constexpr uint16_t gusTimerControl = 0x008;   // write: timer control index (gusTimerIndex)
constexpr uint16_t gusTimerData = 0x009;      // write: the indexed timer register, bits below
constexpr uint16_t gusIrqDmaLatch = 0x00B;    // write: interrupt/DMA control latch
constexpr uint16_t gusRegisterControl = 0x00F;
constexpr uint16_t gusMidiControl = 0x100;    // write: 3 = reset
constexpr uint16_t gusVoiceSelect = 0x102;    // a word written here selects voice and register at once
constexpr uint16_t gusRegisterSelect = 0x103;
constexpr uint16_t gusData16 = 0x104;         // 16-bit registers (as a byte: their low byte)
constexpr uint16_t gusData8 = 0x105;          // 8-bit registers (after a low byte: a word's high byte)
constexpr uint16_t gusDramData = 0x107;       // card memory byte at the address of regs 0x43/0x44

// P+0x000, mix control.
constexpr uint8_t mixLineInOff = 0x01;
constexpr uint8_t mixLineOutOff = 0x02;
constexpr uint8_t mixLatchesOn = 0x08;
// P+0x006, interrupt status.
constexpr uint8_t irqTimer1 = 0x04;
constexpr uint8_t irqTimer2 = 0x08;  // the emulated card's frame timer uses it
// P+0x008/0x009: index 4 is the timer control register; written there, bit 7
// resets the timer interrupt flags, else bit 0 starts (1) or stops timer 1.
constexpr uint8_t gusTimerIndex = 4;
constexpr uint8_t timerResetFlags = 0x80;
constexpr uint8_t timerStart1 = 0x01;

// GF1 registers: the voice registers 0x00..0x0D act on the selected voice; a
// voice register reads back at its number + gusReadRegister.
constexpr uint8_t regVoiceControl = 0x00;     // bits below
constexpr uint8_t regFrequency = 0x01;        // advance per frame = value / 1024 samples (bit 0 unused)
constexpr uint8_t regLoopStartHigh = 0x02;    // 0x03 low
constexpr uint8_t regLoopStartLow = 0x03;
constexpr uint8_t regEndHigh = 0x04;          // 0x05 low
constexpr uint8_t regEndLow = 0x05;
constexpr uint8_t regRampRate = 0x06;         // bits 5..0 step, bits 7..6 update every 1, 8, 64 or 512 frames
constexpr uint8_t regRampStart = 0x07;        // top 8 bits of the 12-bit volume
constexpr uint8_t regRampEnd = 0x08;
constexpr uint8_t regVolume = 0x09;           // 12-bit logarithmic volume in bits 15..4
constexpr uint8_t regPositionHigh = 0x0A;     // 0x0B low
constexpr uint8_t regPositionLow = 0x0B;
constexpr uint8_t regPan = 0x0C;              // 0 left .. 15 right
constexpr uint8_t regRampControl = 0x0D;      // bits below
constexpr uint8_t regActiveVoices = 0x0E;     // 0xC0 + (voices - 1)
// The emulated card's player mode (gf1/gf1_card.h), beyond the chip.
constexpr uint8_t regFineFrequency = 0x10;    // 16 more fraction bits below the frequency word
constexpr uint8_t regFinePan = 0x11;          // pan 0..64, linear law, centre exact
constexpr uint8_t regFrameTimer = 0x12;       // interrupt after this many card frames, 0 = off
constexpr uint8_t regDmaControl = 0x41;       // read: a DMA interrupt is pending (reading clears it)
constexpr uint8_t regDramLow = 0x43;          // card memory address, low 16 bits
constexpr uint8_t regDramHigh = 0x44;         // card memory address, bits 19..16
constexpr uint8_t regTimerControl = 0x45;     // bits below
constexpr uint8_t regTimer1Count = 0x46;      // timer 1 counts up from here to 0xFF in 80-us steps
constexpr uint8_t regSamplingControl = 0x49;
constexpr uint8_t regReset = 0x4C;            // bits below: 0 hold, 1 run quiet, 7 run with DAC and interrupts
constexpr uint8_t gusReadRegister = 0x80;     // added to a voice register's number to read it
constexpr uint8_t regReadVolume = gusReadRegister + regVolume;
constexpr uint8_t regReadActiveVoices = gusReadRegister + regActiveVoices;
constexpr uint8_t regIrqSource = 0x8F;        // read: bits 7 and 6 clear while a wave or ramp interrupt waits

// Voice control (reg 0x00) and ramp control (reg 0x0D), the same bits: stopped
// (as the card reports it), stop (written), the data width (voice control
// only), loop, bidirectional loop, decreasing.
constexpr uint8_t voiceStopped = 0x01;
constexpr uint8_t voiceStop = 0x02;
constexpr uint8_t voice16Bit = 0x04;
constexpr uint8_t voiceLoop = 0x08;
constexpr uint8_t voiceBidirectional = 0x10;
constexpr uint8_t voiceDecreasing = 0x40;
constexpr uint8_t rampStopped = 0x01;
constexpr uint8_t rampStop = 0x02;
constexpr uint8_t rampLoop = 0x08;
constexpr uint8_t rampBidirectional = 0x10;
constexpr uint8_t rampDown = 0x40;
// Reg 0x41, DMA control, as read.
constexpr uint8_t dmaIrqPending = 0x40;
// Reg 0x45, timer control.
constexpr uint8_t timer1IrqOn = 0x04;
// Reg 0x4C, reset.
constexpr uint8_t resetRun = 0x01;
constexpr uint8_t resetDacOn = 0x02;
constexpr uint8_t resetIrqOn = 0x04;
