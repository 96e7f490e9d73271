// Headless runs whose sound goes to the WAV file only, or nowhere: the card's
// samples are made beside the show, on a thread of their own.
//
// The machine's card stops mixing and only keeps time (Gf1Card::stopMixing):
// its voices move and ramp, its timer interrupts the driver at the very same
// frames, and the driver reads back what it always read, so the music and the
// script run exactly as before. A copy of the card, taken at that moment,
// replays what the card records from then on and makes the very same samples,
// which reach the sink in order. The picture and the sound so run side by side
// on two cores; a run that keeps no sound mixes nothing at all.
#pragma once
#include <cstdint>

class Gf1Card;
using SampleSink = void (*)(const int16_t* frames, uint32_t count);

// Starts it on the machine's card, between two render calls; `sink` gets the
// samples on the copy's thread (nullptr: nothing is mixed). False, and the
// card goes on mixing as before, when no thread can start. Once per card: a
// card that stopped mixing never mixes again.
bool soundAsideStart(Gf1Card& card, SampleSink sink);
// After each render call: hands what was recorded on to the copy (in batches,
// so the threads meet a few times a second of sound, not every frame).
void soundAsidePassOn();
// Hands on the rest, waits until the sink has had every sample, and ends the
// thread. Does nothing when soundAsideStart was not called.
void soundAsideFinish();
