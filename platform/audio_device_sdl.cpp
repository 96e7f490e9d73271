#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/audio_device.h"

namespace {
SDL_AudioDeviceID device = 0;
AudioFill filler = nullptr;

void SDLCALL callback(void*, Uint8* stream, int bytes) {
    filler(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
}

// While SDL looks for a device, ALSA's library writes its own diagnostics to
// stderr (eight lines when a machine has no sound card); SDL's error text
// already names the failure in the one line the caller prints.
class QuietErrorStream {
public:
    QuietErrorStream() {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietErrorStream() {
        if (saved < 0) return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    QuietErrorStream(const QuietErrorStream&) = delete;
    QuietErrorStream& operator=(const QuietErrorStream&) = delete;

private:
    int saved = -1;
};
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
