// The request to stop that a signal makes (platform/signals.h installs the
// handlers): read by whatever waits (a write to an encoder or a FIFO, the main
// loop) to give up waiting.
#pragma once

// 0, or the signal that asked the run to stop.
int stopSignal();
// Records `sig` as the request; async-signal-safe (for the signal handler).
void requestStop(int sig);
