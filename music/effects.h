// The effect commands: a set-up routine per command number, run when a cell
// is processed, and the per-tick routines the set-ups install.
#pragma once
#include <cstdint>

constexpr int commandCount = 34;  // command numbers 34 and above are ignored

// Runs the set-up of `command` for the channel. hasNote: the cell carries a
// note; oldPeriod: the channel's period from before the cell.
void setupCommand(int channel, uint8_t command, uint8_t parameter, bool hasNote, uint32_t oldPeriod);

// At the row advance: undoes the row's temporary changes (vibrato's period,
// tremor's and tremolo's volume, arpeggio's frequency).
void restoreRowEffects(int channel);
