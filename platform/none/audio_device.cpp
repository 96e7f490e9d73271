// Builds without the desktop back end have no audio device.
#include "platform/audio_device.h"

bool audioDeviceOpen(AudioFill, uint32_t, const char** why, uint32_t) {
    *why = "built without the desktop back end";
    return false;
}

void audioDeviceClose() {}
