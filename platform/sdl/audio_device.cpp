// The SDL2 audio device. Built two ways: linked to SDL (the show, which opens
// its window through SDL too), or with MORVIK_SDL_ON_DEMAND loading the SDL
// library only when a device is opened (morvik-s3m: most of its runs render
// to a file, and loading SDL with the fifty libraries it names took longer
// than rendering a short module).
#include <SDL.h>

#ifdef MORVIK_SDL_ON_DEMAND
#include <dlfcn.h>
#endif

#include "platform/audio_device.h"
#include "platform/sdl/quiet_stderr.h"

namespace {
SDL_AudioDeviceID device = 0;
AudioFill filler = nullptr;

// The SDL routines the device uses.
struct SdlAudio {
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_GetError) getError = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
} sdl;

bool haveSdl([[maybe_unused]] const char** why) {
    if (sdl.initSubSystem) return true;
#ifdef MORVIK_SDL_ON_DEMAND
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *why = "the SDL2 library (libSDL2-2.0.so.0) cannot be loaded";
        return false;
    }
    auto find = [library](auto& routine, const char* name) {
        routine = reinterpret_cast<std::remove_reference_t<decltype(routine)>>(dlsym(library, name));
        return routine != nullptr;
    };
    SdlAudio found;
    if (!find(found.initSubSystem, "SDL_InitSubSystem") || !find(found.quitSubSystem, "SDL_QuitSubSystem") ||
        !find(found.getError, "SDL_GetError") || !find(found.openAudioDevice, "SDL_OpenAudioDevice") ||
        !find(found.pauseAudioDevice, "SDL_PauseAudioDevice") ||
        !find(found.closeAudioDevice, "SDL_CloseAudioDevice")) {
        *why = "the SDL2 library lacks its audio routines";
        return false;
    }
    sdl = found;
#else
    sdl = {SDL_InitSubSystem, SDL_QuitSubSystem, SDL_GetError, SDL_OpenAudioDevice, SDL_PauseAudioDevice,
           SDL_CloseAudioDevice};
#endif
    return true;
}

void SDLCALL callback(void*, Uint8* stream, int bytes) {
    filler(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
}

}

bool audioDeviceOpen(AudioFill fill, uint32_t bufferFrames, const char** why, uint32_t rate) {
    if (!haveSdl(why)) return false;
    QuietErrorStream quiet;
    if (sdl.initSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = sdl.getError();
        return false;
    }
    filler = fill;
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = callback;
    // No changes allowed: SDL converts if the hardware wants another format, and
    // the buffer stays as small as asked.
    device = sdl.openAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        *why = sdl.getError();
        sdl.quitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    sdl.pauseAudioDevice(device, 0);
    return true;
}

void audioDeviceClose() {
    if (!device) return;
    sdl.closeAudioDevice(device);  // waits for a running callback to finish
    device = 0;
    sdl.quitSubSystem(SDL_INIT_AUDIO);
}
