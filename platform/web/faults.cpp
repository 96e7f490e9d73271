// The browser has no processor faults to catch: a fault in WebAssembly is a
// trap that ends the page's program, and the page says so. There is no
// terminal for the text screen either.
#include "platform/faults.h"
#include "platform/terminal.h"

#include <cstdlib>

void installFaultHandlers(FaultHandler) {}
void raiseFault(FaultKind) {}
uint32_t programBase() { return 0; }
void exitAfterFault(int status) { std::_Exit(status); }
bool errorStreamIsTerminal() { return false; }
void writeTextScreen(const uint16_t*, bool, int, int) {}
