// "Interrupts disabled": a lock that the audio thread holds while it runs the
// sound card's interrupt. The main thread takes it around work that must not
// interleave with the interrupt (starting the music, uploading samples, shutting
// the card down). Recursive, so a routine that holds it may call one that takes
// it again. In headless runs there is one thread and the lock is uncontended.
#pragma once

void disableInterrupts();
void enableInterrupts();

struct InterruptsOff {
    InterruptsOff() { disableInterrupts(); }
    ~InterruptsOff() { enableInterrupts(); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;
};
