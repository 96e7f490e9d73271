#include <SDL.h>

#include "platform/audio_device.h"
#include "platform/sdl/quiet_stderr.h"

namespace {
SDL_AudioDeviceID device = 0;
AudioFill filler = nullptr;

void SDLCALL callback(void*, Uint8* stream, int bytes) {
    filler(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
}

}

bool audioDeviceOpen(AudioFill fill, uint32_t bufferFrames, const char** why) {
    QuietErrorStream quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    filler = fill;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = callback;
    // No changes allowed: SDL converts if the hardware wants another format, and
    // the buffer stays as small as asked.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        *why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void audioDeviceClose() {
    if (!device) return;
    SDL_CloseAudioDevice(device);  // waits for a running callback to finish
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
