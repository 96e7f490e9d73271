// Routines shared inside the music player (loader, engine, effects).
#pragma once
#include <cstdint>

// A channel's start state (set by a load and by the song's end).
void resetChannel(int channel);
// Stops the song: playing off, every processed channel back to its start state.
void stopSong();
// ((5 * 25000) div tempo) >> 1: the tick length in 40 us units; tempo 0 is
// never stored (the loader and T guard it).
uint16_t tickLengthFor(uint8_t tempo);
// The period of a note (octave * 12 + semitone) at a C2 speed; 0 when the
// note is out of the card's range (it then stays silent).
uint32_t notePeriod(uint8_t note, uint32_t c2Speed);
