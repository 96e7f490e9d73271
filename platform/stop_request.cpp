#include "platform/stop_request.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
}

int stopSignal() { return stopRequested; }

void requestStop(int sig) { stopRequested = sig; }
