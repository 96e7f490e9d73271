#include "platform/interrupts.h"

#include <mutex>

namespace {
std::recursive_mutex interruptLock;
}

void disableInterrupts() { interruptLock.lock(); }
void enableInterrupts() { interruptLock.unlock(); }
