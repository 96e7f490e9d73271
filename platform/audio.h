// Sound output. The machine's sound card (platform/sound_card.h) produces
// the samples; these routines decide when, and capture them.
//
// Headless: one thread and virtual time. The frame clock asks for the samples
// of each frame period before it delivers the frame interrupt; the card's timer
// interrupts fall inside them.
// Desktop: an SDL audio device at 44100 Hz stereo with a buffer of 512 frames;
// the card (and so its interrupt, the music) runs in the audio callback under
// the interrupt lock. Without an audio device, a wall-clock thread consumes the
// samples at the pace of real time, so the music still drives the script.
#pragma once
#include <cstdint>

#include "gf1/output_rate.h"

constexpr uint32_t audioDeviceFrames = 512;     // desktop device buffer: 11.6 ms

class Gf1Card;

// The card has been plugged in: it plays from here on, rendered (its
// interrupt running inside the samples) under the interrupt lock. Desktop runs
// open the device or the wall clock now; headless runs ask it for samples
// frame by frame. Called by plugInSoundCard; further calls do nothing.
void audioStart(Gf1Card* card);
// Opens the --wav file, before the show; false after a message when it cannot.
bool audioOpenCapture();
// Headless: produce `sampleFrames` output frames now. Without a source they are
// silence (still written to --wav, so the file lasts as long as the run).
void audioRunHeadless(uint32_t sampleFrames);
// --from's fast-forward, in both modes: the card runs on the main thread, in
// virtual time, and nothing of it is heard or written (the desktop device plays
// silence meanwhile). Each audioRunUnheard keeps back only the samples of its
// own frame period; audioEndFastForward makes those heard and captured, so the
// sound resumes at the start of the frame period in which the position was
// reached, and the card plays as usual from there on.
void audioBeginFastForward();
void audioRunUnheard(uint32_t sampleFrames);
void audioEndFastForward();
// The frame clock's share of the sound, once per frame period: headless, the
// card plays the period now; a silent desktop run captures the period's
// silence; a desktop run with a card does nothing (its device drives the card).
void audioFramePeriod(uint32_t sampleFrames);
// Called at shutdown: stop the device or thread, finish the WAV file (whole, or
// not at all); false when the WAV was lost (it has been reported).
bool audioClose();
