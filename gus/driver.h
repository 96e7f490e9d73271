// The Gravis Ultrasound driver: resets the card, runs its 4-ms timer as the
// music clock, calls the music engine's tick from the timer interrupt and turns
// each channel's changed flags into voice programming. Voice v plays channel v.
#pragma once
#include <cstdint>

#include "gus/sound_device.h"

constexpr int maxVoices = 32;
constexpr uint16_t silentVolume = 0x4E20;  // the driver's silence level (about -67 dB)

extern uint32_t voiceCount;       // active voices: 14 for the show, up to 32 for the player
extern int32_t tickAccumulator;   // time left until the next full tick, 40-us units
extern uint8_t halfTickDone;      // 1 once the half tick of the current tick period has run
extern uint16_t pendingVolume[maxVoices];  // target of the last volume ramp started, 0 = none

// GF1 current-volume word for a channel's outputVolume 0..64.
extern const uint16_t volumeTable[65];
// Player profile (linearVolume): the GF1 current-volume word whose gain is
// level / 4096 of the loudest (0xF120), 0 the silence level.
uint16_t linearVolumeWord(uint16_t level);

void soundInit(uint8_t device, uint16_t port, uint8_t dmaChannel, uint8_t irq, uint32_t rate);
void soundShutdown();

// Player profile: play `voices` (14..32) voices; the card's mixing rate falls
// with the count. Takes the interrupt lock.
void setVoiceCount(uint32_t voices);
// Player profile: from now on, music ticks at their exact sample positions
// (2.5 / tempo seconds apart) on the emulated card's frame timer instead of on
// timer 1's 4-ms grid, the first one at once. Call after musicStart and
// setVoiceCount. Takes the interrupt lock.
void startExactTicks();
// The card's mixing rate for the current voiceCount.
uint32_t voiceMixingRate();

// The register sequences, exposed for tests against a recording port block.
void gusReset();
void gusTimerInterrupt();
void startVoice(int voice);
void setVoiceFrequency(int voice);
void setVoiceVolume(int voice);
void rampVoiceVolume(int voice, uint16_t target);
void setVoicePan(int voice);
void pokeCardByte(uint32_t address, uint8_t value);
