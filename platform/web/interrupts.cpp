// "Interrupts disabled" in the browser: one thread, so no lock is needed, but
// the audio that the page asks for between two of the show's yields must not run
// the card's interrupt while the show is inside such a section (a sample upload,
// say); it gets silence for that moment instead.
#include "platform/interrupts.h"
#include "platform/web/page.h"

namespace {
int depth = 0;  // nesting: a routine that holds the lock may call one that takes it again
}

void disableInterrupts() { ++depth; }
void enableInterrupts() { --depth; }
bool webInterruptsDisabled() { return depth > 0; }
