// Sound output. The emulated card (when there is one) produces the samples;
// these routines decide when. Headless: the frame clock asks for the samples of
// each frame period before it delivers the frame interrupt. Desktop: an audio
// thread pulls them at the device's pace.
#pragma once
#include <cstdint>

constexpr uint32_t outputRate = 44100;  // Hz, stereo 16-bit

// Headless: produce `sampleFrames` output frames now (the card's timer
// interrupts that fall inside them run here). Nothing happens without a card.
void audioRunHeadless(uint32_t sampleFrames);
// Called at shutdown: flush and close the WAV or audio device.
void audioClose();
// The WAV file of this run's sound once audioClose has run (--wav, or a
// temporary one made for --video); nullptr when there was no sound.
const char* audioCapturePath();
