#include "platform/audio.h"

// Without an emulated card there is nothing to produce.
void audioRunHeadless(uint32_t) {}
void audioClose() {}
const char* audioCapturePath() { return nullptr; }
